// The lines of a mesh's "*MESH_NORMALS" block, read apart from the rest of its object so
// that the converter reads them on another core while it reads the vertices and faces
// (they are the largest part of an exported mesh). Reading them touches nothing but the
// text; the object reader then gives the normals to its vertices and corners in order.
#pragma once

#include "VEK_AseText.h"
#include "VEK_SceneFile.h"

#include <cstddef>
#include <cstdint>
#include <future>
#include <string>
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

// The block of an object after the name on its first "*NODE_NAME" line, where its values
// are looked for; name gets the name.
Span ObjectBody(const AseText& text, Span object, std::string& name);

// Where the mesh of an object lies: its first "*MESH" block among the lines of the body,
// that mesh's counts and its "*MESH_NORMALS" block. The object's reader and the reading of
// its normal lines ahead of it both take them from here.
struct MeshPlace {
    Span mesh;
    long long vertexCount = 0;
    long long faceCount = 0;
    Span normals;
    bool hasNormals = false;
};
MeshPlace PlaceMesh(const AseText& text, Span body);

// The normal lines of the objects' meshes, each read on another core ahead of its object:
// the first object's from the start, each next one's from when the one before takes its
// own, so that they are read while the object before is finished and this one's vertices,
// faces and texture coordinates are read. At most two objects' lines are held at a time.
class NormalLinesAhead {
public:
    NormalLinesAhead(const AseText& text, const std::vector<Span>& objects);
    // The normal lines of the mesh of objects[index] (none when it has no normals or counts
    // its reader refuses), read here when they were not read ahead; the next object's
    // start being read.
    NormalLines take(std::size_t index);

private:
    std::future<NormalLines> start(std::size_t index) const;

    const AseText& text_;
    const std::vector<Span>& objects_;
    std::size_t nextIndex_ = 0;
    std::future<NormalLines> next_;   // of objects_[nextIndex_], when valid
};

}  // namespace aseimport
