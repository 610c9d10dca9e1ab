// The lines of a mesh's "*MESH_NORMALS" block, read apart from the rest of its object so
// that the converter reads them on another core while it reads the vertices and faces
// (they are the largest part of an exported mesh). Reading them touches nothing but the
// text; the object reader then gives the normals to its vertices and corners in order.
#pragma once

#include "VEK_AseText.h"
#include "VEK_SceneFile.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace aseimport {

struct NormalLines {
    // A "*MESH_VERTEXNORMAL" line: its vertex index as written, its normal, and the face
    // whose "*MESH_FACENORMAL" came before it (an index into faceNormals).
    struct VertexNormal {
        long long index = 0;
        scenefile::Vec3 normal;
        std::uint32_t face = 0;
    };
    std::vector<scenefile::Vec3> faceNormals;   // the first faces of them
    std::vector<VertexNormal> vertexNormals;    // the first 3 * faces after the first face normal
    int lastFaceIndex = 0;                      // the index field of the last face normal kept
};

// The normal lines of the block inside normals, for a mesh of faces faces.
NormalLines ReadNormalLines(const AseText& text, Span normals, std::size_t faces);

}  // namespace aseimport
