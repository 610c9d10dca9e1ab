/* vekEngineFW: the 3D engine's whole public interface.
 *
 * One process-wide framework owns every loaded scene. vekInitFrameWork creates it and
 * vekKill destroys it; no other call may come before the first or after the second.
 * Most calls act on the current scene (the one last loaded, enabled or pre-cached) and
 * do nothing when there is none. Names are zero-terminated 8-bit strings, read during
 * the call and compared exactly (case-sensitive). Flags count by their low byte.
 */
#ifndef VEK_ENGINE_FW_H
#define VEK_ENGINE_FW_H

#ifndef __cplusplus
#include <stdbool.h>
#endif

#if defined(VEK_ENGINE_BUILD)
#define VEK_API __attribute__((visibility("default")))
#else
#define VEK_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- life cycle ---------------------------------------------------------------------- */
VEK_API void* vekInitFrameWork(void);                     /* create the framework; returns it */
VEK_API void vekParseXMLScript(const char* path);         /* read engine3D, import and load scenes */
VEK_API void vekPreCacheAll(void);                        /* render every scene once; first becomes current */
VEK_API bool vekLoadScene(void);                          /* apply the default GL state; loads nothing */
VEK_API void vekKill(void);                               /* destroy the framework and every scene */

/* ---- per frame ------------------------------------------------------------------------- */
VEK_API void vekEnableScene(const char* scene);           /* make a scene current (unknown: keep) */
VEK_API void vekSetActiveCamera(const char* camera);      /* current scene's camera (unknown: keep) */
VEK_API void vekDefineViewRect(float x, float y, float width, float height, float aspect); /* viewport of the next render */
VEK_API void vekRender(void);                             /* draw the current scene */
VEK_API void vekUpdate(void);                             /* advance the current scene at its update rate */

/* ---- animation ------------------------------------------------------------------------- */
VEK_API void vekEnableAnimRegion(const char* region);     /* every controller selects this region */
VEK_API void vekSetFrameSpeed(const char* scene, int framesPerUpdate); /* current scene; name unused */
VEK_API void vekSetFrameHoop(const char* scene, int frames);           /* current scene jumps frames; name unused */

/* ---- cameras and collision -------------------------------------------------------------- */
VEK_API void vekEnableCameraHit(void);                    /* start the active camera's sweep */
VEK_API bool vekCameraCollided(const char* object, float distance); /* a face of object within distance */
VEK_API float vekGetObjectDistance(const char* object);   /* mean hit value of the object's faces */
VEK_API void vekSetCameraSphere(const char* scene, const char* camera, float radius); /* collision distance */
VEK_API void vekWalltest(const char* scene, const char* camera, int flag);     /* wall-test switch */
VEK_API void vekEnableThing(const char* scene, const char* camera, int flag);  /* same as vekWalltest */
VEK_API void vekGravity(const char* scene, const char* camera, int flag);      /* gravity switch (stored only) */
/* The name the current scene's camera recording (F8) will be saved under, while one runs;
   null otherwise. The text lives until the recording stops. */
VEK_API const char* vekCameraRecording(void);
/* The current scene's free camera reads F11 (its keys and pointer off and on) outside its
   updates: the player calls it while the show is paused, when no update runs. */
VEK_API void vekReadCameraSwitch(void);
/* Until vekReleaseUpdates, vekUpdate runs only the updates that fell due by the millisecond
   millisecondsAgo before the engine's clock now; the later ones run at the first vekUpdate
   after the release. A player that fires an event after the frame's updates (a scene
   enabled, a camera or a region selected) holds back the updates due after the event's
   time, so that they go to what the event starts whatever the frame rate. */
VEK_API void vekHoldUpdates(unsigned int millisecondsAgo);
VEK_API void vekReleaseUpdates(void);
/* While set, a recording saved into a camera file the script does not name yet has the
   namer add <camerafile file="cameraFile"/> to the scene element of sceneName (the show
   editor holds the script, so the line is one of its edits) instead of the engine writing
   the script itself. It returns false with the reason in error (at most errorSize bytes,
   zero-terminated). Null: the engine writes the script. */
typedef bool (*VekCameraFileNamer)(const char* sceneName, const char* cameraFile, char* error, int errorSize,
                                   void* user);
VEK_API void vekSetCameraFileNamer(VekCameraFileNamer namer, void* user);

/* ---- objects, materials, lights ---------------------------------------------------------- */
/* What vekGetThingType answers for a name. */
enum VekThingType {
    VEK_THING_NONE = 0,
    VEK_THING_SCENE = 1,
    VEK_THING_CAMERA = 2,
    VEK_THING_EMITTER = 4,
    VEK_THING_CONTROLLER = 5,
    VEK_THING_OMNI_LIGHT = 6
};
VEK_API int vekGetThingType(const char* name);            /* a VekThingType */
VEK_API void vekEnableEmitter(const char* object, int flag); /* particle emitter running switch */
VEK_API void vekSetMaterialAttr(const char* material, int flag, int unused); /* top-level material's wire switch */
VEK_API void vekSetLightProps(const char* scene, const char* light, float glowSize, float* ambient,
                              float* diffuse, float* specular, float attenuation); /* omni light colours (RGBA) */
/* What every omni light of every scene learnt from the frames drawn so far (whether it was
   last found hidden or off the screen) and what that moved since (its glow size, its
   blocklight attenuation), four numbers a light. vekSaveLightProbes writes them when
   capacity is enough and returns how many numbers they take; vekLoadLightProbes puts them
   back, only when count is what the loaded scenes take (returns 1; 0 and no change else).
   A player that runs show time without drawing it puts back what a drawn run left. */
VEK_API int vekSaveLightProbes(float* values, int capacity);
VEK_API int vekLoadLightProbes(const float* values, int count);
/* Every omni light of the current scene as after being seen for a while (neither hidden nor
   off the screen, its glow at its largest, its blocklight attenuation at the base value):
   for a player about to draw a scene it ran without drawing, whose last probes are of
   another time. */
VEK_API void vekRestLightProbes(void);

/* ---- values that move while the show plays ---------------------------------------------- */
/* What vekSetValue sets on a named camera, light or material of a scene. Colours run 0 .. 1. */
enum VekValue {
    VEK_VALUE_CAMERA_FOV = 0,      /* camera: field of view in degrees (fov keys of its own win) */
    VEK_VALUE_FOG_START = 1,       /* camera: where linear fog starts */
    VEK_VALUE_FOG_END = 2,         /* camera: where linear fog is whole */
    VEK_VALUE_FOG_DENSITY = 3,     /* camera: density of exp and exp2 fog */
    VEK_VALUE_FOG_RED = 4,         /* camera: fog colour */
    VEK_VALUE_FOG_GREEN = 5,
    VEK_VALUE_FOG_BLUE = 6,
    VEK_VALUE_LIGHT_RED = 7,       /* omni light: the colour it lights with */
    VEK_VALUE_LIGHT_GREEN = 8,
    VEK_VALUE_LIGHT_BLUE = 9,
    VEK_VALUE_MATERIAL_RED = 10,   /* material: diffuse colour */
    VEK_VALUE_MATERIAL_GREEN = 11,
    VEK_VALUE_MATERIAL_BLUE = 12,
    VEK_VALUE_MATERIAL_ALPHA = 13, /* material: opacity */
    VEK_VALUE_CAMERA_EYE_X = 14,   /* camera: where it is, in the engine's axes (y up) */
    VEK_VALUE_CAMERA_EYE_Y = 15,
    VEK_VALUE_CAMERA_EYE_Z = 16,
    VEK_VALUE_CAMERA_TARGET_X = 17, /* camera: the point it looks at */
    VEK_VALUE_CAMERA_TARGET_Y = 18,
    VEK_VALUE_CAMERA_TARGET_Z = 19,
    VEK_VALUE_EMITTER_GX = 20,      /* particle emitter object: its random acceleration range per axis */
    VEK_VALUE_EMITTER_GY = 21,
    VEK_VALUE_EMITTER_GZ = 22,
    VEK_VALUE_FRAME_SPEED = 23      /* the scene (thing: the scene's name): animation frames per update,
                                       rounded, 0 .. 1000 */
};
/* Sets one value of the scene's camera, light, material or emitter named thing, or of the scene
   itself; false when the scene has no such thing, or value is none of VekValue. A number that
   is not finite is refused. A camera's eye and target hold until its animation or the free
   camera's keys move them. A frame speed is applied only when it differs from the scene's. */
VEK_API bool vekSetValue(const char* scene, const char* thing, int value, float number);

#ifdef __cplusplus
}
#endif

#endif /* VEK_ENGINE_FW_H */
