// The lines of a mesh that are read apart from the rest of its object, so that the
// converter reads them on the other core while it reads the vertices and faces: the
// "*MESH_NORMALS" block (the largest part of an exported mesh) and the texture vertex and
// texture face lists. Reading them touches nothing but the text and keeps the values as
// written; the object reader then checks them and gives them to its record in order, so
// that its messages and log lines are those of reading everything in turn.
#pragma once

#include "VEK_AseText.h"
#include "VEK_SceneFile.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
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

// The texture coordinate lines of a mesh as written: the first count "*MESH_TVERT" points
// of its "*MESH_TVERTLIST" and the corners of the first faces "*MESH_TFACE" lines of its
// "*MESH_TFACELIST", with the index fields of the last of each.
struct TextureLines {
    std::vector<scenefile::Vec3> vertices;
    unsigned long lastVertexIndex = 0;
    bool hasFaceList = false;
    std::vector<std::array<long long, 3>> faces;
    unsigned long lastFaceIndex = 0;
};

// The vertex and face lines of a mesh as written: the first vertexCount "*MESH_VERTEX"
// points of its "*MESH_VERTEX_LIST" and, of the first faceCount "*MESH_FACE" lines of its
// "*MESH_FACE_LIST", the corners after "A:", "B:" and "C:" (0 where a label is missing),
// the "*MESH_SMOOTHING" groups and the "*MESH_MTLID" (0 where missing).
struct VertexFaceLines {
    struct Face {
        long long a = 0, b = 0, c = 0;
        long long subMaterial = 0;
        std::uint32_t smoothingGroups = 0;
    };
    std::vector<scenefile::Vec3> vertices;
    std::vector<Face> faces;
};

// The "*MESH_NUMTVERTEX" of a mesh (0 without one).
long long TextureVertexCount(const AseText& text, Span mesh);
// The texture lines of mesh for count texture vertices and faces faces.
TextureLines ReadTextureLines(const AseText& text, Span mesh, std::size_t count, std::size_t faces);

// The block of an object after the name on its first "*NODE_NAME" line, where its values
// are looked for; name gets the name.
Span ObjectBody(const AseText& text, Span object, std::string& name);

// Where the mesh of an object lies: its first "*MESH" block among the lines of the body,
// that mesh's counts and its "*MESH_NORMALS" block. The object's reader and the reading of
// its lines ahead of it both take them from here.
struct MeshPlace {
    Span mesh;
    long long vertexCount = 0;
    long long faceCount = 0;
    Span normals;
    bool hasNormals = false;
};
MeshPlace PlaceMesh(const AseText& text, Span body);

// The vertex and face lines of the mesh at place, whose counts lie in 0..kMaxMeshCount.
VertexFaceLines ReadVertexFaceLines(const AseText& text, const MeshPlace& place);

// The vertex and face lines of the top-level objects that the block index has closed while
// the rest of the file still arrives, read by the converter in the time it would otherwise
// wait for the text: the object reader takes them instead of reading them itself.
class VertexFaceLinesReadEarly {
public:
    // Reads the lines of the objects text has closed since the last call (see
    // AseText::closedObjects); called while text is indexed. Objects whose counts the
    // object reader refuses are left to it.
    void readClosedObjects(const AseText& text);
    // Moves the lines read for the object whose block is object into lines; false when
    // none were read for it.
    bool take(Span object, VertexFaceLines& lines);

private:
    struct ReadObject {
        Span block;
        VertexFaceLines lines;
        bool taken = false;
    };
    std::size_t objectsLookedAt_ = 0;
    std::vector<ReadObject> read_;   // in file order
};

// The normal and texture lines of the objects' meshes, read on the other core ahead of
// their object: the first object's from the start, each next one's from when the reader
// of the one before starts on them, so that they are read while the object before is
// finished and this one's vertices and faces are read. The texture lines are read after
// the normal lines there, unless the object reader asks for them first: then it reads
// them itself, so that neither core waits for the other while the other has work left.
// At most two objects' lines are held at a time.
class MeshLinesAhead {
public:
    MeshLinesAhead(const AseText& text, const std::vector<Span>& objects);
    ~MeshLinesAhead();
    MeshLinesAhead(const MeshLinesAhead&) = delete;
    MeshLinesAhead& operator=(const MeshLinesAhead&) = delete;

    // The texture lines of the mesh of objects[index] (none when it has no texture vertices
    // or counts its reader refuses). Taken before its normal lines.
    TextureLines takeTextureLines(std::size_t index);
    // The normal lines of the mesh of objects[index] (none when it has no normals or counts
    // its reader refuses); the next object's lines start being read.
    NormalLines takeNormalLines(std::size_t index);

private:
    // The texture lines of one object, read by whichever core comes to them first.
    struct TextureJob {
        const AseText* text = nullptr;
        MeshPlace place;
        std::atomic<bool> claimed{false};
        std::promise<TextureLines> lines;
        // Reads the lines unless the other core took the job first.
        void runIfUnclaimed();
    };
    struct Ahead {
        std::size_t index = SIZE_MAX;
        std::shared_ptr<TextureJob> texture;
        std::future<TextureLines> textureLines;
        std::future<NormalLines> normalLines;
    };
    void start(std::size_t index);
    // Makes the lines of objects[index] the current ones and starts reading the next
    // object's, so that the other core goes on from one object to the next.
    void makeCurrent(std::size_t index);

    const AseText& text_;
    const std::vector<Span>& objects_;
    Ahead current_;   // of the object being read
    Ahead next_;      // of the one after it, when started
};

}  // namespace aseimport
