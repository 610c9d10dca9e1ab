#include "VEK_SceneBounds.h"

#include "VEK_AnimController.h"
#include "VEK_MeshDraw.h"
#include "VEK_Scene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {
constexpr double kMostPlacedVertices = 2.0e7;

// The key a track shows at a frame of the whole animation: tracks wrap to their first key
// as the controllers step them; a held track stays on its last.
template <typename Key>
const Key* KeyAt(const std::vector<Key>& keys, std::uint32_t frame, bool holdsLast = false)
{
    if (keys.empty()) return nullptr;
    const std::size_t count = keys.size();
    return &keys[holdsLast ? std::min<std::size_t>(frame, count - 1) : frame % count];
}

// An object's own transform at one frame, as drawing applies it: scaling about the origin,
// then the turn about the origin, then the move.
struct Pose {
    Vector3 origin;
    const Vector3* position = nullptr;
    const vekmath::Quaternion* orientation = nullptr;
    bool spins = false;   // an axis-and-angle turn, whose angle accumulates as it plays
    const Vector3* scaling = nullptr;
};

Pose PoseAt(const SceneObject& object, std::uint32_t frame)
{
    Pose pose;
    pose.origin = object.origin;
    const AnimController* controller = object.controller;
    if (!controller) return pose;
    if (object.hasPositionKeys) pose.position = KeyAt(controller->positionKeys(), frame, controller->holdsLastKey);
    if (object.hasScaleKeys) pose.scaling = KeyAt(controller->scaleKeys(), frame);
    if (object.hasRotationKeys) {
        pose.orientation = KeyAt(controller->orientationKeys(), frame);
        const auto& turns = controller->rotationKeys();
        pose.spins = !pose.orientation &&
                     std::any_of(turns.begin(), turns.end(), [](const RotationKey& key) { return key.angle != 0.0f; });
    }
    return pose;
}

Vector3 Scaled(const Vector3& p, const Vector3& s) { return Vector3(p.x * s.x, p.y * s.y, p.z * s.z); }

// Moves the points as the pose moves the object. A spinning object is replaced by the eight
// corners of the cube around its (moved) origin that holds it however it turns.
void Place(const Pose& pose, std::vector<Vector3>& points)
{
    const Vector3& origin = pose.origin;
    float reach = 0;
    for (Vector3& p : points) {
        if (pose.scaling) p = add(origin, Scaled(subtract(p, origin), *pose.scaling));
        if (pose.spins) {
            reach = std::max(reach, distance(p, origin));
            continue;
        }
        if (pose.orientation) {
            Vector3 arm = subtract(p, origin);
            vekmath::Rotate(*pose.orientation, arm.x, arm.y, arm.z);
            p = add(origin, arm);
        }
        if (pose.position) p = add(p, *pose.position);
    }
    if (!pose.spins || points.empty()) return;
    const Vector3 centre = pose.position ? add(origin, *pose.position) : origin;
    points.clear();
    for (int corner = 0; corner < 8; ++corner)
        points.emplace_back(centre.x + ((corner & 1) ? reach : -reach), centre.y + ((corner & 2) ? reach : -reach),
                            centre.z + ((corner & 4) ? reach : -reach));
}

std::uint32_t TrackLength(const SceneObject& object)
{
    const AnimController* c = object.controller;
    if (!c) return 1;
    return std::max({1u, c->positionCount(), c->rotationCount(), c->orientationCount(), c->scaleCount(),
                     c->vertexSetCount()});
}

// The frames over which the object or any of its ancestors changes.
std::uint32_t FramesOf(const SceneObject& object)
{
    std::uint32_t frames = TrackLength(object);
    for (std::uint32_t i = 0; i < object.ancestorCount; ++i) frames = std::max(frames, TrackLength(*object.ancestors[i]));
    return frames;
}

// The object's mesh at a frame, in its own axes: its morph frame there, or its vertices.
void MeshAt(const SceneObject& object, std::uint32_t frame, std::vector<Vector3>& points)
{
    points.clear();
    const VertexSet* set = object.hasVertexSets && object.controller ? KeyAt(object.controller->vertexSets(), frame) : nullptr;
    for (std::size_t i = 0; i < object.vertices.size(); ++i)
        points.push_back(set && i < set->size() ? MorphPosition((*set)[i]) : object.vertices[i].position);
}
}  // namespace

void SceneBounds::include(const Vector3& p)
{
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return;
    if (empty) {
        low = high = p;
        empty = false;
        return;
    }
    low = Vector3(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
    high = Vector3(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
}

Vector3 SceneBounds::centre() const { return scale(add(low, high), 0.5f); }

Vector3 SceneBounds::size() const { return subtract(high, low); }

SceneBounds MeasureScene(const Scene& scene)
{
    double work = 0;
    for (const SceneObject* object : scene.objects.each<SceneObject>())
        work += double(object->vertices.size()) * double(FramesOf(*object));
    const auto stride = std::uint32_t(std::max(1.0, std::ceil(work / kMostPlacedVertices)));
    SceneBounds bounds;
    std::vector<Vector3> points;
    for (const SceneObject* object : scene.objects.each<SceneObject>()) {
        const std::uint32_t frames = FramesOf(*object);
        for (std::uint32_t frame = 0; frame < frames; frame += stride) {
            MeshAt(*object, frame, points);
            Place(PoseAt(*object, frame), points);
            for (std::uint32_t i = 0; i < object->ancestorCount; ++i) Place(PoseAt(*object->ancestors[i], frame), points);
            for (const Vector3& p : points) bounds.include(p);
        }
    }
    return bounds;
}

const SceneBounds& WholeBounds(Scene& scene)
{
    if (!scene.boundsMeasured) {
        scene.bounds = MeasureScene(scene);
        scene.boundsMeasured = true;
    }
    return scene.bounds;
}
