#include "VEK_SceneDraw.h"

#include "VEK_MeshDraw.h"
#include "VEK_Scene.h"
#include "VEK_Textures.h"

namespace {
constexpr char kBumpLight[] = "Omni01";

// An emitter is drawn around its object's matrices; the scene's update advances it.
void DrawEmitter(SceneObject& object) { object.emitter.Draw(); }
}  // namespace

void InstallRendererHooks()
{
    InstallRecordGLHooks();
    SetEmitterDrawer(DrawEmitter);
}

void CreateSceneGlowTextures(Scene& scene)
{
    // A light whose glow is off before preparing (a tool's choice) reads no glow images.
    // The images are the same two files for every light: the first light with its glow on
    // decodes and uploads them, the others draw with its textures, so a scene of thousands
    // of lights holds one pair.
    const OmniLight* first = nullptr;
    for (OmniLight* light : scene.omniLights.each<OmniLight>()) {
        if (!light->glowEnabled) continue;
        if (first) {
            ShareGlowTextures(*first, *light);
            continue;
        }
        CreateGlowTextures(*light);
        first = light;
    }
}

void BindObjectMaterials(Scene& scene)
{
    for (SceneObject* object : scene.objects.each<SceneObject>()) {
        for (Material* material : scene.materials.each<Material>()) {
            if (material->index != object->materialRef) continue;
            object->material = material;
            object->multiMaterial = material->hasSubMaterials;
            break;
        }
    }
}

void UploadSceneTextures(Scene& scene)
{
    for (Material* material : scene.materials.each<Material>()) UploadMaterialTexture(*material);
}

void DrawSceneObjects(Scene& scene, const Vector3& eye)
{
    const OmniLight* bumpLight = scene.findOmniLight(kBumpLight);
    for (SceneObject* object : scene.objects.each<SceneObject>()) {
        if (bumpLight && object->material && object->material->bump) UpdateLightVectors(*object, bumpLight->point);
        DrawObject(*object);
        UpdateEyeDistance(*object, eye);
    }
}
