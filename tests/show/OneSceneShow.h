// The script of a show that plays one scene from its start, as a maker writes it for a
// model: the scene `name` from escena/NAME.vek, converted at start from `source` (a path in
// the show) when one is given.
#pragma once

#include <string>

inline std::string OneSceneScript(const std::string& name, const std::string& source = "")
{
    const std::string imported = source.empty() ? "" : " ASE=\"" + source + "\" import=\"1\"";
    return "<?xml version=\"1.0\" ?>\n<demoproject>\n"
           "    <engineDEMO name=\"" + name + "\" version=\"1\" mp3=\"1\" mp3name=\"music.ogg\" v=\"0\" h=\"0\" "
           "loadactions=\"1\" starttime=\"0\">\n"
           "        <FX type=\"3d\" name=\"" + name + "\" start=\"0\"/>\n"
           "    </engineDEMO>\n    <engine3D>\n"
           "        <scene name=\"" + name + "\" file=\"escena/" + name + ".vek\"" + imported + " showfps=\"0\"/>\n"
           "    </engine3D>\n</demoproject>\n";
}
