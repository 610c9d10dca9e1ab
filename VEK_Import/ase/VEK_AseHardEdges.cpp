// Splitting vertices at hard edges; see VEK_AseHardEdges.h.
#include "VEK_AseHardEdges.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace aseimport {
namespace {
using scenefile::Vec3;

constexpr std::size_t kMaxVertices = 0xFFFF;
// Normals closer than this in every component are one normal: exporters print four
// decimals, so corners meant to share a normal agree to the last digit.
constexpr float kSameNormal = 1e-3f;

bool SameNormal(const Vec3& a, const Vec3& b)
{
    return std::fabs(a.x - b.x) <= kSameNormal && std::fabs(a.y - b.y) <= kSameNormal &&
           std::fabs(a.z - b.z) <= kSameNormal;
}

Vec3 UnitSum(const Vec3& sum)
{
    const float length = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
    return length > 0.0f ? Vec3{sum.x / length, sum.y / length, sum.z / length} : sum;
}

std::uint16_t Corner(const scenefile::Face& face, int k) { return k == 0 ? face.a : k == 1 ? face.b : face.c; }

// The angle of face at its corner on vertex: how much of the vertex's surroundings the
// face covers, its normal's weight there (so a cube's corner normal is its diagonal however
// its sides are cut into triangles).
float CornerAngle(const std::vector<Vec3>& vertices, const scenefile::Face& face, std::uint16_t vertex)
{
    const int k = face.a == vertex ? 0 : face.b == vertex ? 1 : 2;
    const Vec3& at = vertices[Corner(face, k)];
    const Vec3& next = vertices[Corner(face, (k + 1) % 3)];
    const Vec3& previous = vertices[Corner(face, (k + 2) % 3)];
    const Vec3 u = UnitSum({next.x - at.x, next.y - at.y, next.z - at.z});
    const Vec3 w = UnitSum({previous.x - at.x, previous.y - at.y, previous.z - at.z});
    const float cosine = std::clamp(u.x * w.x + u.y * w.y + u.z * w.z, -1.0f, 1.0f);
    return std::acos(cosine);
}

void SetCorner(scenefile::Face& face, int k, std::uint16_t vertex)
{
    (k == 0 ? face.a : k == 1 ? face.b : face.c) = vertex;
}
}  // namespace

std::uint32_t SmoothingGroups(std::string_view value)
{
    std::uint32_t groups = 0;
    std::size_t at = 0;
    while (at < value.size()) {
        unsigned long group = 0;
        const std::size_t start = at;
        while (at < value.size() && value[at] >= '0' && value[at] <= '9' && group <= 32)
            group = group * 10 + unsigned(value[at++] - '0');
        if (at == start) return groups;   // not a number (such as the next keyword): the list ends
        while (at < value.size() && value[at] >= '0' && value[at] <= '9') ++at;
        if (group >= 1 && group <= 32) groups |= 1u << (group - 1);
        if (at < value.size() && value[at] != ',') return groups;
        ++at;
    }
    return groups;
}

std::vector<FaceCorners> SmoothingGroupNormals(const scenefile::ObjectRecord& object,
                                               const std::vector<std::uint32_t>& groups)
{
    const auto& faces = object.faces;
    std::vector<std::vector<std::uint32_t>> facesAt(object.vertices.size());
    for (std::size_t f = 0; f < faces.size(); ++f)
        for (int k = 0; k < 3; ++k) {
            auto& around = facesAt[Corner(faces[f], k)];
            if (around.empty() || around.back() != f) around.push_back(std::uint32_t(f));
        }
    std::vector<FaceCorners> corners(faces.size());
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const std::uint32_t own = f < groups.size() ? groups[f] : 0;
        for (int k = 0; k < 3; ++k) {
            Vec3 normal = object.faceNormals[f];
            if (own != 0) {
                Vec3 sum;
                for (const std::uint32_t other : facesAt[Corner(faces[f], k)]) {
                    if (other != f && (other >= groups.size() || (groups[other] & own) == 0)) continue;
                    const Vec3& n = object.faceNormals[other];
                    const float weight = CornerAngle(object.vertices, faces[other], Corner(faces[f], k));
                    sum = {sum.x + weight * n.x, sum.y + weight * n.y, sum.z + weight * n.z};
                }
                normal = UnitSum(sum);
            }
            corners[f][std::size_t(k)] = {normal, true};
        }
    }
    return corners;
}

VertexSplit SplitVertices(scenefile::ObjectRecord& object, const std::vector<FaceCorners>& corners)
{
    VertexSplit split;
    std::vector<scenefile::Face> faces = object.faces;
    std::vector<std::vector<std::uint16_t>> copiesOf(object.vertices.size());
    std::vector<Vec3> addedNormals;
    const std::size_t firstCopy = object.vertices.size();
    for (std::size_t f = 0; f < faces.size() && f < corners.size(); ++f)
        for (int k = 0; k < 3; ++k) {
            const CornerNormal& corner = corners[f][std::size_t(k)];
            const std::uint16_t vertex = Corner(faces[f], k);
            if (!corner.known || SameNormal(corner.normal, object.vertexNormals[vertex])) continue;
            std::uint16_t target = 0;
            bool found = false;
            for (const std::uint16_t copy : copiesOf[vertex])
                if ((found = SameNormal(corner.normal, addedNormals[copy - firstCopy]))) {
                    target = copy;
                    break;
                }
            if (!found) {
                if (firstCopy + addedNormals.size() >= kMaxVertices) {
                    split.tooMany = true;
                    split.sources.clear();
                    return split;
                }
                target = std::uint16_t(firstCopy + addedNormals.size());
                copiesOf[vertex].push_back(target);
                addedNormals.push_back(corner.normal);
                split.sources.push_back(vertex);
            }
            SetCorner(faces[f], k, target);
        }
    object.faces = std::move(faces);
    for (std::size_t i = 0; i < split.sources.size(); ++i) {
        const Vec3 position = object.vertices[split.sources[i]];
        object.vertices.push_back(position);
        object.vertexNormals.push_back(addedNormals[i]);
    }
    CopySplitVertices(object.morphFrames, split.sources);
    return split;
}

void CopySplitVertices(std::vector<std::vector<Vec3>>& frames, const std::vector<std::uint16_t>& sources)
{
    for (std::vector<Vec3>& frame : frames)
        for (const std::uint16_t source : sources)
            if (source < frame.size()) {
                const Vec3 position = frame[source];
                frame.push_back(position);
            }
}

}  // namespace aseimport
