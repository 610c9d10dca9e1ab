// Animated models of the assimp test set (a node hierarchy moving, morph targets, skinned
// meshes) sampled into morph frames: the first and the last frame hold exactly the poses of
// the file's first and last keys, worked out here from the keys with the plain equations
// (node transforms composed from the keys, morph targets blended by the key's weights,
// vertices skinned as the weighted sum of bone transform x offset matrix), and the frames
// between move.
#include "VEK_AssimpImport.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace {
const fs::path kModels = "/usr/share/assimp/models";

// The pose of a whole source at its first or its last keys.
class KeyPose {
public:
    KeyPose(const aiScene& scene, bool last) : scene_(scene), last_(last)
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
            const aiMeshMorphKey& key = morph->second->mKeys[last_ ? morph->second->mNumKeys - 1 : 0];
            for (unsigned i = 0; i < key.mNumValuesAndWeights; ++i) {
                const aiAnimMesh& target = *mesh.mAnimMeshes[key.mValues[i]];
                for (unsigned v = 0; v < mesh.mNumVertices; ++v)
                    out[v] += (target.mVertices[v] - mesh.mVertices[v]) * float(key.mWeights[i]);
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
    template <typename Key>
    const Key* pick(const Key* keys, unsigned count) const
    {
        return count == 0 ? nullptr : &keys[last_ ? count - 1 : 0];
    }

    aiMatrix4x4 local(const aiNode& node) const
    {
        const auto channel = channels_.find(node.mName.C_Str());
        if (channel == channels_.end()) return node.mTransformation;
        const aiNodeAnim& c = *channel->second;
        aiVector3D scaling, position;
        aiQuaternion rotation;
        node.mTransformation.Decompose(scaling, rotation, position);
        if (const aiVectorKey* key = pick(c.mScalingKeys, c.mNumScalingKeys)) scaling = key->mValue;
        if (const aiQuatKey* key = pick(c.mRotationKeys, c.mNumRotationKeys)) rotation = key->mValue;
        if (const aiVectorKey* key = pick(c.mPositionKeys, c.mNumPositionKeys)) position = key->mValue;
        return aiMatrix4x4(scaling, rotation.Normalize(), position);
    }

    const aiScene& scene_;
    bool last_;
    std::map<std::string, const aiNodeAnim*> channels_;
    std::map<std::string, const aiMeshMorphAnim*> morphs_;
};

const aiNode* MeshNode(const aiNode& node)
{
    if (node.mNumMeshes > 0) return &node;
    for (unsigned i = 0; i < node.mNumChildren; ++i)
        if (const aiNode* found = MeshNode(*node.mChildren[i])) return found;
    return nullptr;
}

float Distance(const scenefile::Vec3& a, const scenefile::Vec3& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

TEST(AssimpAnimation, FramesHoldThePosesOfTheFilesKeys)
{
    if (!fs::is_directory(kModels)) GTEST_SKIP() << "no test models at " << kModels << " (package assimp-testmodels)";
    const char* const models[] = {
        "Collada/box_nested_animation.dae",                                     // nested nodes moving
        "glTF2/glTF-Sample-Models/AnimatedMorphCube-glTF/AnimatedMorphCube.gltf",   // morph targets
        "glTF2/simple_skin/simple_skin.gltf",                                   // a skinned mesh
        "FBX/huesitos.fbx",                                                     // a skinned mesh from Blender
    };
    for (const char* model : models) {
        SCOPED_TRACE(model);
        const std::string path = (kModels / model).string();
        aseimport::ImportLog silent;
        aseimport::AssimpOptions options;
        options.inputPath = path;
        const aseimport::AssimpResult result = aseimport::ImportWithAssimp(options, silent);
        ASSERT_TRUE(result.ok) << result.message;
        const scenefile::SceneRecords& records = result.scene.records;
        ASSERT_EQ(records.objects.size(), 1u);
        const scenefile::ObjectRecord& object = records.objects[0];
        const std::size_t frames = std::size_t(records.header.lastFrame) + 1;
        ASSERT_GT(frames, 2u);
        ASSERT_EQ(object.morphFrames.size(), frames);

        // The source as the converter reads it (the same vertices, in the same order).
        Assimp::Importer importer;
        const aiScene* source = importer.ReadFile(
            path, aiProcess_Triangulate | aiProcess_GenSmoothNormals | aiProcess_JoinIdenticalVertices |
                      aiProcess_SortByPType | aiProcess_SplitLargeMeshes | aiProcess_FlipUVs);
        ASSERT_TRUE(source && source->mNumAnimations > 0);
        const aiNode* node = MeshNode(*source->mRootNode);
        ASSERT_TRUE(node);
        const aiMesh& mesh = *source->mMeshes[node->mMeshes[0]];
        ASSERT_EQ(mesh.mNumVertices, object.vertices.size());

        // Scene units per source unit, from the still vertices.
        float sourceExtent = 0, fileExtent = 0;
        const aiMatrix4x4 still = [&] {
            aiMatrix4x4 m;
            for (const aiNode* n = node; n; n = n->mParent) m = n->mTransformation * m;
            return m;
        }();
        for (unsigned v = 1; v < mesh.mNumVertices; ++v) {
            sourceExtent = std::max(sourceExtent, ((still * mesh.mVertices[v]) - (still * mesh.mVertices[0])).Length());
            fileExtent = std::max(fileExtent, Distance(object.vertices[v], object.vertices[0]));
        }
        ASSERT_GT(sourceExtent, 0);
        const float scale = fileExtent / sourceExtent;

        for (bool last : {false, true}) {
            SCOPED_TRACE(last ? "last frame" : "first frame");
            const std::vector<aiVector3D> expected = KeyPose(*source, last).vertices(*node, mesh);
            const std::vector<scenefile::Vec3>& frame = object.morphFrames[last ? frames - 1 : 0];
            float worst = 0;
            for (std::size_t v = 0; v < expected.size(); ++v) {
                const scenefile::Vec3 want{expected[v].x * scale, -expected[v].z * scale, expected[v].y * scale};
                worst = std::max(worst, Distance(frame[v], want));
            }
            EXPECT_LT(worst, 1e-3f * fileExtent) << "largest vertex error";
        }
        float moved = 0;
        for (std::size_t k = 1; k + 1 < frames; ++k)
            for (std::size_t v = 0; v < object.vertices.size(); ++v)
                moved = std::max(moved, Distance(object.morphFrames[0][v], object.morphFrames[k][v]));
        EXPECT_GT(moved, 1e-2f * fileExtent) << "the frames between move";
    }
}
}  // namespace
