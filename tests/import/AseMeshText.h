// One mesh object written as 3ds Max writes it, for tests of how its normals are kept:
// vertices, faces with their smoothing groups and, when given, a normal per face corner.
#pragma once

#include "VEK_SceneFile.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace asetest {

struct MeshFace {
    std::uint16_t a = 0, b = 0, c = 0;
    std::string smoothing;   // the "*MESH_SMOOTHING" value ("1", "1,2"; empty: none)
};

struct AseMesh {
    std::vector<scenefile::Vec3> vertices;
    std::vector<MeshFace> faces;
    // Empty: no "*MESH_NORMALS" block. Otherwise one per face: the normals of corners a, b,
    // c, written after the face normal (made from the corners taken counter-clockwise).
    std::vector<std::array<scenefile::Vec3, 3>> cornerNormals;
    std::string materialLines;   // more lines of its one material ("*MATERIAL_TWOSIDED")
    // Texture vertex indices of each face's corners (texture vertex i at u = i / 10);
    // empty: one texture vertex for every corner.
    std::vector<std::array<std::uint32_t, 3>> textureFaces;
};

// A scene holding the mesh as its one object (at the origin, unturned) and one material
// of ambient 0.2, diffuse 0.8 and no specular colour, numbers printed to six decimals.
std::string AseMeshScene(const AseMesh& mesh);

// The cube from (-1, -1, -1) to (1, 1, 1): vertex i has x from bit 0, y from bit 1, z from
// bit 2 (0 is -1, 1 is +1); two faces per side, wound counter-clockwise seen from
// outside, sides in the order -x, +x, -y, +y, -z, +z (faces 2s and 2s + 1 make side s).
AseMesh Cube();

// The normal of a side of the cube (0..5 as in Cube()).
scenefile::Vec3 CubeSideNormal(int side);

}  // namespace asetest

namespace asetest {
// A square leaf of side 1 about the origin in the file's x-z plane, seen from -y (the
// engine's +z): two faces wound counter-clockwise seen from -y, or from +y when
// woundAway; texture faces (0, 1, 2) and (3, 4, 5). Its corner normals point to -y.
AseMesh Leaf(bool woundAway);
}  // namespace asetest
