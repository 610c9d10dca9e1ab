// Naming a camera file in the project script: one <camerafile file="…"/> line added to a
// scene element as text, so that every other byte of the script (comments, attribute
// order, layout) stays as it was.
#pragma once

#include <string>

namespace scriptcamerafile {

// The script text with <camerafile file="cameraFile"/> as the first child of the first
// engine3D scene element named sceneName, on a line of its own indented one step deeper
// than the scene element (a self-closing scene element is opened and closed around it).
// False with the reason when the text does not parse or has no such scene element.
bool InsertCameraFile(const std::string& script, const std::string& sceneName, const std::string& cameraFile,
                      std::string& edited, std::string& error);

// InsertCameraFile on the script file at scriptPath, written back with the previous
// script kept as scriptPath~ (see outputfile::ReplaceKeepingBackup). False with the
// reason, the script left as it was, when it cannot.
bool AddCameraFileToScript(const std::string& scriptPath, const std::string& sceneName, const std::string& cameraFile,
                           std::string& error);

}  // namespace scriptcamerafile
