// Reading the normal lines of a mesh; see VEK_AseNormals.h.
#include "VEK_AseNormals.h"

#include "VEK_AseSections.h"

#include <algorithm>

namespace aseimport {

NormalLines ReadNormalLines(const AseText& text, Span normals, std::size_t faces)
{
    NormalLines lines;
    // Room by the block's size, never by the counts alone: a small file that claims many
    // faces costs no more memory than its lines.
    constexpr std::size_t kShortestLine = 16;
    // Room caps each reserve by the block's length; std::min keeps a reversed span at 0 rather
    // than wrapping, and a 1600-byte block gives room for 101.
    const std::size_t room = (normals.end - std::min(normals.begin, normals.end)) / kShortestLine + 1;
    lines.faceNormals.reserve(std::min(faces, room));
    lines.vertexNormals.reserve(std::min(3 * faces, room));
    Cursor cursor(text, normals);
    // Face normals are kept up to faces; a vertex normal counts only after the first kept face
    // normal and up to 3 * faces, and lines past either limit are skipped.
    for (std::string_view word = cursor.nextKeyword(); !word.empty(); word = cursor.nextKeyword()) {
        std::string_view glued;
        if (IsIndexedKeyword(word, "MESH_FACENORMAL", glued) && lines.faceNormals.size() < faces) {
            // When IsIndexedKeyword returns the index joined to the word, it is parsed from there
            // rather than from the next field.
            lines.lastFaceIndex = int(glued.empty() ? cursor.integer() : ParseInteger(glued));
            lines.faceNormals.push_back(ReadVec3(cursor));
        } else if (IsIndexedKeyword(word, "MESH_VERTEXNORMAL", glued) && !lines.faceNormals.empty() &&
                   lines.vertexNormals.size() < 3 * faces) {
            NormalLines::VertexNormal line;
            line.index = glued.empty() ? cursor.integer() : ParseInteger(glued);
            line.normal = ReadVec3(cursor);
            // Ties the vertex normal to the latest face normal: after the fifth face normal, face
            // is 4.
            line.face = std::uint32_t(lines.faceNormals.size() - 1);
            lines.vertexNormals.push_back(line);
        }
    }
    return lines;
}

Span ObjectBody(const AseText& text, Span object, std::string& name)
{
    Cursor cursor(text, object);
    name = cursor.find("*NODE_NAME") ? cursor.quoted() : std::string();
    return {cursor.position(), object.end};
}

MeshPlace PlaceMesh(const AseText& text, Span body)
{
    MeshPlace place;
    // BlockAfter gives an empty span at the body's end when there is no mesh, so both counts stay
    // 0.
    place.mesh = BlockAfter(text, body, "*MESH");
    Cursor cursor(text, place.mesh);
    place.vertexCount = cursor.findAtLevel("*MESH_NUMVERTEX") ? cursor.integer() : 0;
    place.faceCount = cursor.findAtLevel("*MESH_NUMFACES") ? cursor.integer() : 0;
    place.normals = BlockAfter(text, place.mesh, "*MESH_NORMALS", &place.hasNormals);
    return place;
}

NormalLinesAhead::NormalLinesAhead(const AseText& text, const std::vector<Span>& objects)
    : text_(text), objects_(objects)
{
    // Object 0's normals start being read at construction, before anyone asks.
    if (!objects_.empty()) next_ = start(0);
}

std::future<NormalLines> NormalLinesAhead::start(std::size_t index) const
{
    std::string name;
    const MeshPlace place = PlaceMesh(text_, ObjectBody(text_, objects_[index], name));
    // An uncounted mesh yields empty lines; the object reader's range check reports it.
    const bool counted = place.faceCount >= 0 && place.faceCount <= kMaxMeshCount;
    // Read on another core, or, when no thread can be started, when they are taken.
    return std::async(std::launch::async | std::launch::deferred, [this, place, counted] {
        return place.hasNormals && counted ? ReadNormalLines(text_, place.normals, std::size_t(place.faceCount))
                                           : NormalLines{};
    });
}

NormalLines NormalLinesAhead::take(std::size_t index)
{
    // Reuses the future only for the index started ahead; any other index is read now, and an
    // unused async future waits for its task as it is dropped.
    std::future<NormalLines> lines = index == nextIndex_ && next_.valid() ? std::move(next_) : start(index);
    nextIndex_ = index + 1;
    // The next object is started before get so both cores work at once.
    next_ = nextIndex_ < objects_.size() ? start(nextIndex_) : std::future<NormalLines>();
    return lines.get();
}

}  // namespace aseimport
