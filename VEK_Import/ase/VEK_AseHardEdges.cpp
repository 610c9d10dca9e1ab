// Splitting vertices at hard edges; see VEK_AseHardEdges.h.
#include "VEK_AseHardEdges.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>

namespace aseimport {
namespace {
using scenefile::Vec3;

constexpr std::size_t kMaxVertices = 0xFFFF;
// Normals closer than this in every component are one normal: exporters print four
// decimals, so corners meant to share a normal agree to the last digit.
constexpr float kSameNormal = 1e-3f;
constexpr std::size_t kComparedCopies = 16;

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

// The weighted normal sums of the faces around one vertex, one per smoothing-group mask:
// the faces whose masks share a group with it. Masks sharing groups are paired up while
// they are few; beyond that (only a made-up file has so many around one vertex) each
// group's sum is added once per group the mask holds, which costs 32 steps a mask.
std::map<std::uint32_t, Vec3> SmoothedSums(const std::map<std::uint32_t, Vec3>& byMask)
{
    constexpr std::size_t kPairedMasks = 64;
    std::map<std::uint32_t, Vec3> smoothed;
    const auto add = [](Vec3& sum, const Vec3& n) { sum = {sum.x + n.x, sum.y + n.y, sum.z + n.z}; };
    if (byMask.size() <= kPairedMasks) {
        for (const auto& [mask, unused] : byMask)
            for (const auto& [other, sum] : byMask)
                if ((mask & other) != 0) add(smoothed[mask], sum);
        return smoothed;
    }
    std::array<Vec3, 32> byGroup{};
    for (const auto& [mask, sum] : byMask)
        for (int group = 0; group < 32; ++group)
            if (mask & (1u << group)) add(byGroup[std::size_t(group)], sum);
    for (const auto& [mask, unused] : byMask)
        for (int group = 0; group < 32; ++group)
            if (mask & (1u << group)) add(smoothed[mask], byGroup[std::size_t(group)]);
    return smoothed;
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
    const auto maskOf = [&](std::size_t f) { return f < groups.size() ? groups[f] : 0u; };
    std::vector<std::vector<std::uint32_t>> facesAt(object.vertices.size());
    for (std::size_t f = 0; f < faces.size(); ++f)
        for (int k = 0; k < 3; ++k) {
            auto& around = facesAt[Corner(faces[f], k)];
            if (around.empty() || around.back() != f) around.push_back(std::uint32_t(f));
        }
    std::vector<FaceCorners> corners(faces.size());
    for (std::size_t f = 0; f < faces.size(); ++f)
        for (std::size_t k = 0; k < 3; ++k) corners[f][k] = {object.faceNormals[f], true};
    for (std::size_t v = 0; v < facesAt.size(); ++v) {
        std::map<std::uint32_t, Vec3> byMask;
        for (const std::uint32_t f : facesAt[v]) {
            if (maskOf(f) == 0) continue;
            const Vec3& n = object.faceNormals[f];
            const float weight = CornerAngle(object.vertices, faces[f], std::uint16_t(v));
            Vec3& sum = byMask[maskOf(f)];
            sum = {sum.x + weight * n.x, sum.y + weight * n.y, sum.z + weight * n.z};
        }
        if (byMask.empty()) continue;
        const std::map<std::uint32_t, Vec3> smoothed = SmoothedSums(byMask);
        for (const std::uint32_t f : facesAt[v]) {
            if (maskOf(f) == 0) continue;
            const Vec3 normal = UnitSum(smoothed.at(maskOf(f)));
            for (int k = 0; k < 3; ++k)
                if (Corner(faces[f], k) == v) corners[f][std::size_t(k)] = {normal, true};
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
            // Only a made-up file has more normals at one vertex than are compared here:
            // its further corners get copies of their own (the vertex limit bounds them).
            const auto& copies = copiesOf[vertex];
            for (std::size_t i = 0; i < copies.size() && i < kComparedCopies; ++i)
                if ((found = SameNormal(corner.normal, addedNormals[copies[i] - firstCopy]))) {
                    target = copies[i];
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
