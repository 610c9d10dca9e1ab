// The starting show of `vekcontent --new DIR`: the smallest script that uses one scene, one
// flash, one skin, one layer, one particle emitter and music, as docs/script.md prints it
// (a test keeps the two the same). Its data files come from the sample show's steps.
#include "VEK_ContentGen.h"
#include "VEK_OutputFile.h"

#include <cstdio>
#include <string>

namespace contentgen {
namespace {
// The whole starting script. Every FX name on the engineDEMO timeline but Camera01 names something
// defined further down: TEST002 is the scene in engine3D, plasma, white and trails are engine2D
// objects, and Sparks is a particle object inside that scene. The trails layer and the Sparks
// emitter each appear twice on the timeline, at different start times.
constexpr char kStarterScript[] = R"(<?xml version="1.0" ?>
<demoproject>
    <engineDEMO name="my first show" version="1" mp3="1" mp3name="music.ogg" v="0" h="0"
                loadactions="1" starttime="0" bpm="120">
        <FX type="3d" name="TEST002" start="0"/>
        <FX type="3d" name="Camera01" start="0"/>
        <FX type="2d" class="skin" name="plasma" start="1" end="2" fadein="0.02" fadeout="0.02" blendfunc="3" maxalpha="0.8"/>
        <FX type="2d" class="flash" name="white" start="4" end="4" fadein="0.2" fadeout="0.03" blendfunc="0" maxalpha="0.8"/>
        <FX type="2d" class="layer" name="trails" start="6" blur="0.2" strenght="0.8" blendfunc="0" maxalpha="0"/>
        <FX type="3d" name="Sparks" start="8"/>
        <FX type="2d" class="layer" name="trails" start="9"/>
        <FX type="3d" name="Sparks" start="10"/>
    </engineDEMO>
    <engine2D>
        <object class="flash" name="white" fadein="0.1" fadeout="0.03" blendfunc="0"><color r="1" g="1" b="1"/></object>
        <object class="skin" name="plasma" z="7" file="escena/skin_plasma.k2d" import="1"
                texturefile="Data/skin_plasma.jpg" fadein="0.02" fadeout="0.02" blendfunc="3"><color r="1" g="1" b="1"/></object>
        <object class="layer" name="trails">
            <layer z="0" xres="256" yres="256" blenda="4" blendb="1" blendc="4" blendd="4" blur="0.2" strenght="0.8"/>
        </object>
    </engine2D>
    <engine3D>
        <scene name="TEST002" file="escena/sample.vek" ASE="escena/sample.ase" import="1">
            <light name="Omni01" uselensflares="1"/>
            <object name="Sparks">
                <particle maxparts="300" longeva="1" gx="1.8" gy="2.5" gz="0.5" maxsize="9" minsize="4"
                          minx="-6" miny="0" minz="-6" maxx="6" maxy="4" maxz="6" sx="6" sy="4" sz="6"
                          r="1" g="0.8" b="0.5" tracex="300" tracey="500" mode="2" filename="escena/sparks.k2d">
                    <texture import="1"><texturefile file="Data/particle_spark.jpg"/></texture>
                </particle>
            </object>
        </scene>
    </engine3D>
</demoproject>
)";

// Writes the script as demotest.xml at the top of the show folder in one atomic write. On failure
// it prints the writer's reason to standard error and returns false, so the step fails.
bool WriteStarterScript(const std::filesystem::path& show)
{
    const std::string path = (show / "demotest.xml").string();
    std::string error;
    // sizeof counts the literal's closing NUL, and subtracting 1 keeps it out of the file. The
    // file therefore ends with the newline just before the raw string's closing delimiter.
    if (outputfile::WriteAtomically(path, kStarterScript, sizeof kStarterScript - 1, error)) return true;
    std::fprintf(stderr, "vekcontent: %s\n", error.c_str());
    return false;
}
}  // namespace

// Registers the writer as a content step with the label shown, tied to kStarterShow.
VEK_CONTENT_STEP_IN(70, "script demotest.xml", WriteStarterScript, kStarterShow);

}  // namespace contentgen
