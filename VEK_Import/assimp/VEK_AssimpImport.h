// Scenes of every format the Open Asset Import Library reads (glTF 2.0, FBX, OBJ,
// Collada, 3DS, Blender and more), converted into the engine's scene records.
#pragma once

#include "scene/VEK_ImportLog.h"
#include "scene/VEK_ImportedScene.h"
#include "VEK_ShowFiles.h"

#include <string>

namespace aseimport {

struct AssimpOptions {
    std::string inputPath;
    std::string outputPath;   // the scene file: its textures go where the engine looks for them
    // Texture files are named after this (the scene file's name without folders and suffix).
    std::string textureStem = "scene";
    // Where the file and every file it names (buffers, textures) may be read from.
    showfiles::Folders readable;
    // The one animation to play, by its name ("#N" for the Nth when it has none); empty:
    // every animation that moves nodes of its own, together.
    std::string animation;
    // The file's Z axis is up (an OBJ of a Z-up tool): the scene is turned so that it is.
    bool zUp = false;
};

struct AssimpResult {
    bool ok = false;
    std::string message;     // why the file was not converted (assimp's reason for its own failures)
    std::string notice;      // what was converted only in part (empty: nothing), for the user
    ImportedScene scene;
};

// Reads inputPath with assimp and converts it. Progress goes to log.
AssimpResult ImportWithAssimp(const AssimpOptions& options, ImportLog& log);

}  // namespace aseimport
