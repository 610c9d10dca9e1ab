// Animated models of the assimp test set (a node hierarchy moving, morph targets, skinned
// meshes): objects that move as a whole get keys, objects that change shape morph frames,
// and every object drawn at a frame as the engine draws it (its morph frame or vertices,
// moved by its keys and its ancestors') holds the pose the file's keys give at that time,
// worked out here with the plain equations (node transforms composed from the keys,
// morph targets blended by the key's weights, vertices skinned as the weighted sum of
// bone transform x offset matrix).
#include "GltfBuffer.h"
#include "LidAndBoxGltf.h"
#include "TempDir.h"
#include "assimp/VEK_AssimpImport.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sys/wait.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
const fs::path kModels = "/usr/share/assimp/models";

// Interpolation between two keys of the file, by the time between them.
double Share(double from, double to, double time) { return to > from ? std::clamp((time - from) / (to - from), 0.0, 1.0) : 0.0; }

template <typename Key>
std::pair<const Key*, const Key*> Around(const Key* keys, unsigned count, double time, double& share)
{
    unsigned before = 0;
    while (before + 1 < count && keys[before + 1].mTime <= time) ++before;
    const unsigned after = std::min(before + 1, count - 1);
    share = Share(keys[before].mTime, keys[after].mTime, time);
    return {&keys[before], &keys[after]};
}

// The pose of a whole source at a time of its first animation (in the animation's ticks),
// from its keys: each track linear between the two keys around the time, rotations along
// the shortest arc, held before the first key and after the last.
class KeyPose {
public:
    KeyPose(const aiScene& scene, double ticks) : scene_(scene), ticks_(ticks)
    {
        const aiAnimation& animation = *scene.mAnimations[0];
        for (unsigned i = 0; i < animation.mNumChannels; ++i)
            channels_[animation.mChannels[i]->mNodeName.C_Str()] = animation.mChannels[i];
        for (unsigned i = 0; i < animation.mNumMorphMeshChannels; ++i)
            morphs_[animation.mMorphMeshChannels[i]->mName.C_Str()] = animation.mMorphMeshChannels[i];
    }

    aiMatrix4x4 world(const aiNode* node) const
    {
        if (!node) return aiMatrix4x4();
        return world(node->mParent) * local(*node);
    }

    std::vector<aiVector3D> vertices(const aiNode& node, const aiMesh& mesh) const
    {
        std::vector<aiVector3D> out(mesh.mVertices, mesh.mVertices + mesh.mNumVertices);
        const auto morph = morphs_.find(node.mName.C_Str());
        if (morph != morphs_.end()) {
            double share = 0;
            const auto [a, b] = Around(morph->second->mKeys, morph->second->mNumKeys, ticks_, share);
            for (const aiMeshMorphKey* key : {a, b}) {
                const float weight = float(key == a ? 1 - share : share);
                for (unsigned i = 0; i < key->mNumValuesAndWeights; ++i) {
                    const aiAnimMesh& target = *mesh.mAnimMeshes[key->mValues[i]];
                    for (unsigned v = 0; v < mesh.mNumVertices; ++v)
                        out[v] += (target.mVertices[v] - mesh.mVertices[v]) * float(key->mWeights[i]) * weight;
                }
            }
        }
        if (mesh.mNumBones == 0) {
            for (aiVector3D& p : out) p = world(&node) * p;
            return out;
        }
        std::vector<aiVector3D> skinned(out.size());
        std::vector<float> total(out.size(), 0);
        for (unsigned b = 0; b < mesh.mNumBones; ++b) {
            const aiBone& bone = *mesh.mBones[b];
            const aiMatrix4x4 move = world(scene_.mRootNode->FindNode(bone.mName)) * bone.mOffsetMatrix;
            for (unsigned w = 0; w < bone.mNumWeights; ++w) {
                const aiVertexWeight& weight = bone.mWeights[w];
                skinned[weight.mVertexId] += (move * out[weight.mVertexId]) * weight.mWeight;
                total[weight.mVertexId] += weight.mWeight;
            }
        }
        for (std::size_t v = 0; v < out.size(); ++v)
            if (total[v] > 0) out[v] = skinned[v] / total[v];
        return out;
    }

private:
    aiMatrix4x4 local(const aiNode& node) const
    {
        const auto channel = channels_.find(node.mName.C_Str());
        if (channel == channels_.end()) return node.mTransformation;
        const aiNodeAnim& c = *channel->second;
        aiVector3D scaling, position;
        aiQuaternion rotation;
        node.mTransformation.Decompose(scaling, rotation, position);
        double share = 0;
        if (c.mNumScalingKeys > 0) {
            const auto [a, b] = Around(c.mScalingKeys, c.mNumScalingKeys, ticks_, share);
            scaling = a->mValue + (b->mValue - a->mValue) * float(share);
        }
        if (c.mNumRotationKeys > 0) {
            const auto [a, b] = Around(c.mRotationKeys, c.mNumRotationKeys, ticks_, share);
            aiQuaternion::Interpolate(rotation, a->mValue, b->mValue, float(share));
        }
        if (c.mNumPositionKeys > 0) {
            const auto [a, b] = Around(c.mPositionKeys, c.mNumPositionKeys, ticks_, share);
            position = a->mValue + (b->mValue - a->mValue) * float(share);
        }
        return aiMatrix4x4(scaling, rotation.Normalize(), position);
    }

    const aiScene& scene_;
    double ticks_;
    std::map<std::string, const aiNodeAnim*> channels_;
    std::map<std::string, const aiMeshMorphAnim*> morphs_;
};

// The (node, mesh) pairs in the order the converter makes objects of them.
void PlacedMeshes(const aiScene& scene, const aiNode& node, std::vector<std::pair<const aiNode*, const aiMesh*>>& out)
{
    for (unsigned m = 0; m < node.mNumMeshes; ++m) {
        const aiMesh* mesh = scene.mMeshes[node.mMeshes[m]];
        if (mesh->mNumFaces > 0 && mesh->mNumVertices > 0) out.push_back({&node, mesh});
    }
    for (unsigned i = 0; i < node.mNumChildren; ++i) PlacedMeshes(scene, *node.mChildren[i], out);
}

float Distance(const scenefile::Vec3& a, const scenefile::Vec3& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// A point moved by an object's keys at a frame, as the engine draws it: scaled and turned
// about the object's position, then carried to the position key.
scenefile::Vec3 ByKeys(const scenefile::ObjectRecord& object, std::size_t frame, const scenefile::Vec3& p)
{
    if (!object.hasPositionKeys && !object.hasRotationKeys && !object.hasScaleKeys) return p;
    aiVector3D d(p.x - object.position.x, p.y - object.position.y, p.z - object.position.z);
    if (object.hasScaleKeys) {
        const scenefile::Vec3& s = object.scaleKeys[frame];
        d = aiVector3D(d.x * s.x, d.y * s.y, d.z * s.z);
    }
    if (object.hasRotationKeys) {
        const scenefile::AxisAngle& q = object.rotationKeys[frame];
        d = aiQuaternion(q.angle, q.x, q.y, q.z).GetMatrix() * d;
    }
    const scenefile::Vec3& at = object.hasPositionKeys ? object.positionKeys[frame] : object.position;
    return {at.x + d.x, at.y + d.y, at.z + d.z};
}

// An object's vertices at a frame as the engine draws them: its morph frame or its own
// vertices, moved by its keys and then by each ancestor's, nearest first.
std::vector<scenefile::Vec3> Drawn(const scenefile::SceneRecords& records, std::size_t index, std::size_t frame)
{
    const scenefile::ObjectRecord& object = records.objects[index];
    std::vector<scenefile::Vec3> out = object.morphFrames.empty() ? object.vertices : object.morphFrames[frame];
    for (const scenefile::ObjectRecord* mover = &object; mover;) {
        for (scenefile::Vec3& p : out) p = ByKeys(*mover, frame, p);
        const auto parent = std::find_if(records.objects.begin(), records.objects.end(),
                                         [&](const auto& o) { return !mover->parent.empty() && o.name == mover->parent; });
        mover = parent == records.objects.end() ? nullptr : &*parent;
    }
    return out;
}

// The file through the assimp reader, its messages dropped.
aseimport::AssimpResult ImportQuietly(const std::string& path)
{
    aseimport::ImportLog silent;
    aseimport::AssimpOptions options;
    options.inputPath = path;
    options.readable = {fs::path(path).parent_path().string()};   // as vekimport reads: from the file's folder
    return aseimport::ImportWithAssimp(options, silent);
}

// Converts the file and checks every object, drawn as the engine draws it at frames
// between the first and the last, against the pose the file's keys give; keyed: the
// objects move as a whole and carry keys, no morph frames.
void CheckFramesAgainstKeys(const std::string& path, bool keyed)
{
    const aseimport::AssimpResult result = ImportQuietly(path);
    ASSERT_TRUE(result.ok) << result.message;
    const scenefile::SceneRecords& records = result.scene.records;
    const std::size_t frames = std::size_t(records.header.lastFrame) + 1;
    ASSERT_GT(frames, 2u);
    EXPECT_TRUE(records.header.has(scenefile::feature::kOrientationKeys));

    // The source as the converter reads it (the same vertices, in the same order).
    Assimp::Importer importer;
    const aiScene* source = importer.ReadFile(
        path, aiProcess_Triangulate | aiProcess_GenSmoothNormals | aiProcess_JoinIdenticalVertices |
                  aiProcess_SortByPType | aiProcess_SplitLargeMeshes | aiProcess_FlipUVs);
    ASSERT_TRUE(source && source->mNumAnimations > 0);
    std::vector<std::pair<const aiNode*, const aiMesh*>> placed;
    PlacedMeshes(*source, *source->mRootNode, placed);
    ASSERT_EQ(placed.size(), records.objects.size());
    const double ticksPerSecond = source->mAnimations[0]->mTicksPerSecond > 0 ? source->mAnimations[0]->mTicksPerSecond : 25;

    // Scene units per source unit, from the still vertices of the first object.
    const aiMesh& firstMesh = *placed[0].second;
    const aiMatrix4x4 still = [&] {
        aiMatrix4x4 m;
        for (const aiNode* n = placed[0].first; n; n = n->mParent) m = n->mTransformation * m;
        return m;
    }();
    float sourceExtent = 0, fileExtent = 0;
    for (unsigned v = 1; v < firstMesh.mNumVertices; ++v) {
        sourceExtent = std::max(sourceExtent, ((still * firstMesh.mVertices[v]) - (still * firstMesh.mVertices[0])).Length());
        fileExtent = std::max(fileExtent, Distance(records.objects[0].vertices[v], records.objects[0].vertices[0]));
    }
    ASSERT_GT(sourceExtent, 0);
    const float scale = fileExtent / sourceExtent;

    float moved = 0;
    for (std::size_t i = 0; i < records.objects.size(); ++i) {
        const scenefile::ObjectRecord& object = records.objects[i];
        SCOPED_TRACE(object.name);
        ASSERT_EQ(placed[i].second->mNumVertices, object.vertices.size());
        if (keyed) {
            EXPECT_TRUE(object.morphFrames.empty());
            EXPECT_EQ(object.hasRotationKeys, object.hasPositionKeys);
            EXPECT_EQ(object.rotationKeys.size(), object.hasRotationKeys ? frames : 0);
        } else {
            EXPECT_EQ(object.morphFrames.size(), frames);
        }
        const std::vector<scenefile::Vec3> first = Drawn(records, i, 0);
        for (std::size_t frame : {std::size_t(0), frames / 3, frames / 2, frames - 1}) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            const KeyPose pose(*source, double(frame) / 35 * ticksPerSecond);
            const std::vector<aiVector3D> expected = pose.vertices(*placed[i].first, *placed[i].second);
            const std::vector<scenefile::Vec3> drawn = Drawn(records, i, frame);
            float worst = 0;
            for (std::size_t v = 0; v < expected.size(); ++v) {
                const scenefile::Vec3 want{expected[v].x * scale, -expected[v].z * scale, expected[v].y * scale};
                worst = std::max(worst, Distance(drawn[v], want));
                moved = std::max(moved, Distance(drawn[v], first[v]));
            }
            EXPECT_LT(worst, 2e-3f * fileExtent) << "largest vertex error";
        }
    }
    EXPECT_GT(moved, 1e-2f * fileExtent) << "the frames between move";
}

TEST(AssimpAnimation, FramesHoldThePosesOfTheFilesKeys)
{
    if (!fs::is_directory(kModels)) GTEST_SKIP() << "no test models at " << kModels << " (package assimp-testmodels)";
    const struct {
        const char* file;
        bool keyed;   // objects move as a whole: keys, no morph frames
    } models[] = {
        {"Collada/anims_with_full_rotations_between_keys.DAE", true},   // a chain of nodes turning
        {"Collada/box_nested_animation.dae", false},                     // a mesh on a bone of moving nodes
        {"glTF2/glTF-Sample-Models/AnimatedMorphCube-glTF/AnimatedMorphCube.gltf", false},   // morph targets
        {"glTF2/simple_skin/simple_skin.gltf", false},                   // a skinned mesh
        {"FBX/huesitos.fbx", false},                                     // a skinned mesh from Blender
    };
    for (const auto& model : models) {
        SCOPED_TRACE(model.file);
        CheckFramesAgainstKeys((kModels / model.file).string(), model.keyed);
    }
}

using gltftest::Base64;
using gltftest::Put;

// A small hierarchy written here as glTF: "Arm" turns a quarter about Y, "Hand" (its
// child) slides up and grows, "Thumb" (the hand's child) has no animation of its own. Arm
// and hand get keys, the hand's relative to the arm; the thumb gets none and goes along.
// A camera "Eye" moves aside and turns as the arm does.
std::string HierarchyGltf()
{
    std::string buffer;
    Put<float>(buffer, {0, 0, 0, 1, 0, 0, 0, 1, 0.5f});           // 0: positions, 36 bytes
    Put<std::uint16_t>(buffer, {0, 1, 2, 0});                      // 36: indices (and padding)
    Put<float>(buffer, {0, 1});                                    // 44: times
    Put<float>(buffer, {0, 0, 0, 1, 0, 0.70710678f, 0, 0.70710678f});   // 52: rotations
    Put<float>(buffer, {1, 0, 0, 1, 2, 0});                        // 84: translations
    Put<float>(buffer, {1, 1, 1, 2, 2, 2});                        // 108: scales
    Put<float>(buffer, {0, 0, 5, 3, 1, 5});                        // 132: the eye's translations
    const std::string json = R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0,3]}],
"nodes":[{"name":"Arm","mesh":0,"children":[1]},{"name":"Hand","mesh":0,"translation":[1,0,0],"children":[2]},
{"name":"Thumb","mesh":0,"translation":[0,0.5,0]},{"name":"Eye","camera":0,"translation":[0,0,5]}],
"cameras":[{"type":"perspective","perspective":{"yfov":0.7,"aspectRatio":1.5,"znear":0.1}}],
"meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],
"animations":[{"channels":[{"sampler":0,"target":{"node":0,"path":"rotation"}},
{"sampler":1,"target":{"node":1,"path":"translation"}},{"sampler":2,"target":{"node":1,"path":"scale"}},
{"sampler":0,"target":{"node":3,"path":"rotation"}},{"sampler":3,"target":{"node":3,"path":"translation"}}],
"samplers":[{"input":2,"output":3},{"input":2,"output":4},{"input":2,"output":5},{"input":2,"output":6}]}],
"accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,0.5]},
{"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR"},
{"bufferView":2,"componentType":5126,"count":2,"type":"SCALAR","min":[0],"max":[1]},
{"bufferView":3,"componentType":5126,"count":2,"type":"VEC4"},
{"bufferView":4,"componentType":5126,"count":2,"type":"VEC3"},
{"bufferView":5,"componentType":5126,"count":2,"type":"VEC3"},
{"bufferView":6,"componentType":5126,"count":2,"type":"VEC3"}],
"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":6},
{"buffer":0,"byteOffset":44,"byteLength":8},{"buffer":0,"byteOffset":52,"byteLength":32},
{"buffer":0,"byteOffset":84,"byteLength":24},{"buffer":0,"byteOffset":108,"byteLength":24},
{"buffer":0,"byteOffset":132,"byteLength":24}],
"buffers":[{"byteLength":156,"uri":"data:application/octet-stream;base64,)" +
                             Base64(buffer) + R"("}]})";
    return json;
}

TEST(AssimpAnimation, ChildrenMoveWithTheirParents)
{
    TempDir folder;
    folder.write("hierarchy.gltf", HierarchyGltf());
    const std::string path = (folder / "hierarchy.gltf").string();
    CheckFramesAgainstKeys(path, true);

    const aseimport::AssimpResult result = ImportQuietly(path);
    ASSERT_TRUE(result.ok) << result.message;
    const auto& objects = result.scene.records.objects;
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[1].parent, objects[0].name);
    EXPECT_EQ(objects[2].parent, objects[1].name);
    EXPECT_TRUE(objects[0].hasRotationKeys && !objects[0].hasScaleKeys) << "the arm turns";
    EXPECT_TRUE(objects[1].hasPositionKeys && objects[1].hasScaleKeys) << "the hand slides and grows";
    EXPECT_FALSE(objects[2].hasPositionKeys || objects[2].hasRotationKeys || objects[2].hasScaleKeys)
        << "the thumb only goes along";
}

// The moving camera gets one eye, orientation and target key per frame: the eye where the
// file's keys put the camera node, the orientation taking the unturned view (down -Z, +Y
// up) to the node's, the target along that view.
TEST(AssimpAnimation, CamerasFollowTheirNodes)
{
    TempDir folder;
    folder.write("hierarchy.gltf", HierarchyGltf());
    const std::string path = (folder / "hierarchy.gltf").string();
    const aseimport::AssimpResult result = ImportQuietly(path);
    ASSERT_TRUE(result.ok) << result.message;
    const scenefile::SceneRecords& records = result.scene.records;
    ASSERT_EQ(records.cameras.size(), 1u);
    const scenefile::CameraRecord& camera = records.cameras[0];
    const std::size_t frames = std::size_t(records.header.lastFrame) + 1;
    ASSERT_TRUE(camera.hasNodeKeys && camera.hasTargetKeys);
    ASSERT_EQ(camera.positionKeys.size(), frames);
    ASSERT_EQ(camera.rotationKeys.size(), frames);
    ASSERT_EQ(camera.targetKeys.size(), frames);

    Assimp::Importer importer;
    const aiScene* source = importer.ReadFile(path, aiProcess_Triangulate);
    ASSERT_TRUE(source && source->mNumAnimations > 0);
    const double ticksPerSecond = source->mAnimations[0]->mTicksPerSecond > 0 ? source->mAnimations[0]->mTicksPerSecond : 25;
    const aiNode* eye = source->mRootNode->FindNode("Eye");
    ASSERT_TRUE(eye);
    constexpr float kCentimetres = 100;   // glTF is in metres
    for (std::size_t frame : {std::size_t(0), frames / 2, frames - 1}) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        const aiMatrix4x4 world = KeyPose(*source, double(frame) / 35 * ticksPerSecond).world(eye);
        const aiVector3D at = world * aiVector3D(0, 0, 0);
        const scenefile::Vec3 want{at.x * kCentimetres, -at.z * kCentimetres, at.y * kCentimetres};
        EXPECT_LT(Distance(camera.positionKeys[frame], want), 1e-2f);
        const aiVector3D lookSource = (aiMatrix3x3(world) * aiVector3D(0, 0, -1)).NormalizeSafe();
        const aiVector3D upSource = (aiMatrix3x3(world) * aiVector3D(0, 1, 0)).NormalizeSafe();
        const aiVector3D look(lookSource.x, -lookSource.z, lookSource.y), up(upSource.x, -upSource.z, upSource.y);
        const scenefile::AxisAngle& q = camera.rotationKeys[frame];
        const aiMatrix3x3 turn = aiQuaternion(q.angle, q.x, q.y, q.z).GetMatrix();
        EXPECT_NEAR((turn * aiVector3D(0, 0, -1)) * look, 1.0f, 1e-4f);
        EXPECT_NEAR((turn * aiVector3D(0, 1, 0)) * up, 1.0f, 1e-4f);
        const scenefile::Vec3& target = camera.targetKeys[frame];
        const aiVector3D toTarget = aiVector3D(target.x - camera.positionKeys[frame].x, target.y - camera.positionKeys[frame].y,
                                               target.z - camera.positionKeys[frame].z).NormalizeSafe();
        EXPECT_NEAR(toTarget * look, 1.0f, 1e-4f);
    }
    EXPECT_GT(Distance(camera.positionKeys[0], camera.positionKeys[frames - 1]), 100.0f) << "the eye moves";
}

// Animations that drive tracks of their own play together, each at its own pace (a
// shorter one holds its end); one that drives a track an earlier one drives is left out
// and named; a chosen animation plays alone and the others are named; a name the file
// does not have fails the conversion, naming the animations there are. Every frame's
// drawn vertices are where the keys of the animations played put them (worked out here
// from the file's values: linear moves, turns at an even pace).
TEST(AssimpAnimation, AnimationsOfTheirOwnPlayTogether)
{
    struct Case {
        const char* name;
        std::vector<std::string> animations;
        std::string chosen;
        float lidEndHeight;    // metres; 1: it stays
        float lidTurn, boxTurn;   // degrees at two seconds
        const char* leftOut;   // the notice's start, "" for none; for a failure, the message's end
        std::uint16_t lastFrame;
    };
    const Case cases[] = {
        {"two objects' animations", {"Lift", "Turn"}, "", 3, 0, 90, "", 70},
        {"lift and turn of one object", {"Lift", "TurnLid"}, "", 3, 90, 0, "", 70},
        {"two animations of one track", {"Lift", "Sink", "Turn"}, "", 3, 0, 90, "The animations Sink of ", 70},
        {"one chosen", {"Lift", "Sink", "Turn"}, "Sink", 0, 0, 0, "The animations Lift, Turn of ", 35},
        {"a name the file does not have", {"Lift", "Turn"}, "Open", 1, 0, 0,
         "it has no animation named \"Open\" (its animations: Lift, Turn)", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        folder.write("lid.gltf", gltftest::LidAndBoxGltf(c.animations));
        aseimport::ImportLog silent;
        aseimport::AssimpOptions options;
        options.inputPath = (folder / "lid.gltf").string();
        options.readable = {folder.path().string()};
        options.animation = c.chosen;
        const aseimport::AssimpResult result = aseimport::ImportWithAssimp(options, silent);
        if (c.lastFrame == 0) {
            EXPECT_FALSE(result.ok);
            EXPECT_EQ(result.message, "The file " + options.inputPath + " cannot be converted: " + c.leftOut);
            continue;
        }
        ASSERT_TRUE(result.ok) << result.message;
        EXPECT_EQ(result.notice.rfind(c.leftOut, 0), 0u) << result.notice;
        EXPECT_EQ(result.notice.empty(), std::string(c.leftOut).empty()) << result.notice;
        const scenefile::SceneRecords& records = result.scene.records;
        ASSERT_EQ(records.header.lastFrame, c.lastFrame);
        ASSERT_EQ(records.objects.size(), 2u);
        for (std::size_t frame = 0; frame <= c.lastFrame; frame += 7) {
            const float seconds = float(frame) / 35;
            for (std::size_t index = 0; index < 2; ++index) {
                const bool lid = records.objects[index].name == "Lid";
                SCOPED_TRACE(records.objects[index].name + " at frame " + std::to_string(frame));
                const float height = lid ? 1 + (c.lidEndHeight - 1) * std::min(seconds, 1.0f) : 0;
                const float degrees = (lid ? c.lidTurn : c.boxTurn) * std::min(seconds / 2, 1.0f);
                const aiMatrix3x3 turn = aiQuaternion(aiVector3D(0, 1, 0), degrees * 3.14159265f / 180).GetMatrix();
                const std::vector<scenefile::Vec3> drawn = Drawn(records, index, frame);
                for (const aiVector3D& v : {aiVector3D(0, 0, 0), aiVector3D(1, 0, 0), aiVector3D(0, 1, 0.5f)}) {
                    const aiVector3D at = turn * v + aiVector3D(0, height, 0);
                    const scenefile::Vec3 want{at.x * 100, -at.z * 100, at.y * 100};
                    float nearest = 1e30f;
                    for (const scenefile::Vec3& p : drawn) nearest = std::min(nearest, Distance(p, want));
                    EXPECT_LT(nearest, 0.05f);
                }
            }
        }
    }
}

// vekimport --animation NAME keeps that animation alone; without it the tool says on its
// error output which animations were left out; a name the file lacks fails the conversion
// (exit status 1, the output not written), and the option without a name is a usage error.
TEST(AssimpAnimation, VekimportChoosesAnAnimationByName)
{
    struct Case {
        const char* options;
        int status;
        std::uint16_t lastFrame;   // of the written file
        const char* said;          // on the error output
    };
    const std::string bin = VEK_TEST_BIN_DIR;
    for (const Case& c : {Case{"", 0, 70, "The animations Sink of "}, Case{"--animation Sink", 0, 35, "The animations Lift, Turn of "},
                          Case{"--animation Open", 1, 0, "it has no animation named \"Open\" (its animations: Lift, Sink, Turn)"},
                          Case{"--animation", 2, 0, "Usage:"}}) {
        SCOPED_TRACE(c.options);
        TempDir folder;
        folder.write("lid.gltf", gltftest::LidAndBoxGltf({"Lift", "Sink", "Turn"}));
        const std::string command = "cd '" + folder.path().string() + "' && '" + bin + "/vekimport' lid.gltf lid.vek " +
                                    c.options + " 2>said.txt >/dev/null";
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), c.status);
        EXPECT_NE(folder.read("said.txt").find(c.said), std::string::npos) << folder.read("said.txt");
        EXPECT_EQ(fs::exists(folder / "lid.vek"), c.status == 0);
        if (c.status != 0) continue;
        const std::string bytes = folder.read("lid.vek");
        scenefile::SceneRecords records;
        ASSERT_TRUE(scenefile::ReadScene(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), records));
        EXPECT_EQ(records.header.lastFrame, c.lastFrame);
    }
}
}  // namespace
