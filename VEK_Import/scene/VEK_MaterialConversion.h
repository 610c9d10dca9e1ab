// Surface values of an artist's tool turned into what a scene file stores, so that the
// engine shows them as the tool did. Shared by every scene reader of the plug-in.
#pragma once

#include "VEK_SceneFile.h"

namespace aseimport {

// A surface as a 3ds Max-like tool describes it.
struct ToolSurface {
    scenefile::Vec3 ambient, diffuse, specular;   // colours, 0..1
    float glossiness = 0;      // 0..1: the size of the highlight (1 is the smallest)
    float specularLevel = 0;   // 0 is no highlight, 1 full strength (Max shows 0..999 %)
    float transparency = 0;    // 0 opaque .. 1 invisible
    bool twoSided = false;
    bool cutout = false;       // an opacity map cuts it out by its texture's alpha
};

// The material fields a scene file with kTrueMaterials set carries.
struct StoredSurface {
    scenefile::Vec3 ambient, diffuse, specular;   // stored as 1 - c: the loader inverts them
    float shine = 0;           // flags: scenefile::kShineTwoSided, kShineCutout
    float shineStrength = 0;   // the loader's shininess is this times 100
    float transparency = 0;    // the loader's opacity (0 stands for opaque)
};

// sceneAmbient is the scene's ambient light: the engine lights a material's ambient
// colour with each light's own colour, so the ambient stored is the part the scene's
// ambient light shows.
StoredSurface StoreSurface(const ToolSurface& surface, const scenefile::Vec3& sceneAmbient);

// The specular exponent of a glossiness: 2^(10 g), from 1 (broad) to the 127 the loader keeps.
float HighlightExponent(float glossiness);

}  // namespace aseimport
