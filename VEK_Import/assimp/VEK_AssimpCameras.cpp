// Cameras and lights of the source scene. A scene without a camera is written without one
// (the engine shows it through its preview camera); lights become omni lights (point),
// target lights (spot) or far omni lights (directional, which the engine does not have),
// and a scene without lights gets one.
#include "VEK_AssimpSupport.h"

#include <algorithm>
#include <cmath>

namespace aseimport {
namespace {
using scenefile::Vec3;

constexpr float kDefaultAspect = 4.0f / 3.0f;

Vec3 Along(const Vec3& from, const Vec3& direction, float distance)
{
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    if (!(length > 1e-12f)) return {from.x, from.y + distance, from.z};
    const float k = distance / length;
    return {from.x + direction.x * k, from.y + direction.y * k, from.z + direction.z * k};
}

float Distance(const Vec3& a, const Vec3& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// The engine's field of view is vertical. Assimp's readers (glTF, FBX, Collada, 3DS) give
// the whole horizontal angle, whatever its documentation says of half of it.
float VerticalFov(const aiCamera& camera)
{
    const float aspect = camera.mAspect > 0 ? camera.mAspect : kDefaultAspect;
    const float horizontal = std::clamp(camera.mHorizontalFOV, 0.01f, 3.1f);
    return 2 * std::atan(std::tan(horizontal / 2) / aspect);
}

// Where the camera stands in its node. Assimp's glTF reader copies the node's own
// translation into the camera's position, which the node's transform would then add a
// second time: a position equal to that translation is taken as the node's origin.
aiVector3D PlaceInNode(const AssimpContext& context, const aiCamera& camera)
{
    const aiNode* node = context.source.mRootNode ? context.source.mRootNode->FindNode(camera.mName) : nullptr;
    if (!node) return camera.mPosition;
    const aiMatrix4x4& local = node->mTransformation;
    const aiVector3D translation(local.a4, local.b4, local.c4);
    return camera.mPosition == translation ? aiVector3D() : camera.mPosition;
}

Vec3 Unit(const Vec3& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 1e-12f ? Vec3{v.x / length, v.y / length, v.z / length} : Vec3{};
}

Vec3 Cross(const Vec3& a, const Vec3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

scenefile::CameraRecord ConvertCamera(AssimpContext& context, const aiCamera& source)
{
    const aiMatrix4x4 world = context.worldOf(source.mName);
    scenefile::CameraRecord camera;
    camera.name = context.uniqueName(source.mName.C_Str(), "Camera");
    const Vec3 eye = context.point(world * PlaceInNode(context, source));
    // The target sits as far along the view as the scene's centre is from the eye.
    const CameraPose pose = PoseCamera(context, source, world, std::max(Distance(eye, context.centre()), 1.0f));
    camera.position = pose.eye;
    camera.target = pose.target;
    // The file's rest turn is an axis and an angle turning clockwise (as the exporter's do).
    const vekmath::Quaternion& q = pose.orientation;
    const float sine = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    if (sine > 1e-6f) {
        camera.rotationAxis = {q.x / sine, q.y / sine, q.z / sine};
        camera.rotationAngle = -2 * std::atan2(sine, q.w);
    }
    camera.fieldOfView = VerticalFov(source);
    context.log.write("\nProcessed %s Camera (field of view %.3f radians, aspect %.3f)", camera.name.c_str(),
                      camera.fieldOfView, source.mAspect);
    return camera;
}

// A scene without lights (most glTF files: viewers light them) would show only the
// faint ambient light in the engine: it gets one white omni light in front of it, up and
// to the right, behind where a camera framing it stands, so its glow is out of sight.
scenefile::LightRecord DefaultLight(AssimpContext& context)
{
    const Vec3 centre = context.centre();
    const float reach = context.radius();
    scenefile::LightRecord light;
    light.name = context.uniqueName("Default light", "Light");
    // Front is -y in the scene file's Z-up axes.
    light.position = {centre.x + 2 * reach, centre.y - 4 * reach, centre.z + 3 * reach};
    light.colour = {1, 1, 1};
    light.intensity = 1;
    context.log.write("\nThe scene has no light: %s lights it from the front", light.name.c_str());
    return light;
}

void ConvertLight(AssimpContext& context, const aiLight& source)
{
    const aiMatrix4x4 world = context.worldOf(source.mName);
    scenefile::LightRecord light;
    light.name = context.uniqueName(source.mName.C_Str(), "Light");
    light.position = context.point(world * source.mPosition);
    const Vec3 direction = AssimpContext::direction(aiMatrix3x3(world) * source.mDirection);
    // Colours may carry the intensity (glTF); the engine wants 0..1 and an intensity of 1.
    const aiColor3D colour = source.mColorDiffuse;
    const float brightest = std::max({colour.r, colour.g, colour.b, 1e-6f});
    const float k = brightest > 1 ? 1 / brightest : 1;
    light.colour = {colour.r * k, colour.g * k, colour.b * k};
    light.intensity = 1;
    switch (source.mType) {
    case aiLightSource_SPOT:
        light.kind = scenefile::LightKind::target;
        light.target = Along(light.position, direction, context.radius());
        context.log.write("\nProcessed %s Light (spot, as a target light)", light.name.c_str());
        break;
    case aiLightSource_DIRECTIONAL:
        // Far away against its direction, so its light falls on the scene from there.
        light.position = Along(context.centre(), direction, -10 * context.radius());
        context.log.write("\nLight %s is directional: written as an omni light far away against its direction",
                          light.name.c_str());
        break;
    default:
        context.log.write("\nProcessed %s Light (omni)", light.name.c_str());
        break;
    }
    context.out.records.lights.push_back(std::move(light));
}
}  // namespace

CameraPose PoseCamera(const AssimpContext& context, const aiCamera& camera, const aiMatrix4x4& world,
                      float targetDistance)
{
    const aiMatrix3x3 turn(world);
    CameraPose pose;
    pose.eye = context.point(world * PlaceInNode(context, camera));
    const Vec3 look = Unit(AssimpContext::direction(turn * camera.mLookAt));
    pose.target = Along(pose.eye, look, targetDistance);
    const Vec3 right = Unit(Cross(look, AssimpContext::direction(turn * camera.mUp)));
    const Vec3 up = Cross(right, look);
    // The images of the file's x (right), y (up) and z (behind the camera) axes.
    const float cx[3] = {right.x, right.y, right.z}, cy[3] = {up.x, up.y, up.z}, cz[3] = {-look.x, -look.y, -look.z};
    pose.orientation = vekmath::FromColumns(cx, cy, cz);
    return pose;
}

void ConvertCameras(AssimpContext& context)
{
    for (unsigned i = 0; i < context.source.mNumCameras; ++i)
        if (context.source.mCameras[i]) {
            context.out.records.cameras.push_back(ConvertCamera(context, *context.source.mCameras[i]));
            context.cameraSources.push_back(context.source.mCameras[i]);
        }
    // A scene without a camera keeps none: the engine shows it through its preview camera.
    if (context.out.records.cameras.empty()) context.log.write("\nThe scene has no camera");
}

void ConvertLights(AssimpContext& context)
{
    for (unsigned i = 0; i < context.source.mNumLights; ++i)
        if (context.source.mLights[i]) ConvertLight(context, *context.source.mLights[i]);
    if (context.out.records.lights.empty()) context.out.records.lights.push_back(DefaultLight(context));
}

}  // namespace aseimport
