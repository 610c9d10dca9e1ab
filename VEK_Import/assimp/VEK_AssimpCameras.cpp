// Cameras and lights of the source scene. A scene without a camera is written without one
// (the engine shows it through its preview camera); lights become omni lights (point),
// target lights (spot) or far omni lights (directional, which the engine does not have),
// and a scene without lights gets one. Cameras are written for the true view: their
// field of view is the whole horizontal angle.
#include "VEK_AssimpSupport.h"

#include <algorithm>
#include <cmath>

namespace aseimport {
namespace {
using scenefile::Vec3;

// A glTF camera without an aspect takes the one of the picture it is shown in: this one.
constexpr float kDefaultAspect = 4.0f / 3.0f;
constexpr float kDegreesPerRadian = 57.2957795f;
constexpr float kDiscreetLensDegrees = 2400;
constexpr float kNarrowestFov = 0.01f, kWidestFov = 3.1f;
// The field of view of the perspective camera that shows an orthographic one.
constexpr float kStandInFov = 0.5236f;   // 30 degrees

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

Vec3 Unit(const Vec3& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 1e-12f ? Vec3{v.x / length, v.y / length, v.z / length} : Vec3{};
}

Vec3 Cross(const Vec3& a, const Vec3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 From(const Vec3& a, const Vec3& b) { return {b.x - a.x, b.y - a.y, b.z - a.z}; }

// The camera's whole horizontal angle, which the scene file's true view takes. Assimp's
// readers differ in what they put in mHorizontalFOV: the glTF reader the vertical angle
// times the aspect (the vertical angle alone when the file gives no aspect), the 3DS
// reader the file's lens read as if it were degrees (the file stores 2400 / the angle in
// degrees), the others (Collada, FBX, Blender) the whole horizontal angle, whatever
// aiCamera's documentation says of half of it.
float HorizontalFov(SourceFormat format, const aiCamera& camera)
{
    const float given = camera.mHorizontalFOV;
    float horizontal = given;
    if (format == SourceFormat::gltf2) {
        const float aspect = camera.mAspect > 0 ? camera.mAspect : kDefaultAspect;
        const float vertical = camera.mAspect > 0 ? given / camera.mAspect : given;
        horizontal = 2 * std::atan(std::tan(vertical / 2) * aspect);
    } else if (format == SourceFormat::discreet3ds) {
        const float lens = given * kDegreesPerRadian;
        horizontal = lens > 0 ? kDiscreetLensDegrees / lens / kDegreesPerRadian : given;
    }
    return std::isfinite(horizontal) ? std::clamp(horizontal, kNarrowestFov, kWidestFov) : kWidestFov;
}

bool Orthographic(const aiCamera& camera)
{
    return camera.mHorizontalFOV == 0 && camera.mOrthographicWidth > 0 && std::isfinite(camera.mOrthographicWidth);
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

// Where a 3DS camera stands in its node: a file with keyframes places the node where the
// keyframes put the camera, and assimp leaves the file's other position (the editor's) in
// the camera, which would count twice; a file without keyframes has the node at the origin.
aiVector3D DiscreetPlace(const AssimpContext& context, const aiCamera& camera)
{
    const aiNode* node = context.source.mRootNode ? context.source.mRootNode->FindNode(camera.mName) : nullptr;
    if (!node) return camera.mPosition;
    const aiMatrix4x4& local = node->mTransformation;
    return local.a4 == 0 && local.b4 == 0 && local.c4 == 0 ? camera.mPosition : aiVector3D();
}

// The turn that takes the unturned view (down -Z, +Y up) to look, with up as near to
// upHint as a view square to look allows.
vekmath::Quaternion ViewTurn(const Vec3& look, const Vec3& upHint)
{
    Vec3 right = Unit(Cross(look, upHint));
    if (Dot(right, right) == 0) right = Unit(Cross(look, std::fabs(look.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0}));
    const Vec3 up = Cross(right, look);
    // The images of the file's x (right), y (up) and z (behind the camera) axes.
    const float cx[3] = {right.x, right.y, right.z}, cy[3] = {up.x, up.y, up.z}, cz[3] = {-look.x, -look.y, -look.z};
    return vekmath::FromColumns(cx, cy, cz);
}

// A 3DS camera looks at the target its file gives, which assimp does not keep. False
// when the file's own chunks do not hold the camera (it then looks along its node).
bool AimAtFileTarget(const AssimpContext& context, const aiCamera& source, AssimpContext::CameraSource& camera)
{
    for (const DiscreetCamera& file : context.discreetCameras)
        if (file.name == source.mName.C_Str()) {
            camera.file = &file;
            return true;
        }
    return false;
}

Vec3 FileTarget(const AssimpContext& context, const DiscreetCamera& camera, double frame)
{
    float target[3];
    DiscreetTargetAt(camera, frame, target);
    // The file's axes are the scene file's (Z up); assimp's root turned them to Y up.
    return context.point(aiVector3D(target[0], target[2], -target[1]));
}

// An orthographic camera is shown through a perspective one of kStandInFov (narrower when
// it stands far off) that sees the camera's width where its view passes the scene's
// centre: the eye goes back along the view as far as that needs. Returns the distance
// from the new eye to that point, where the target goes.
float StandIn(AssimpContext& context, const aiCamera& source, const CameraPose& atNode, scenefile::CameraRecord& camera,
              AssimpContext::CameraSource& placed)
{
    const Vec3 look = Unit(From(atNode.eye, atNode.target));
    const float toScene = std::max(Dot(From(atNode.eye, context.centre()), look), 1.0f);
    const float halfWidth = source.mOrthographicWidth * context.unitScale;
    const float fov = std::min(kStandInFov, 2 * std::atan(halfWidth / toScene));
    placed.setBack = std::max(halfWidth / std::tan(fov / 2) - toScene, 0.0f);
    camera.fieldOfView = fov;
    const std::string note = "Camera " + camera.name + " of " + context.options.inputPath +
                             " is orthographic: it is shown through a perspective camera of the same width";
    context.notices.push_back(note);
    context.log.write("\n%s", note.c_str());
    return toScene + placed.setBack;
}

scenefile::CameraRecord ConvertCamera(AssimpContext& context, const aiCamera& source)
{
    const aiMatrix4x4 world = context.worldOf(source.mName);
    scenefile::CameraRecord camera;
    camera.name = context.uniqueName(source.mName.C_Str(), "Camera");
    AssimpContext::CameraSource placed;
    placed.camera = &source;
    if (context.format == SourceFormat::discreet3ds && !AimAtFileTarget(context, source, placed))
        context.log.write("\nCamera %s is not among the file's own cameras: it looks along its node", camera.name.c_str());
    camera.fieldOfView = HorizontalFov(context.format, source);
    // The target sits as far along the view as the scene's centre is from the eye.
    float reach = std::max(Distance(context.point(world * PlaceInNode(context, source)), context.centre()), 1.0f);
    if (Orthographic(source)) reach = StandIn(context, source, PoseCamera(context, placed, world, reach), camera, placed);
    const CameraPose pose = PoseCamera(context, placed, world, reach);
    camera.position = pose.eye;
    camera.target = pose.target;
    // The file's rest turn is an axis and an angle turning clockwise (as the exporter's do).
    const vekmath::Quaternion& q = pose.orientation;
    const float sine = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    if (sine > 1e-6f) {
        camera.rotationAxis = {q.x / sine, q.y / sine, q.z / sine};
        camera.rotationAngle = -2 * std::atan2(sine, q.w);
    }
    context.cameraSources.push_back(placed);
    context.log.write("\nProcessed %s Camera (horizontal field of view %.3f radians, aspect %.3f)", camera.name.c_str(),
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

CameraPose PoseCamera(const AssimpContext& context, const AssimpContext::CameraSource& camera, const aiMatrix4x4& world,
                      float targetDistance, double fileFrame)
{
    CameraPose pose;
    if (camera.file) {
        pose.eye = context.point(world * DiscreetPlace(context, *camera.camera));
        pose.target = FileTarget(context, *camera.file, fileFrame);
        pose.orientation = ViewTurn(Unit(From(pose.eye, pose.target)), Vec3{0, 0, 1});
        return pose;
    }
    const aiMatrix3x3 turn(world);
    const Vec3 look = Unit(AssimpContext::direction(turn * camera.camera->mLookAt));
    pose.eye = Along(context.point(world * PlaceInNode(context, *camera.camera)), look, -camera.setBack);
    pose.target = Along(pose.eye, look, targetDistance);
    pose.orientation = ViewTurn(look, AssimpContext::direction(turn * camera.camera->mUp));
    return pose;
}

void ConvertCameras(AssimpContext& context)
{
    for (unsigned i = 0; i < context.source.mNumCameras; ++i)
        if (context.source.mCameras[i]) context.out.records.cameras.push_back(ConvertCamera(context, *context.source.mCameras[i]));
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
