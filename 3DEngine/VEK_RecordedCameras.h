// A scene element's <camerafile file="…"/>: the cameras of that camera file (the camera
// recorder's output, a scene file of cameras only) are added to the scene.
#pragma once

#include <string>

class Scene;

// Adds every camera of the camera file at path to the scene, with the controllers of its
// keys, and makes path the file the scene's recordings go to. The cameras replay eyes
// that were already kept out of the walls, so their wall test starts off, and they stay
// on their last key once the flight is over instead of starting it again. A file that is
// missing, damaged or that the show may not read is one message: the scene goes on
// without its cameras, and nothing of a damaged file is added.
void AddCameraFile(Scene& scene, const std::string& path);
