// Scene: one loaded scene file and every record in it, owned through its lists.
#pragma once

#include "VEK_CameraRecorder.h"
#include "VEK_ControllerSchedule.h"
#include "VEK_SceneBounds.h"
#include "VEK_SceneLoader.h"
#include "VEK_SceneRecords.h"
#include "VEK_StepClock.h"
#include "VEK_Thing.h"

#include <cstdint>
#include <memory>
#include <string>

class Font;   // the framework's bitmap font; scenes only refer to it

class Scene : public Thing {
public:
    // Opens the scene file and reads its header; loader.failed tells whether it did.
    Scene(const std::string& path, const std::string& name, Font* font = nullptr);

    // Reads the objects, materials, cameras and lights in file order and releases the file.
    // False when the file did not open or was damaged: the scene is then to be discarded.
    bool readRecords();

    Camera* findCamera(const std::string& name) const { return cameras.findAs<Camera>(name); }
    OmniLight* findOmniLight(const std::string& name) const { return omniLights.findAs<OmniLight>(name); }
    AnimController* findController(const std::string& name) const { return controllers.findAs<AnimController>(name); }
    SceneObject* findObject(const std::string& name) const { return objects.findAs<SceneObject>(name); }
    Material* findMaterial(const std::string& name) const { return materials.findAs<Material>(name); }

    // Preparation after reading (VEK_SceneCycles.cpp): the first camera becomes active
    // (unless one was made active before), lights get their glow sizes and, when their glow
    // is on, glow textures, objects their materials, materials their textures.
    void prepare();
    // The part of the preparation that needs no GL context (everything but the textures),
    // for tools that inspect a scene as the engine sets it up.
    void prepareRecords();
    // One frame: view, lights (the default light when the scene has no omni light,
    // VEK_DefaultLight.h), every object, transparency re-sort, glows and flares, overlay.
    // The projection is the one the file asks for (see trueView); given the aspect of the
    // picture drawn (width / height), it follows that aspect whatever the file, as a preview
    // of any scene file does so as not to stretch it. The engine's preview camera always
    // follows the aspect it is framed for (the last view rectangle's). The first frame a
    // camera draws widens the clipping planes if they do not hold the scene from it
    // (WidenClippingForCamera).
    void render(double pictureAspect = 0.0);
    // Every call: the emitters' steps that fell due; then every update the frame timer
    // finds due (lights, animation, camera, collision), so a slow frame still shows the
    // scene at its time.
    void update();
    // Moves the animation on by that many updates at once, as that many drawn and updated
    // frames would, without the frame timer or input: every controller steps (each rotation
    // key sampled first, as drawing samples it); then the active camera follows its
    // controllers (a still one is left as it is) and the lights take their places for it,
    // their glows grown (or shrunk) by that many steps.
    void stepFrames(long updates);
    // Moves the emitters of the enabled objects by the particle steps due (60 a second of
    // show time, a second at most at once).
    void advanceEmitters();

    void setActiveCamera(const std::string& name);
    // The active camera's viewport and view aspect; a scene without a camera gets the
    // preview camera framed for that aspect (framed again when the aspect changes).
    void defineViewRect(float x, float y, float width, float height, float viewAspect);
    // Whether the projection follows the view's aspect and takes the field of view as
    // horizontal (see ProjectionFor).
    bool trueView() const;
    void enableCameraHit();
    void setFrameSpeed(std::int32_t framesPerUpdate);
    void frameHoop(std::int32_t frames);
    void enableAnimRegion(const std::string& name);

    SceneLoader loader;
    bool showFps = true;
    bool fixedAspect = false;        // the plain projection even for a file with the true view
    float far = 67535.0f;            // clipping distances
    float near = 2.75f;
    bool clipFromScript = false;     // the script gave near or far: no framing changes them
    SceneBounds bounds;              // every object over the whole animation (WholeBounds)
    bool boundsMeasured = false;
    const Camera* clipCamera = nullptr;   // the camera the clipping was last widened for
    ThingList objects;               // SceneObject
    ThingList cameras;               // Camera
    ThingList targetLights;          // TargetLight
    ThingList omniLights;            // OmniLight
    ThingList materials;             // Material, top level only
    ThingList controllers;           // AnimController, each once
    // Which controllers step at each update and which wait for their camera to be active;
    // catchUp(camera) brings a camera's controllers up to date before they are read.
    ControllerSchedule controllerSchedule;
    Camera* activeCamera = nullptr;
    float fpsShown = 0;              // updates counted in the last second
    std::uint32_t cpuPolyLoad = 0;   // faces the camera collision tested in the last update
    std::uint32_t firstTransparent = 0;   // list position of the first transparent object
    std::string filePath;
    Font* font;
    float updateRate = 35.0f;        // updates per second
    StepClock emitterSteps;          // particle steps, shared by the scene's emitters
    // The frame a controller of this scene without a region would be at if it never
    // wrapped: the frame speeds of every update and the frame hoops, added up since load.
    std::uint32_t animationFrame = 0;
    std::int32_t frameStep = 1;      // the frame speed the controllers have now
    CameraRecording recording;       // the camera recorder (F8)
    std::string cameraFile;          // the script's <camerafile>; empty: none named
    std::string scriptPath;          // the project script that loaded the scene

private:
    void updateOnce();   // one update: lights, animation, camera, collision
};

// Constructs a scene and reads it; null when the file did not open or was damaged.
std::unique_ptr<Scene> LoadSceneFile(const std::string& path, const std::string& name, Font* font = nullptr);
