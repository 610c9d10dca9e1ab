// The exported calls: a thin facade over the one FrameWork and its current scene.
#include "VEK_Camera.h"
#include "VEK_CameraRecorder.h"
#include "VEK_Collision.h"
#include "VEK_FrameTimer.h"
#include "VEK_GLDefaults.h"
#include "VEK_Lights.h"
#include "VEK_Scene.h"
#include "VEK_SceneValues.h"
#include "vekEngineFW.h"
#include "vekFrameWork.h"

#include <GL/gl.h>

namespace {
FrameWork* theFrameWork = nullptr;

// The current scene of the framework; null before vekInitFrameWork, after vekKill, or when the
// framework has no current scene.
Scene* CurrentScene() { return theFrameWork ? theFrameWork->current : nullptr; }
// Looks the name up among all loaded scenes, not just the current one; a null name or no framework
// gives null.
Scene* NamedScene(const char* name) { return theFrameWork && name ? theFrameWork->findScene(name) : nullptr; }
// Turns a null C string into an empty std::string, so callees need not check for null.
std::string Text(const char* name) { return name ? name : ""; }

// Every omni light of every loaded scene, in the engine's order.
template <typename Visit>
int ForEachLight(Visit visit)
{
    // The index runs on across scenes: with two lights in the first scene, the second scene's
    // first light gets index 2. The return value is the total count, or 0 without a framework.
    int lights = 0;
    if (!theFrameWork) return 0;
    for (Scene* scene : theFrameWork->scenes.each<Scene>())
        for (OmniLight* light : scene->omniLights.each<OmniLight>()) visit(*light, lights++);
    return lights;
}

// Both names are looked up; a null or unknown scene or camera name gives null.
Camera* NamedCamera(const char* scene, const char* camera)
{
    Scene* found = NamedScene(scene);
    return found && camera ? found->findCamera(camera) : nullptr;
}
}  // namespace

// C++ accessor for the rest of the engine; the extern "C" calls below all go through the same
// pointer.
FrameWork* TheFrameWork() { return theFrameWork; }

extern "C" {

void* vekInitFrameWork(void)
{
    theFrameWork = new FrameWork();
    return theFrameWork;
}

void vekParseXMLScript(const char* path)
{
    if (theFrameWork) theFrameWork->parseScript(path);
}

void vekPreCacheAll(void)
{
    if (theFrameWork) theFrameWork->PreCacheAll();
}

bool vekLoadScene(void)
{
    ApplyDefaultGLState();
    glEnable(0x81FA);   // GL_SEPARATE_SPECULAR_COLOR_EXT
    return true;
}

void vekSetCameraFileNamer(VekCameraFileNamer namer, void* user) { SetCameraFileNamer(namer, user); }

const char* vekCameraRecording(void)
{
    // Gives the recording's name only while a camera is being recorded. The pointer points into
    // scene->recording.name, so it stays valid until the recording is saved.
    const Scene* scene = CurrentScene();
    return scene && scene->recording.camera ? scene->recording.name.c_str() : nullptr;
}

void vekReadCameraSwitch(void)
{
    Scene* scene = CurrentScene();
    // Only a camera that reads the keyboard (no node keys) takes the F11 switch. This lets a press
    // count while no update runs.
    if (scene && scene->activeCamera && ReadsKeyboard(*scene->activeCamera)) ReadInputSwitch(*scene->activeCamera);
}

// Turns a span in the past into an absolute engine tick: with the tick at 10000 and
// millisecondsAgo 250, updates are held after tick 9750.
void vekHoldUpdates(unsigned int millisecondsAgo) { HoldUpdatesAfter(EngineTickMilliseconds() - millisecondsAgo); }

void vekReleaseUpdates(void) { ReleaseUpdates(); }

void vekKill(void)
{
    // Nulling the pointer makes every later call a no-op until vekInitFrameWork runs again.
    delete theFrameWork;
    theFrameWork = nullptr;
}

void vekEnableScene(const char* scene)
{
    if (theFrameWork && scene) theFrameWork->EnableScene(scene);
}

void vekSetActiveCamera(const char* camera)
{
    if (Scene* scene = CurrentScene(); scene && camera) scene->setActiveCamera(camera);
}

void vekDefineViewRect(float x, float y, float width, float height, float aspect)
{
    if (Scene* scene = CurrentScene()) scene->defineViewRect(x, y, width, height, aspect);
}

void vekRender(void)
{
    if (theFrameWork) theFrameWork->Render();
}

void vekUpdate(void)
{
    if (theFrameWork) theFrameWork->Update();
}

void vekEnableAnimRegion(const char* region)
{
    if (Scene* scene = CurrentScene()) scene->enableAnimRegion(Text(region));
}

// The name argument is not read: the speed always applies to the current scene.
void vekSetFrameSpeed(const char*, int framesPerUpdate)
{
    if (Scene* scene = CurrentScene()) scene->setFrameSpeed(framesPerUpdate);
}

void vekSetFrameHoop(const char*, int frames)
{
    // As with vekSetFrameSpeed, only the current scene is affected, whatever name is passed.
    if (Scene* scene = CurrentScene()) scene->frameHoop(frames);
}

void vekEnableCameraHit(void)
{
    if (Scene* scene = CurrentScene()) scene->enableCameraHit();
}

bool vekCameraCollided(const char* object, float distance)
{
    Scene* scene = CurrentScene();
    // False when there is no current scene, the name is null or no such object exists; otherwise
    // FaceHit decides with the given distance.
    SceneObject* found = scene && object ? scene->findObject(object) : nullptr;
    return found && FaceHit(*found, distance);
}

float vekGetObjectDistance(const char* object)
{
    Scene* scene = CurrentScene();
    SceneObject* found = scene && object ? scene->findObject(object) : nullptr;
    // Averages the hit value over every face of the object: hits 1, 0 and 2 give 1. With no object
    // or no faces it returns 0 before any division takes place.
    if (!found || found->faces.empty()) return 0.0f;
    float sum = 0.0f;
    for (const MeshFace& face : found->faces) sum += face.hit;
    return sum / float(found->faces.size());
}

void vekSetCameraSphere(const char* scene, const char* camera, float radius)
{
    if (Camera* found = NamedCamera(scene, camera)) found->distance = radius;
}

void vekWalltest(const char* scene, const char* camera, int flag)
{
    // Only the low byte of flag counts: 0x100 turns wall testing off and 0x101 turns it on.
    if (Camera* found = NamedCamera(scene, camera)) found->wallTest = (flag & 0xFF) != 0;
}

// Sets the same wallTest field as vekWalltest, under the same rules.
void vekEnableThing(const char* scene, const char* camera, int flag) { vekWalltest(scene, camera, flag); }

void vekGravity(const char* scene, const char* camera, int flag)
{
    if (Camera* found = NamedCamera(scene, camera)) found->gravity = (flag & 0xFF) != 0;
}

int vekGetThingType(const char* name)
{
    if (!theFrameWork || !name) return VEK_THING_NONE;
    // The checks run in a fixed order. A scene name wins; then, within the current scene, cameras,
    // omni lights and controllers; last, objects that are emitters. An object that is not an
    // emitter gives VEK_THING_NONE.
    if (theFrameWork->findScene(name)) return VEK_THING_SCENE;
    Scene* scene = CurrentScene();
    if (!scene) return VEK_THING_NONE;
    if (scene->findCamera(name)) return VEK_THING_CAMERA;
    if (scene->findOmniLight(name)) return VEK_THING_OMNI_LIGHT;
    if (scene->findController(name)) return VEK_THING_CONTROLLER;
    if (SceneObject* object = scene->findObject(name); object && object->isEmitter) return VEK_THING_EMITTER;
    return VEK_THING_NONE;
}

void vekEnableEmitter(const char* object, int flag)
{
    Scene* scene = CurrentScene();
    if (SceneObject* found = scene && object ? scene->findObject(object) : nullptr)
        found->emitter.SetRunning((flag & 0xFF) != 0);
}

void vekSetMaterialAttr(const char* material, int flag, int)
{
    Scene* scene = CurrentScene();
    if (Material* found = scene && material ? scene->findMaterial(material) : nullptr)
        found->wire = (flag & 0xFF) != 0;
}

void vekSetLightProps(const char* scene, const char* light, float glowSize, float* ambient, float* diffuse,
                      float* specular, float attenuation)
{
    Scene* found = NamedScene(scene);
    if (!found || !light) return;
    setLightProps(*found, light, glowSize, ambient, diffuse, specular, attenuation);   // null colours stay
}

int vekSaveLightProbes(float* values, int capacity)
{
    // A first pass only counts. The size in floats (lights × kProbeNumbers) is returned whether or
    // not anything was written, so a caller can ask with a null buffer first. With 3 lights, a
    // capacity below 3 × kProbeNumbers writes nothing.
    const int needed = ForEachLight([](OmniLight&, int) {}) * kProbeNumbers;
    if (values && capacity >= needed)
        ForEachLight([values](OmniLight& light, int index) { saveLightProbe(light, values + index * kProbeNumbers); });
    return needed;
}

int vekLoadLightProbes(const float* values, int count)
{
    // The count must match the current layout exactly. A buffer saved with a different number of
    // lights is refused whole with 0, and no light changes.
    if (!values || count != vekSaveLightProbes(nullptr, 0)) return 0;
    ForEachLight([values](OmniLight& light, int index) { loadLightProbe(light, values + index * kProbeNumbers); });
    return 1;
}

void vekRestLightProbes(void)
{
    // Unlike saving and loading, resting covers only the current scene's lights.
    if (Scene* scene = CurrentScene())
        for (OmniLight* light : scene->omniLights.each<OmniLight>()) restLightProbe(*light);
}

bool vekSetValue(const char* scene, const char* thing, int value, float number)
{
    Scene* found = NamedScene(scene);
    return found && thing && SetSceneValue(*found, thing, value, number);
}

}  // extern "C"
