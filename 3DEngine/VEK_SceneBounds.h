// The box a scene's objects take up over their whole animation, in scene coordinates
// (y up): what a camera must see to keep every object in the picture while it plays.
#pragma once

#include "VEK_Math.h"

class Scene;

struct SceneBounds {
    Vector3 low, high;
    bool empty = true;

    void include(const Vector3& p);
    Vector3 centre() const;
    Vector3 size() const;
};

// Every object's vertices as drawn at every frame of the animation: each object placed by
// its own and its ancestors' position, orientation and scale keys at that frame, its morph
// frame in place of its mesh where it has one. Frames beyond a track's last key wrap as the
// controllers do. A turn kept as an axis and an accumulated angle (files without
// orientation keys) can point anywhere, so such an object counts with the cube around its
// centre of rotation that holds it whichever way it turns. Very long animations of very
// large meshes are sampled at evenly spaced frames, so the measure costs about as much as
// 20 million vertices.
SceneBounds MeasureScene(const Scene& scene);

// MeasureScene, measured once per scene and kept: the geometry and the keys do not change.
const SceneBounds& WholeBounds(Scene& scene);
