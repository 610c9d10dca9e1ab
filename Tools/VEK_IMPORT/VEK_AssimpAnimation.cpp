// Animation of every kind a source can hold (nodes moving, morph targets, skinned meshes)
// sampled once per frame into the objects' morph frames: at frame k each animated object
// gets the vertex positions the source gives at time k / kFramesPerSecond. One mechanism
// for all three, which the engine draws as it draws ASE mesh animation.
#include "VEK_AssimpSupport.h"

#include <algorithm>
#include <cmath>

namespace aseimport {
namespace {
// The engine steps a scene's animation once per update, 35 times a second by default
// (the script's fps): sampled at that rate, an animation plays at its own speed.
constexpr std::uint16_t kFramesPerSecond = 35;
constexpr std::uint16_t kTicksPerFrame = 160;
constexpr double kDefaultTicksPerSecond = 25;   // assimp's own choice when a file gives none
// lastFrame is clamped to this so that it fits the 16-bit header field it is cast to.
constexpr std::uint32_t kMostFrames = 0xFFFE;
// Morph frames of all objects together: beyond this, objects keep their rest pose.
constexpr std::size_t kMorphBudget = std::size_t(256) << 20;

// Keys must be sorted by time. This linear scan returns the last key at or before the time. It
// returns 0 when the time is before every key. Callers check for count 0 first.
template <typename Key>
std::size_t KeyBefore(const Key* keys, unsigned count, double time)
{
    std::size_t at = 0;
    while (at + 1 < count && keys[at + 1].mTime <= time) ++at;
    return at;
}

// From 10 to 20 at time 15 gives 0.5. When the two keys coincide, as at the last key, it gives 0,
// so the earlier key's value holds.
double Blend(double from, double to, double time)
{
    return to > from ? std::clamp((time - from) / (to - from), 0.0, 1.0) : 0.0;
}

aiVector3D Sample(const aiVectorKey* keys, unsigned count, double time, const aiVector3D& otherwise)
{
    if (count == 0) return otherwise;
    // b is clamped to the last key, so past the end a == b and the last value is kept.
    const std::size_t a = KeyBefore(keys, count, time), b = std::min<std::size_t>(a + 1, count - 1);
    const float t = float(Blend(keys[a].mTime, keys[b].mTime, time));
    return keys[a].mValue + (keys[b].mValue - keys[a].mValue) * t;
}

aiQuaternion Sample(const aiQuatKey* keys, unsigned count, double time, const aiQuaternion& otherwise)
{
    if (count == 0) return otherwise;
    const std::size_t a = KeyBefore(keys, count, time), b = std::min<std::size_t>(a + 1, count - 1);
    aiQuaternion out;
    // assimp's Interpolate blends rotations spherically. The result is normalized before use as a
    // transform.
    aiQuaternion::Interpolate(out, keys[a].mValue, keys[b].mValue, float(Blend(keys[a].mTime, keys[b].mTime, time)));
    return out.Normalize();
}

// pose fills world_ for one time, and vertices reads it, so pose must come first for each frame. A
// node not posed reads as identity.
class Sampler {
public:
    Sampler(const aiScene& scene, const aiAnimation& animation) : scene_(scene), animation_(animation)
    {
        for (unsigned i = 0; i < animation.mNumChannels; ++i)
            if (animation.mChannels[i]) channels_[animation.mChannels[i]->mNodeName.C_Str()] = animation.mChannels[i];
        for (unsigned i = 0; i < animation.mNumMorphMeshChannels; ++i)
            if (animation.mMorphMeshChannels[i]) morphs_[animation.mMorphMeshChannels[i]->mName.C_Str()] = animation.mMorphMeshChannels[i];
    }

    // Every node's transform to the root at a time in ticks.
    void pose(double ticks)
    {
        ticks_ = ticks;
        world_.clear();
        if (scene_.mRootNode) place(*scene_.mRootNode, aiMatrix4x4(), 0);
    }

    // A node moves when it or any ancestor has a channel, since a parent's motion carries its
    // children.
    bool moves(const aiNode* node) const
    {
        for (; node; node = node->mParent)
            if (channels_.count(node->mName.C_Str())) return true;
        return false;
    }
    bool morphs(const aiNode& node) const { return morphs_.count(node.mName.C_Str()) != 0; }

    // The mesh's vertices at the posed time, in the source's world space.
    void vertices(const aiNode& node, const aiMesh& mesh, std::vector<aiVector3D>& out) const
    {
        out.assign(mesh.mVertices, mesh.mVertices + mesh.mNumVertices);
        morph(node, mesh, out);
        // Skinned vertices already land in world space through their bones, so the node's own
        // transform is not applied.
        if (mesh.mNumBones > 0) {
            skin(mesh, out);
            return;
        }
        const aiMatrix4x4& world = at(&node);
        for (aiVector3D& p : out) p = world * p;
    }

private:
    // Recursion stops below depth 1000, but the node at the cutoff still gets its world transform.
    void place(const aiNode& node, const aiMatrix4x4& parent, int depth)
    {
        aiMatrix4x4 local = node.mTransformation;
        const auto channel = channels_.find(node.mName.C_Str());
        if (channel != channels_.end()) {
            const aiNodeAnim& c = *channel->second;
            aiVector3D scaling, position;
            aiQuaternion rotation;
            // Each component the channel has no keys for keeps the node's rest value from this
            // decomposition.
            node.mTransformation.Decompose(scaling, rotation, position);
            scaling = Sample(c.mScalingKeys, c.mNumScalingKeys, ticks_, scaling);
            rotation = Sample(c.mRotationKeys, c.mNumRotationKeys, ticks_, rotation);
            position = Sample(c.mPositionKeys, c.mNumPositionKeys, ticks_, position);
            local = aiMatrix4x4(scaling, rotation, position);
        }
        const aiMatrix4x4 world = parent * local;
        world_[&node] = world;
        if (depth > 1000) return;
        for (unsigned i = 0; i < node.mNumChildren; ++i)
            if (node.mChildren[i]) place(*node.mChildren[i], world, depth + 1);
    }

    // Identity covers a null node, such as a bone whose name FindNode does not find.
    const aiMatrix4x4& at(const aiNode* node) const
    {
        static const aiMatrix4x4 identity;
        const auto found = world_.find(node);
        return found == world_.end() ? identity : found->second;
    }

    // Morph targets hold whole positions; the weights blend their differences from the base.
    void morph(const aiNode& node, const aiMesh& mesh, std::vector<aiVector3D>& out) const
    {
        const auto channel = morphs_.find(node.mName.C_Str());
        // No channel, no keys or no morph targets leaves the base positions as they are.
        if (channel == morphs_.end() || channel->second->mNumKeys == 0 || mesh.mNumAnimMeshes == 0) return;
        const aiMeshMorphAnim& c = *channel->second;
        const std::size_t a = KeyBefore(c.mKeys, c.mNumKeys, ticks_), b = std::min<std::size_t>(a + 1, c.mNumKeys - 1);
        const double t = Blend(c.mKeys[a].mTime, c.mKeys[b].mTime, ticks_);
        std::vector<double> weights(mesh.mNumAnimMeshes, 0.0);
        for (const aiMeshMorphKey* key : {&c.mKeys[a], &c.mKeys[b]}) {
            // Key a contributes 1 - t and key b contributes t. At t = 0.25, a target weighted 1 in
            // key a alone gets 0.75.
            const double share = key == &c.mKeys[a] ? 1 - t : t;
            for (unsigned i = 0; i < key->mNumValuesAndWeights; ++i)
                if (key->mValues[i] < weights.size()) weights[key->mValues[i]] += share * key->mWeights[i];
        }
        for (unsigned target = 0; target < mesh.mNumAnimMeshes; ++target) {
            const aiAnimMesh* shape = mesh.mAnimMeshes[target];
            // A target with a different vertex count or zero weight adds nothing.
            if (!shape || !shape->mVertices || shape->mNumVertices != mesh.mNumVertices || weights[target] == 0) continue;
            const float w = float(weights[target]);
            for (unsigned v = 0; v < mesh.mNumVertices; ++v) out[v] += (shape->mVertices[v] - mesh.mVertices[v]) * w;
        }
    }

    // Linear blend skinning: each vertex is the weighted sum of its bones' moves from the
    // bind pose (bone transform x offset matrix), which lands it in world space.
    void skin(const aiMesh& mesh, std::vector<aiVector3D>& out) const
    {
        // Contributions are divided by each vertex's total weight. Two bones weighted 0.3 each
        // therefore count as half and half.
        std::vector<aiVector3D> skinned(out.size(), aiVector3D());
        std::vector<float> total(out.size(), 0.0f);
        for (unsigned b = 0; b < mesh.mNumBones; ++b) {
            const aiBone& bone = *mesh.mBones[b];
            const aiNode* node = scene_.mRootNode ? scene_.mRootNode->FindNode(bone.mName) : nullptr;
            const aiMatrix4x4 move = at(node) * bone.mOffsetMatrix;
            for (unsigned w = 0; w < bone.mNumWeights; ++w) {
                const aiVertexWeight& weight = bone.mWeights[w];
                if (weight.mVertexId >= out.size()) continue;
                skinned[weight.mVertexId] += (move * out[weight.mVertexId]) * weight.mWeight;
                total[weight.mVertexId] += weight.mWeight;
            }
        }
        for (std::size_t v = 0; v < out.size(); ++v)
            if (total[v] > 0) out[v] = skinned[v] / total[v];
    }

    const aiScene& scene_;
    const aiAnimation& animation_;
    std::map<std::string, const aiNodeAnim*> channels_;
    std::map<std::string, const aiMeshMorphAnim*> morphs_;
    std::map<const aiNode*, aiMatrix4x4> world_;
    double ticks_ = 0;
};

// Duration 50 ticks at 25 ticks a second is 2 s, or 70 frames, so frames 0..70 are sampled. The
// 1e-6 keeps a product like 70.0000001 from becoming 71. A non-finite result gives 0.
std::uint32_t LastFrame(const aiAnimation& animation, double ticksPerSecond)
{
    const double seconds = std::max(animation.mDuration, 0.0) / ticksPerSecond;
    const double frames = std::ceil(seconds * kFramesPerSecond - 1e-6);
    return std::isfinite(frames) ? std::uint32_t(std::clamp(frames, 0.0, double(kMostFrames))) : 0;
}
}  // namespace

void ConvertAnimation(AssimpContext& context)
{
    const aiScene& source = context.source;
    // Only the first animation is converted.
    if (source.mNumAnimations == 0 || !source.mAnimations[0]) return;
    const aiAnimation& animation = *source.mAnimations[0];
    if (source.mNumAnimations > 1)
        context.log.write("\nThe file holds %u animations: the first, %s, is converted", source.mNumAnimations,
                          animation.mName.C_Str());
    const double ticksPerSecond = animation.mTicksPerSecond > 0 ? animation.mTicksPerSecond : kDefaultTicksPerSecond;
    const std::uint32_t lastFrame = LastFrame(animation, ticksPerSecond);
    scenefile::Header& header = context.out.records.header;
    header.lastFrame = std::uint16_t(lastFrame);
    header.frameSpeed = kFramesPerSecond;
    header.ticksPerFrame = kTicksPerFrame;

    Sampler sampler(source, animation);
    std::vector<std::size_t> animated;
    std::size_t bytes = 0;
    std::vector<std::string> over;
    for (std::size_t i = 0; i < context.objectSources.size(); ++i) {
        const AssimpContext::ObjectSource& from = context.objectSources[i];
        // Objects with no moving node, no morph channel and no bones get no morph frames.
        if (!sampler.moves(from.node) && !sampler.morphs(*from.node) && from.mesh->mNumBones == 0) continue;
        // The size is vertices times (lastFrame + 1) frames times one Vec3.
        const std::size_t need = std::size_t(from.mesh->mNumVertices) * (lastFrame + 1) * sizeof(scenefile::Vec3);
        // The budget goes to objects in order. One that does not fit is listed and skipped, yet a
        // smaller object after it may still fit.
        if (bytes + need > kMorphBudget) {
            over.push_back(context.out.records.objects[i].name);
            continue;
        }
        bytes += need;
        animated.push_back(i);
        // Frames are sized up front so that the sampling loop can index each frame.
        context.out.records.objects[i].morphFrames.resize(lastFrame + 1);
    }
    std::vector<aiVector3D> positions;
    // The scene is posed once per frame, and then every animated object reads that pose.
    for (std::uint32_t frame = 0; frame <= lastFrame && !animated.empty(); ++frame) {
        // Frame k is k / 35 seconds. With 25 ticks a second, frame 35 is tick 25.
        sampler.pose(double(frame) / kFramesPerSecond * ticksPerSecond);
        for (std::size_t i : animated) {
            const AssimpContext::ObjectSource& from = context.objectSources[i];
            sampler.vertices(*from.node, *from.mesh, positions);
            std::vector<scenefile::Vec3>& out = context.out.records.objects[i].morphFrames[frame];
            out.reserve(positions.size());
            // Each sampled position goes through context.point before it is stored in the frame.
            for (const aiVector3D& p : positions) out.push_back(context.point(p));
        }
    }
    context.log.write("\nAnimation %s: %.2f s sampled as frames 0..%u at %u a second into %zu objects (%zu MB)",
                      animation.mName.C_Str(), animation.mDuration / ticksPerSecond, lastFrame,
                      unsigned(kFramesPerSecond), animated.size(), bytes >> 20);
    if (!over.empty()) {
        std::string names;
        for (const std::string& name : over) names += (names.empty() ? "" : ", ") + name;
        // The notice also goes to the log, naming every object left at rest.
        context.notices.push_back("The animation of " + context.options.inputPath + " needs more than " +
                                  std::to_string(kMorphBudget >> 20) + " MB of frames: " + names +
                                  " keep their rest pose (shorten the animation or lighten these meshes)");
        context.log.write("\n%s", context.notices.back().c_str());
    }
}

}  // namespace aseimport
