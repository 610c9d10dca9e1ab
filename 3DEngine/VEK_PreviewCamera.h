// The engine's one framing of a scene, and the preview camera built on it for scenes that
// have no camera of their own (most single models). The player and vekview both use it,
// so a model looks the same in a show's band and in a vekview picture of the band's size.
#pragma once

#include "VEK_Math.h"
#include "VEK_SceneBounds.h"

class Scene;
class Camera;

inline constexpr char kPreviewCameraName[] = "preview camera";

// Where a camera stands to see a box whole.
struct CameraFraming {
    Vector3 eye, target;
    float fovY = 45.0f;   // vertical, degrees
};

// Clipping distances for a view from one point.
struct ClipRange {
    float nearDistance = 2.75f, farDistance = 67535.0f;
};

// Looks at the box's centre from the front (+z; from +x when the box is deeper than wide,
// so a long model is seen along its length) and a little above, just far enough back that
// every corner of the box lies inside a picture of this aspect (width / height) with a
// margin of a tenth of the picture's half-height and half-width on each side.
CameraFraming FrameBounds(const SceneBounds& bounds, float aspect);

// Distances that keep the whole box between the clipping planes seen from eye in any
// direction (so also while the camera turns or walks a little): far half as far again as
// the box's farthest corner, near half way to its nearest point. Near is never closer than
// a ten-thousandth of far, so the depth buffer still tells the box's surfaces apart, even
// with the eye inside the box.
ClipRange ClipRangeFor(const SceneBounds& bounds, const Vector3& eye);

// The scene's clipping distances fitted to the box seen from eye (ClipRangeFor), unless the
// scene's script gave them: what the script says stays.
void FitClipping(Scene& scene, const SceneBounds& bounds, const Vector3& eye);

// For a scene's own camera, the scene's clipping distances widened when they do not hold
// the scene: when the box seen from any point of the camera's path (its eye, its position
// keys) reaches beyond the far plane, near and far become the fitted ones over that path, so
// a model far from its camera is drawn. Scenes the planes already hold keep them (stored
// shows draw as they did), and so does a scene whose script gave them.
void WidenClippingForCamera(Scene& scene, const Camera& camera);

// Adds the preview camera to the scene's cameras and returns it: FrameBounds for the scene's
// bounds over its whole animation (WholeBounds) in a picture of this aspect, and the
// clipping distances fitted to them (FitClipping). Its projection follows that aspect
// whatever the scene file's view model (see PreviewAspect).
Camera* AddPreviewCamera(Scene& scene, float aspect);

// Frames the preview camera again when the picture it is shown in changes aspect (the
// show's band after a scene was drawn once without one, a resized vekview window). Other
// cameras, and a preview camera already framed for that aspect, are left as they are.
void ReframePreviewCamera(Scene& scene, Camera& camera, float aspect);

// The aspect the preview camera was framed for; 0 for every other camera.
float PreviewAspect(const Camera& camera);
