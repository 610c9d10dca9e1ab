#include "VEK_PreviewCamera.h"

#include "VEK_AnimController.h"
#include "VEK_Scene.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kPreviewFov = 45.0f;      // degrees, vertical
constexpr float kFramedShare = 0.9f;      // of the picture's half-height and half-width
constexpr float kDepthRange = 10000.0f;   // far / near at most
constexpr float kRadians = 3.14159265f / 180.0f;

// The side a model is seen from: its front (+z), or its flank (+x) when the box is deeper
// than it is wide; both from a little above.
Vector3 ViewDirection(const Vector3& size)
{
    return normalize(size.z > size.x ? Vector3(1, 0.55f, 0) : Vector3(0, 0.55f, 1));
}

Vector3 Corner(const SceneBounds& bounds, int corner)
{
    return Vector3((corner & 1) ? bounds.high.x : bounds.low.x, (corner & 2) ? bounds.high.y : bounds.low.y,
                   (corner & 4) ? bounds.high.z : bounds.low.z);
}

float Radius(const SceneBounds& bounds) { return std::max(magnitude(bounds.size()) * 0.5f, 0.01f); }

// How far back from the centre along direction the eye must stand so that every corner of
// the box is inside the framed share of the field of view, and at least a tenth of the
// box's radius in front of the nearest corner.
float FramingDistance(const SceneBounds& bounds, const Vector3& direction, float aspect)
{
    const Vector3 centre = bounds.centre();
    const Vector3 forward = scale(direction, -1.0f);
    const Vector3 right = normalize(cross(forward, Vector3(0, 1, 0)));
    const Vector3 up = cross(right, forward);
    const float tanV = std::tan(kPreviewFov * 0.5f * kRadians) * kFramedShare;
    const float tanH = tanV * aspect;
    const float clearance = Radius(bounds) * 0.1f;
    float back = clearance;
    for (int corner = 0; corner < 8; ++corner) {
        const Vector3 offset = subtract(Corner(bounds, corner), centre);
        const float x = std::abs(dot(offset, right)), y = std::abs(dot(offset, up)), depth = dot(offset, forward);
        back = std::max({back, x / tanH - depth, y / tanV - depth, clearance - depth});
    }
    return back;
}

float UsableAspect(float aspect) { return aspect > 0.0f && std::isfinite(aspect) ? aspect : 1.33333f; }

// Puts the camera where the framing says, with the field of view the scene's view model
// reads: vertical, or horizontal for a picture of this aspect in a scene with the true view.
void Aim(Scene& scene, Camera& camera, float aspect)
{
    SceneBounds bounds = WholeBounds(scene);
    if (bounds.empty) bounds.include(Vector3(0, 0, 0));
    const CameraFraming framing = FrameBounds(bounds, aspect);
    camera.eye = framing.eye;
    camera.target = framing.target;
    camera.eye.w = camera.target.w = 1.0f;
    camera.viewEye = camera.eye;
    camera.viewTarget = camera.target;
    camera.fov = scene.trueView() ? 2.0f * std::atan(std::tan(framing.fovY * 0.5f * kRadians) * aspect) / kRadians
                                  : framing.fovY;
    camera.previewAspect = aspect;
    // Walking speed in proportion to the model, so a small one is not left behind at once.
    camera.moveSpeed = camera.strafeSpeed = Radius(bounds) / 40.0f;
    FitClipping(scene, bounds, camera.eye);
}
}  // namespace

CameraFraming FrameBounds(const SceneBounds& bounds, float aspect)
{
    const Vector3 direction = ViewDirection(bounds.size());
    CameraFraming framing;
    framing.target = bounds.centre();
    framing.eye = add(framing.target, scale(direction, FramingDistance(bounds, direction, UsableAspect(aspect))));
    framing.fovY = kPreviewFov;
    return framing;
}

ClipRange ClipRangeFor(const SceneBounds& bounds, const Vector3& eye)
{
    float farthest = 0;
    for (int corner = 0; corner < 8; ++corner) farthest = std::max(farthest, distance(eye, Corner(bounds, corner)));
    const Vector3 nearestPoint(std::clamp(eye.x, bounds.low.x, bounds.high.x), std::clamp(eye.y, bounds.low.y, bounds.high.y),
                               std::clamp(eye.z, bounds.low.z, bounds.high.z));
    ClipRange range;
    range.farDistance = std::max(farthest * 1.5f, 0.01f);
    range.nearDistance = std::max(distance(eye, nearestPoint) * 0.5f, range.farDistance / kDepthRange);
    return range;
}

void FitClipping(Scene& scene, const SceneBounds& bounds, const Vector3& eye)
{
    if (scene.clipFromScript || bounds.empty) return;
    const ClipRange range = ClipRangeFor(bounds, eye);
    scene.near = range.nearDistance;
    scene.far = range.farDistance;
}

void WidenClippingForCamera(Scene& scene, const Camera& camera)
{
    if (scene.clipFromScript || PreviewAspect(camera) > 0.0f) return;
    const SceneBounds& bounds = WholeBounds(scene);
    if (bounds.empty) return;
    ClipRange path = ClipRangeFor(bounds, camera.eye);
    if (camera.hasNodeKeys && camera.nodeController)
        for (const Vector3& eye : camera.nodeController->positionKeys()) {
            const ClipRange range = ClipRangeFor(bounds, eye);
            path.nearDistance = std::min(path.nearDistance, range.nearDistance);
            path.farDistance = std::max(path.farDistance, range.farDistance);
        }
    if (path.farDistance <= scene.far) return;
    scene.far = path.farDistance;
    scene.near = std::max(path.nearDistance, path.farDistance / kDepthRange);
}

Camera* AddPreviewCamera(Scene& scene, float aspect)
{
    auto* camera = new Camera(kPreviewCameraName, Vector3(0, 0, 1), Vector3(0, 0, 0), RotationKey{}, kPreviewFov);
    Aim(scene, *camera, UsableAspect(aspect));
    scene.cameras.insert(camera);
    return camera;
}

void ReframePreviewCamera(Scene& scene, Camera& camera, float aspect)
{
    aspect = UsableAspect(aspect);
    if (camera.previewAspect <= 0.0f || camera.previewAspect == aspect) return;
    Aim(scene, camera, aspect);
}

float PreviewAspect(const Camera& camera) { return camera.previewAspect; }
