// Reading the normal and texture lines of a mesh; see VEK_AseMeshLines.h.
#include "VEK_AseMeshLines.h"

#include "VEK_AseHardEdges.h"
#include "VEK_AseSections.h"

#include <algorithm>

namespace aseimport {
namespace {
// Room for a list's entries by the block's size, never by the counts alone: a small file
// that claims many entries costs no more memory than its lines.
constexpr std::size_t kShortestLine = 8;
// Caps a reservation at one entry per kShortestLine bytes of the block, plus one. For example, an
// 80-byte list claiming 1,000,000 entries reserves min(1000000, 80 / 8 + 1) = 11. The inner min
// makes a span whose end lies before its begin count as 0 bytes rather than wrap around.
std::size_t RoomFor(Span list, std::size_t count)
{
    return std::min(count, (list.end - std::min(list.begin, list.end)) / kShortestLine + 1);
}
}  // namespace

// Keywords are taken in file order. Face normals are kept up to the face count, and each vertex
// normal is tied to the latest face normal. Vertex normals before the first face normal are
// dropped, and at most 3 are kept per face in total.
NormalLines ReadNormalLines(const AseText& text, Span normals, std::size_t faces)
{
    NormalLines lines;
    lines.faceNormals.reserve(RoomFor(normals, faces));
    lines.vertexNormals.reserve(RoomFor(normals, 3 * faces));
    Cursor cursor(text, normals);
    for (std::string_view word = cursor.nextKeyword(); !word.empty(); word = cursor.nextKeyword()) {
        std::string_view glued;
        if (IsIndexedKeyword(word, "MESH_FACENORMAL", glued) && lines.faceNormals.size() < faces) {
            // The index is glued to the keyword or follows it. lastFaceIndex keeps the file's
            // index of the last face normal kept.
            lines.lastFaceIndex = int(glued.empty() ? cursor.integer() : ParseInteger(glued));
            lines.faceNormals.push_back(ReadVec3(cursor));
        } else if (IsIndexedKeyword(word, "MESH_VERTEXNORMAL", glued) && !lines.faceNormals.empty() &&
                   lines.vertexNormals.size() < 3 * faces) {
            NormalLines::VertexNormal line;
            line.index = glued.empty() ? cursor.integer() : ParseInteger(glued);
            line.normal = ReadVec3(cursor);
            // face is the position of that face normal in faceNormals, not the index the file gave
            // it.
            line.face = std::uint32_t(lines.faceNormals.size() - 1);
            lines.vertexNormals.push_back(line);
        }
    }
    return lines;
}

VertexFaceLines ReadVertexFaceLines(const AseText& text, const MeshPlace& place)
{
    VertexFaceLines lines;
    const Span vertexList = BlockAfter(text, place.mesh, "*MESH_VERTEX_LIST");
    const auto vertices = std::size_t(place.vertexCount);
    lines.vertices.reserve(RoomFor(vertexList, vertices));
    ForEachEntry(text, vertexList, "MESH_VERTEX", vertices,
                 [&](Cursor& cursor, long long) { lines.vertices.push_back(ReadVec3(cursor)); });
    const Span faceList = BlockAfter(text, place.mesh, "*MESH_FACE_LIST");
    const auto faces = std::size_t(place.faceCount);
    lines.faces.reserve(RoomFor(faceList, faces));
    ForEachEntry(text, faceList, "MESH_FACE", faces, [&](Cursor& cursor, long long) {
        VertexFaceLines::Face face;
        // A, B and C are looked for in that order, and a missing one gives 0.
        face.a = cursor.skipToToken("A:") ? cursor.integer() : 0;
        face.b = cursor.skipToToken("B:") ? cursor.integer() : 0;
        face.c = cursor.skipToToken("C:") ? cursor.integer() : 0;
        // Either may come first on the line, and either may be missing.
        // The next line is looked for from where the scan of this one ended, or after the id.
        const auto [smoothingAt, idAt] = cursor.keywordsOnLine("MESH_SMOOTHING", "MESH_MTLID");
        // scanned is where the cursor stopped after looking over the line for both keywords.
        const std::size_t scanned = cursor.position();
        if (smoothingAt != std::string_view::npos) {
            cursor.seek(smoothingAt);
            face.smoothingGroups = SmoothingGroups(cursor.token());
        }
        const bool hasId = idAt != std::string_view::npos;
        // With an id, the cursor ends after the id's number. Without one, it returns to scanned,
        // so the next entry is looked for from there, and subMaterial keeps its default.
        cursor.seek(hasId ? idAt : scanned);
        if (hasId) face.subMaterial = cursor.integer();
        lines.faces.push_back(face);
    });
    return lines;
}

// objectsLookedAt_ persists between calls, so each call reads only the objects closed since the
// last one. Objects with counts that don't fit are skipped and never stored, so take() returns
// false for them.
void VertexFaceLinesReadEarly::readClosedObjects(const AseText& text)
{
    const std::vector<Span>& closed = text.closedObjects();
    for (; objectsLookedAt_ < closed.size(); ++objectsLookedAt_) {
        std::string name;
        const MeshPlace place = PlaceMesh(text, ObjectBody(text, closed[objectsLookedAt_], name));
        if (!MeshCountFits(place.vertexCount) || !MeshCountFits(place.faceCount)) continue;
        read_.push_back({closed[objectsLookedAt_], ReadVertexFaceLines(text, place)});
    }
}

bool VertexFaceLinesReadEarly::take(Span object, VertexFaceLines& lines)
{
    // The binary search assumes read_ is ordered by block begin.
    const auto found = std::lower_bound(read_.begin(), read_.end(), object.begin,
                                        [](const ReadObject& read, std::size_t begin) { return read.block.begin < begin; });
    // An entry matches only when both ends equal the object's span, and it can be taken once;
    // later calls return false.
    if (found == read_.end() || found->block.begin != object.begin || found->block.end != object.end || found->taken)
        return false;
    lines = std::move(found->lines);
    found->taken = true;
    return true;
}

long long TextureVertexCount(const AseText& text, Span mesh)
{
    Cursor cursor(text, mesh);
    return cursor.findAtLevel("*MESH_NUMTVERTEX") ? cursor.integer() : 0;
}

TextureLines ReadTextureLines(const AseText& text, Span mesh, std::size_t count, std::size_t faces)
{
    TextureLines lines;
    const Span vertexList = BlockAfter(text, mesh, "*MESH_TVERTLIST");
    lines.vertices.reserve(RoomFor(vertexList, count));
    ForEachEntry(text, vertexList, "MESH_TVERT", count, [&](Cursor& cursor, long long index) {
        // lastVertexIndex keeps the index of the last entry read.
        lines.lastVertexIndex = (unsigned long)index;
        lines.vertices.push_back(ReadVec3(cursor));
    });
    const Span faceList = BlockAfter(text, mesh, "*MESH_TFACELIST", &lines.hasFaceList);
    lines.faces.reserve(RoomFor(faceList, faces));
    ForEachEntry(text, faceList, "MESH_TFACE", faces, [&](Cursor& cursor, long long index) {
        lines.lastFaceIndex = (unsigned long)index;
        std::array<long long, 3> corners;
        // Three integers per entry give the texture corners a, b, c.
        for (long long& corner : corners) corner = cursor.integer();
        lines.faces.push_back(corners);
    });
    return lines;
}

Span ObjectBody(const AseText& text, Span object, std::string& name)
{
    Cursor cursor(text, object);
    name = cursor.find("*NODE_NAME") ? cursor.quoted() : std::string();
    // The body begins where the cursor stopped after the name.
    return {cursor.position(), object.end};
}

MeshPlace PlaceMesh(const AseText& text, Span body)
{
    MeshPlace place;
    place.mesh = BlockAfter(text, body, "*MESH");
    Cursor cursor(text, place.mesh);
    place.vertexCount = cursor.findAtLevel("*MESH_NUMVERTEX") ? cursor.integer() : 0;
    // Both counts use the same cursor, so "*MESH_NUMFACES" is looked for after "*MESH_NUMVERTEX",
    // and a missing one gives 0.
    place.faceCount = cursor.findAtLevel("*MESH_NUMFACES") ? cursor.integer() : 0;
    place.normals = BlockAfter(text, place.mesh, "*MESH_NORMALS", &place.hasNormals);
    return place;
}

// ---- MeshLinesAhead -----------------------------------------------------------------------

void MeshLinesAhead::TextureJob::runIfUnclaimed()
{
    // Only the first caller, either the background normal task or the taker, reads the texture
    // lines; the other returns at once.
    if (claimed.exchange(true)) return;
    try {
        // A face count that doesn't fit, or a texture vertex count that is 0 or over
        // kMaxTextureVertices, gives empty texture lines.
        const long long count = MeshCountFits(place.faceCount) ? TextureVertexCount(*text, place.mesh) : 0;
        lines.set_value(count > 0 && count <= kMaxTextureVertices
                            ? ReadTextureLines(*text, place.mesh, std::size_t(count), std::size_t(place.faceCount))
                            : TextureLines{});
    } catch (...) {
        // The exception reaches whoever calls get() on the texture future.
        lines.set_exception(std::current_exception());
    }
}

MeshLinesAhead::MeshLinesAhead(const AseText& text, const std::vector<Span>& objects) : text_(text), objects_(objects)
{
    // Reading of the first object starts at construction.
    if (!objects_.empty()) start(0);
}

// Whatever is still being read is waited for (the futures of std::async wait when they go).
MeshLinesAhead::~MeshLinesAhead() = default;

void MeshLinesAhead::start(std::size_t index)
{
    std::string name;
    const MeshPlace place = PlaceMesh(text_, ObjectBody(text_, objects_[index], name));
    const bool counted = MeshCountFits(place.faceCount);
    // Assigning over next_ waits for any earlier async read still running, because a future from
    // std::async blocks when it is destroyed.
    next_ = Ahead{};
    next_.index = index;
    next_.texture = std::make_shared<TextureJob>();
    next_.texture->text = &text_;
    next_.texture->place = place;
    next_.textureLines = next_.texture->lines.get_future();
    // Read on the other core, or, when no thread can be started, when they are taken.
    next_.normalLines = std::async(std::launch::async | std::launch::deferred,
                                   [this, place, counted, texture = next_.texture] {
                                       NormalLines lines = place.hasNormals && counted
                                                               ? ReadNormalLines(text_, place.normals,
                                                                                 std::size_t(place.faceCount))
                                                               : NormalLines{};
                                       // After its normals, the background task also reads the
                                       // texture lines, unless the taker has already claimed them.
                                       texture->runIfUnclaimed();
                                       return lines;
                                   });
}

void MeshLinesAhead::makeCurrent(std::size_t index)
{
    if (current_.index == index) return;
    // When the prepared object is not the one asked for, it is started now instead.
    if (next_.index != index) start(index);
    current_ = std::move(next_);
    next_ = Ahead{};
    // The following object is started so that it is read while this one is used.
    if (index + 1 < objects_.size()) start(index + 1);
}

// Call this before takeNormalLines for the same index, because takeNormalLines clears current_.
TextureLines MeshLinesAhead::takeTextureLines(std::size_t index)
{
    makeCurrent(index);
    // If the texture job has not run yet, it runs here on the calling thread; otherwise get()
    // waits for the background task.
    current_.texture->runIfUnclaimed();
    return current_.textureLines.get();
}

NormalLines MeshLinesAhead::takeNormalLines(std::size_t index)
{
    makeCurrent(index);
    NormalLines taken = current_.normalLines.get();
    // Clearing current_ releases this object's lines once both parts have been taken.
    current_ = Ahead{};
    return taken;
}

}  // namespace aseimport
