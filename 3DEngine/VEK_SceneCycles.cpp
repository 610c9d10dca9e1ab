// A scene's preparation, its render and update cycles and the small operations the
// engine calls make on it. The order of every step is fixed: see the comments.
#include "VEK_AnimController.h"
#include "VEK_Camera.h"
#include "VEK_Collision.h"
#include "VEK_DefaultLight.h"
#include "VEK_FrameTimer.h"
#include "VEK_Flares.h"
#include "VEK_Font.h"
#include "VEK_Lights.h"
#include "VEK_PreviewCamera.h"
#include "VEK_Scene.h"
#include "VEK_SceneDraw.h"
#include "VEK_Transparency.h"
#include "vekPlatform.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <string>

namespace {

// Counts from the scene file's header, the last update's rate and collision load.
OverlayStats StatisticsOf(const Scene& scene)
{
    OverlayStats stats;
    stats.fpsShown = scene.fpsShown;
    stats.objectCount = scene.loader.objectCount;
    stats.faceTotal = scene.loader.faceTotal;
    stats.cpuPolyLoad = scene.cpuPolyLoad;
    stats.lightCount = scene.loader.lightCount;
    stats.materialCount = scene.loader.materialCount;
    return stats;
}
}  // namespace

void Scene::prepareRecords()
{
    cpuPolyLoad = 0;
    // A tool that chose the camera before preparing keeps it (the glows are sized for it).
    if (!activeCamera) activeCamera = cameras.atAs<Camera>(0);
    for (OmniLight* light : omniLights.each<OmniLight>())
        setGlowSizes(*light, activeCamera ? activeCamera->distance : 0.0f);
    BindObjectMaterials(*this);
}

void Scene::prepare()
{
    prepareRecords();
    // The textures depend on nothing the record steps set.
    CreateSceneGlowTextures(*this);
    UploadSceneTextures(*this);
}

void Scene::render(double pictureAspect)
{
    Camera* drawn = CameraToUse(*this);
    if (!drawn) return;
    Camera& camera = *drawn;
    if (clipCamera != &camera) {
        WidenClippingForCamera(*this, camera);
        clipCamera = &camera;
    }
    // The preview camera is the engine's own: it is framed for, and projected with, the
    // aspect of the picture it is shown in, whatever the scene file's view model.
    if (!(pictureAspect > 0.0)) pictureAspect = PreviewAspect(camera);
    const bool ownAspect = pictureAspect > 0.0 && std::isfinite(pictureAspect);
    glPushMatrix();
    glViewport(GLint(camera.viewport[0]), GLint(camera.viewport[1]), GLsizei(camera.viewport[2]),
               GLsizei(camera.viewport[3]));
    // The picture stays in its rectangle: flares and glows are drawn as squares that may
    // reach past it.
    glScissor(GLint(camera.viewport[0]), GLint(camera.viewport[1]), GLsizei(camera.viewport[2]),
              GLsizei(camera.viewport[3]));
    glEnable(GL_SCISSOR_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    Projection projection = ProjectionFor(camera.fov, trueView(), ownAspect ? float(pictureAspect) : camera.aspect,
                                          camera.viewport[2], camera.viewport[3]);
    // A picture of its own aspect is never stretched: it replaces the plain model's fixed one.
    if (ownAspect) projection.aspect = pictureAspect;
    gluPerspective(projection.fovY, projection.aspect, near, far);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    SetView(camera);
    if (UsesDefaultLight(*this)) SetDefaultLight(camera);
    for (OmniLight* light : omniLights.each<OmniLight>()) setGLLight(*light);
    DrawSceneObjects(*this, camera.eye);   // bump light vectors, the object, its eye distance
    resortTransparent(*this);
    for (OmniLight* light : omniLights.each<OmniLight>()) {
        drawGlow(*light);
        drawFlares(*light, camera.eye, camera.target);
    }
    glPopMatrix();
    glDisable(GL_SCISSOR_TEST);
    if (showFps && font) drawStatistics(*font, StatisticsOf(*this));
}

void Scene::advanceEmitters()
{
    const int steps = emitterSteps.DueAt(EngineCounter(), plat::PerfFrequency(), StepClock::kStepsPerSecond);
    // Step by step across the emitters, so that they draw on the C library's random numbers
    // in the same order however many steps a call brings.
    for (int step = 0; step < steps; ++step)
        for (SceneObject* object : objects.each<SceneObject>())
            if (object->isEmitter && object->enabled) object->emitter.Update();
}

void Scene::stepFrames(long updates)
{
    // Drawing a frame samples every rotation key, which the next step turns by: so it is
    // sampled here before each step too.
    if (updates > 0) controllerSchedule.step(controllers, cameras, std::uint64_t(updates), true);
    animationFrame += std::uint32_t(updates * frameStep);
    if (!activeCamera) return;
    Camera& camera = *activeCamera;
    controllerSchedule.catchUp(camera);
    const bool eyeMoves = camera.hasNodeKeys && camera.nodeController &&
                          (camera.nodeController->hasPosition() || camera.nodeController->hasOrientation());
    const bool targetMoves = camera.hasTargetKeys && camera.targetController && camera.targetController->hasPosition();
    // A still camera is left alone: its update would read the keyboard and the pointer.
    if (eyeMoves || targetMoves || (camera.hasFovKeys && camera.fovController)) UpdateCamera(camera);
    for (OmniLight* light : omniLights.each<OmniLight>()) stepLight(*light, updates, camera.eye, camera.target);
}

bool Scene::trueView() const { return (loader.features & scenefile::feature::kTrueView) && !fixedAspect; }

void Scene::update()
{
    advanceEmitters();
    ReadRecordKey(*this);
    const int due = FrameTimerDueUpdates(updateRate, fpsShown);
    for (int i = 0; i < due; ++i) updateOnce();
}

void Scene::updateOnce()
{
    if (activeCamera)
        for (OmniLight* light : omniLights.each<OmniLight>())
            updateLight(*light, activeCamera->eye, activeCamera->target);
    controllerSchedule.step(controllers, cameras, 1, false);
    animationFrame += std::uint32_t(frameStep);
    cpuPolyLoad = 0;
    if (!activeCamera) return;
    controllerSchedule.catchUp(*activeCamera);
    UpdateCamera(*activeCamera);
    CollideWithScene(*activeCamera, *this);   // only with the camera's wall test on
    SampleRecording(*this);   // the eye and target as they will be drawn
}

void Scene::setActiveCamera(const std::string& cameraName)
{
    if (Camera* camera = findCamera(cameraName)) activeCamera = camera;
}

void Scene::defineViewRect(float x, float y, float width, float height, float viewAspect)
{
    ReframePreviewCamera(*this, *CameraToUse(*this, viewAspect), viewAspect);
    activeCamera->viewport[0] = x;
    activeCamera->viewport[1] = y;
    activeCamera->viewport[2] = width;
    activeCamera->viewport[3] = height;
    activeCamera->aspect = viewAspect;
}

void Scene::enableCameraHit()
{
    if (activeCamera) EnableCameraHit(*activeCamera);
}

void Scene::setFrameSpeed(std::int32_t framesPerUpdate)
{
    frameStep = framesPerUpdate;
    controllerSchedule.setFrameSpeed(controllers, cameras, framesPerUpdate);
}

void Scene::frameHoop(std::int32_t frames)
{
    animationFrame += std::uint32_t(frames);
    controllerSchedule.jump(controllers, cameras, frames);
}

void Scene::enableAnimRegion(const std::string& regionName)
{
    controllerSchedule.selectRegion(controllers, cameras, regionName);
}
