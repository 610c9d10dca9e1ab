/*
 * Builds the records of a loaded scene and links them to their animation controllers and GL hooks.
 * Each constructor derives working values from what the loader passes: a camera's distances from
 * its eye and target, an object's drawn-vertex pointer from its own vertex array, a light's three
 * colours from one. Each attach method sets a controller pointer together with the has-flags, so
 * the two cannot disagree. Materials own their sub-materials and reach GL only through GLHooks,
 * whose members stay null until installed, so records can be built without a GL context.
 */
#include "VEK_SceneRecords.h"

#include <cmath>
#include <utility>

RecordGLHooks& GLHooks()
{
    // A function-local static: one hook set, shared by every record and made on first use, so a
    // Material built during static initialisation still finds it.
    static RecordGLHooks hooks;
    return hooks;
}

// ---- Camera ---------------------------------------------------------------------------

float Camera::ReferenceDistance(const Vector3& p, const Vector3& t)
{
    // The sum of the absolute differences goes under the root, not their squares: eye (3,0,0) and
    // target (0,4,0) give sqrt(3+4+0) ≈ 2.65, not 5.
    return std::sqrt(absolute(p.x - t.x) + absolute(p.y - t.y) + absolute(p.z - t.z));
}

Camera::Camera(const std::string& name, const Vector3& position, const Vector3& targetPoint,
               const RotationKey& rotationKey, float fieldOfView)
    : Thing(name), fov(fieldOfView), eye(position), target(targetPoint), rotation(rotationKey)
{
    type = kThingCamera;
    // Every derived value comes from d. For d = 10: fogEnd 5, nearDistance ≈ 5.56, halfDistance 5,
    // jumpSpeed 86, gravity y ≈ 0.93.
    const float d = ReferenceDistance(position, targetPoint);
    distance = d;
    fogEnd = d / 2;
    nearDistance = d / 1.8f;
    halfDistance = d / 2;
    jumpSpeed = d * 8.6f;
    gravityVector = Vector3(0, d / 10.7f, 0);
    startHeight = position.y;
    // The view copies start equal to the loaded eye and target, so the free camera begins where
    // the file placed it.
    viewEye = eye;
    viewTarget = target;
    viewUp = Vector3(0, 1, 0);
}

void Camera::attachNodeController(AnimController* controller)
{
    nodeController = controller;
    // A null controller detaches and clears the flag, so the flag always matches the pointer.
    hasNodeKeys = controller != nullptr;
}

void Camera::attachTargetController(AnimController* controller)
{
    targetController = controller;
    hasTargetKeys = controller != nullptr;
}

void Camera::attachFovController(AnimController* controller)
{
    fovController = controller;
    hasFovKeys = controller != nullptr;
}

// ---- SceneObject ----------------------------------------------------------------------

SceneObject::SceneObject(std::uint8_t objectId, const std::string& name, const std::string& parent,
                         const Vector3& transform, const RotationKey& rotationKey, std::uint32_t vertexCount_,
                         std::uint32_t faceCount_)
    : SceneObject(objectId, name, parent, transform, rotationKey, MeshVertices(vertexCount_),
                  MeshFaces(faceCount_))
{
}

// The counts are taken from the moved-in vectors. This works only because vertices and faces are
// declared before vertexCount and faceCount, so they are initialised first.
SceneObject::SceneObject(std::uint8_t objectId, const std::string& name, const std::string& parent,
                         const Vector3& transform, const RotationKey& rotationKey, MeshVertices meshVertices,
                         MeshFaces meshFaces)
    : Thing(name),
      parentName(parent),
      hasParent(!parent.empty()),
      id(objectId),
      transformPosition(transform),
      origin(transform),
      position(scale(transform, -2.0f)),
      rotation(rotationKey),
      vertices(std::move(meshVertices)),
      faces(std::move(meshFaces)),
      vertexCount(std::uint32_t(vertices.size())),
      faceCount(std::uint32_t(faces.size()))
{
    type = kThingObject;
    // After the position is scaled by -2, its w is set back to the transform's own w.
    position.w = transform.w;
    // This points into the vector's buffer. Resizing vertices later would leave it pointing at
    // freed memory.
    drawnVertices = vertices.data();
}

void SceneObject::attachController(AnimController* animController)
{
    controller = animController;
    // Each flag is false when the controller is null. The rotation flag is set by either rotation
    // or orientation tracks.
    hasPositionKeys = controller && controller->hasPosition();
    hasRotationKeys = controller && (controller->hasRotation() || controller->hasOrientation());
    hasScaleKeys = controller && controller->hasScale();
    hasVertexSets = controller && controller->hasVertexSets();
}

bool SceneObject::addAncestor(SceneObject* ancestor)
{
    // Ancestors are appended in call order. The 65th and later calls add nothing and return false.
    if (ancestorCount >= kMaxAncestors) return false;
    ancestors[ancestorCount++] = ancestor;
    return true;
}

// ---- Material -------------------------------------------------------------------------

Material::Material(const std::string& name, std::int32_t materialIndex, const ColourSet& loaded, float shininess,
                   float materialOpacity)
    : Thing(name), colours(loaded), baseColours(loaded), opacity(materialOpacity), shiny(shininess), index(materialIndex)
{
    // The capability check runs once per material constructed, and only after the renderer
    // installs the hook.
    if (GLHooks().checkCapabilities) GLHooks().checkCapabilities(*this);
}

void Material::setSubMaterial(std::uint32_t slotNumber, Material* material)
{
    // The material is wrapped before the slot check, so a dropped one (slot 0, or slot 10 and up)
    // is deleted rather than leaked.
    std::unique_ptr<Material> owned(material);
    if (slotNumber == 0 || slotNumber >= kSlots) return;
    subMaterials[slotNumber] = std::move(owned);
}

void Material::setSlots(bool multi, std::uint32_t count)
{
    hasSubMaterials = multi;
    // A single material counts as 1. UploadMaterialTexture's loop from slot 1 to below this count
    // then uploads no sub-material.
    subMaterialCount = multi ? count : 1;
}

Material* Material::slot(std::uint32_t slotNumber)
{
    // Slot 0 is this material, slots 1 to 9 may be null, and any higher slot gives null.
    if (slotNumber == 0) return this;
    return slotNumber < kSlots ? subMaterials[slotNumber].get() : nullptr;
}

void Material::setTextureFile(std::uint32_t slotNumber, const std::string& fileName)
{
    Material* target = slot(slotNumber);
    if (!target) return;
    target->image.fileName = fileName;
    // wantAlpha is taken from cutout before the decode, because LoadTexture uses it to choose PNG
    // over JPEG. cutout must therefore be set before the texture file is named.
    target->image.wantAlpha = target->cutout;
    if (GLHooks().loadTexture) GLHooks().loadTexture(target->image, fileName);
}

// ---- Lights ---------------------------------------------------------------------------

Light::Light(const std::string& name, const float colour[3], float attenuation, const Vector3& lightPoint,
             std::int32_t glLightNumber)
    : Thing(name),
      currentAttenuation(attenuation),
      baseAttenuation(attenuation),
      glLight(glLightNumber),
      point(lightPoint)
{
    // For a colour of 0.8: ambient 0.8, diffuse 0.92, specular 1.0. A colour of 1 gives specular
    // 1.25, above 1.
    for (int i = 0; i < 3; ++i) {
        colours.ambient[i] = colour[i];
        colours.diffuse[i] = colour[i] * 1.15f;
        colours.specular[i] = colour[i] * 1.25f;
    }
    // Alpha is fixed at 1 for all three colours.
    colours.ambient[3] = colours.diffuse[3] = colours.specular[3] = 1.0f;
}

void Light::attachPositionController(AnimController* controller)
{
    positionController = controller;
    hasPositionKeys = controller != nullptr;
}

void Light::attachTargetController(AnimController* controller)
{
    targetController = controller;
    hasTargetKeys = controller != nullptr;
}

// The base Light is given the target as its point, so the light is drawn at its target; position
// keeps where it stands.
TargetLight::TargetLight(const std::string& name, const float colour[3], float attenuation, const Vector3& target,
                         const Vector3& lightPosition, std::int32_t glLightNumber)
    : Light(name, colour, attenuation, target, glLightNumber), position(lightPosition)
{
}
