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
    const std::size_t room = (normals.end - std::min(normals.begin, normals.end)) / kShortestLine + 1;
    lines.faceNormals.reserve(std::min(faces, room));
    lines.vertexNormals.reserve(std::min(3 * faces, room));
    Cursor cursor(text, normals);
    for (std::string_view word = cursor.nextKeyword(); !word.empty(); word = cursor.nextKeyword()) {
        std::string_view glued;
        if (IsIndexedKeyword(word, "MESH_FACENORMAL", glued) && lines.faceNormals.size() < faces) {
            lines.lastFaceIndex = int(glued.empty() ? cursor.integer() : ParseInteger(glued));
            lines.faceNormals.push_back(ReadVec3(cursor));
        } else if (IsIndexedKeyword(word, "MESH_VERTEXNORMAL", glued) && !lines.faceNormals.empty() &&
                   lines.vertexNormals.size() < 3 * faces) {
            NormalLines::VertexNormal line;
            line.index = glued.empty() ? cursor.integer() : ParseInteger(glued);
            line.normal = ReadVec3(cursor);
            line.face = std::uint32_t(lines.faceNormals.size() - 1);
            lines.vertexNormals.push_back(line);
        }
    }
    return lines;
}

}  // namespace aseimport
