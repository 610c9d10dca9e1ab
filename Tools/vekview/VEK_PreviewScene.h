// What vekview adds to a scene so that any converted model can be looked at: a camera
// framing the model when the file has none. (A scene without an omni light is lit by the
// engine's default light, in vekview as in the show.)
#pragma once

#include <string>

class Scene;
class Camera;

// Picks the camera to look through: the named one, else the scene's first. A scene without
// cameras gets the preview camera for a picture of this aspect (width / height). Null (and
// the reason in error) when the named camera does not exist.
Camera* ChooseCamera(Scene& scene, const std::string& name, float aspect, std::string& error);
