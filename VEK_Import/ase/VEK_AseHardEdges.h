// Hard edges. The scene file keeps one normal per vertex, while 3ds Max gives each corner
// of a face a normal of its own (or, in a file without normals, says by smoothing groups
// which faces share one). Where the faces around a vertex disagree, the vertex is split
// into one vertex per normal, so flat faces are lit flat and the edge between them shows.
#pragma once

#include "VEK_SceneFile.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace aseimport {

// The normal a face gives one of its corners; a corner the file gives none (known false)
// keeps its vertex's normal.
struct CornerNormal {
    scenefile::Vec3 normal;
    bool known = false;
};
using FaceCorners = std::array<CornerNormal, 3>;   // corners a, b, c

// The smoothing groups of a "*MESH_SMOOTHING" value such as "1,3,12": bit g - 1 for group
// g in 1..32; other numbers and text that is no list of numbers give no bits.
std::uint32_t SmoothingGroups(std::string_view value);

// Corner normals from smoothing groups (one group mask per face): a corner takes the unit
// sum of the normals of the faces around its vertex that share a group with its face, each
// weighted by the face's angle at the vertex; a face in no group is flat (every corner
// takes its face normal).
std::vector<FaceCorners> SmoothingGroupNormals(const scenefile::ObjectRecord& object,
                                               const std::vector<std::uint32_t>& groups);

// The outcome of SplitVertices: the vertex each added vertex copies, in the order added.
struct VertexSplit {
    std::vector<std::uint16_t> sources;
    bool tooMany = false;   // more than the file's 65535 vertices were needed: nothing changed
};

// Every corner whose normal differs from its vertex's normal is moved to a copy of the
// vertex (position and morph frames) carrying the corner's normal, one copy per distinct
// normal; copies are appended, so existing indices keep their meaning and an object whose
// corners agree with their vertices is left exactly as it was.
VertexSplit SplitVertices(scenefile::ObjectRecord& object, const std::vector<FaceCorners>& corners);

// Appends to every morph frame the positions of the vertices a split added.
void CopySplitVertices(std::vector<std::vector<scenefile::Vec3>>& frames, const std::vector<std::uint16_t>& sources);

}  // namespace aseimport
