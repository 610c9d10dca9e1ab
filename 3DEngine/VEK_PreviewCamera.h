// The preview camera: a camera that frames a whole model, for scenes that have none (most
// single models). The player and vekview both use it.
#pragma once

#include "VEK_Math.h"

class Scene;
class Camera;

inline constexpr char kPreviewCameraName[] = "preview camera";

struct SceneBounds {
    Vector3 low, high;
    bool empty = true;
};

// The box around every object's vertices as loaded (y up).
SceneBounds MeasureScene(const Scene& scene);

// Adds the preview camera to the scene's cameras and returns it: it looks at the box's
// centre from the front (+z; from +x when the box is deeper than wide) and above, just far
// enough back that every corner of the box is in a picture of this aspect (width /
// height); the scene's near and far distances are narrowed to the box so a small model
// is not clipped.
Camera* AddPreviewCamera(Scene& scene, float aspect);
