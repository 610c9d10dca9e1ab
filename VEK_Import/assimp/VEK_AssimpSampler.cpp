/*
 * Samples a scene's animations at a given time: the constructor gathers, by node name, the
 * position, rotation and scaling tracks that actually move a node, the morph channels and each
 * bone's node. pose walks the node tree once per time and stores every node's world matrix, which
 * world, vertices and skin then read, so pose comes before them. vertices builds a mesh's
 * positions at that pose: morph targets blended in mesh space, then skinning or the node's world
 * matrix. The tracks hold pointers to the scene's key arrays, so the scene outlives the sampler.
 */
#include "VEK_AssimpSampler.h"

#include <algorithm>
#include <cmath>

namespace aseimport {
namespace {
template <typename Key>
std::size_t KeyBefore(const Key* keys, unsigned count, double time)
{
    // Keys are sorted by time: the last one at or before it, by halving.
    const Key* end = keys + count;
    // upper_bound finds the first key later than time, so the one before it is the last at or
    // before; with key times 0, 10 and 20 at time 15 it lands on index 2 and the result is 1.
    const Key* after = std::upper_bound(keys, end, time, [](double t, const Key& key) { return t < key.mTime; });
    // A time before the first key gives key 0; the callers then pair it with key 1 and a blend
    // clamped to 0, so the first value holds.
    return after == keys ? 0 : std::size_t(after - keys - 1);
}

double Blend(double from, double to, double time)
{
    // From 10 to 20 at 15 gives 0.5; equal times, as when both ends are the last key, give 0 and
    // hold that key's value.
    return to > from ? std::clamp((time - from) / (to - from), 0.0, 1.0) : 0.0;
}

aiVector3D Sample(const aiVectorKey* keys, unsigned count, double time, const aiVector3D& otherwise)
{
    if (count == 0) return otherwise;
    // Past the last key a and b are both the last index, so the value stays at the last key.
    const std::size_t a = KeyBefore(keys, count, time), b = std::min<std::size_t>(a + 1, count - 1);
    const float t = float(Blend(keys[a].mTime, keys[b].mTime, time));
    return keys[a].mValue + (keys[b].mValue - keys[a].mValue) * t;
}

aiQuaternion Sample(const aiQuatKey* keys, unsigned count, double time, const aiQuaternion& otherwise)
{
    if (count == 0) return otherwise;
    const std::size_t a = KeyBefore(keys, count, time), b = std::min<std::size_t>(a + 1, count - 1);
    aiQuaternion out;
    // The blended quaternion is normalized again before it is used as a rotation.
    aiQuaternion::Interpolate(out, keys[a].mValue, keys[b].mValue, float(Blend(keys[a].mTime, keys[b].mTime, time)));
    return out.Normalize();
}
// A value is the rest value when it is that close (rotations either way round).
constexpr float kSameValue = 1e-6f;

bool Drives(const aiVectorKey* keys, unsigned count, const aiVector3D& rest)
{
    if (!keys || count == 0) return false;
    // A single key drives only when it is off the rest value by more than a tolerance that grows
    // with the rest value's size; more than one key always counts as driving.
    return count > 1 || (keys[0].mValue - rest).SquareLength() > kSameValue * kSameValue * (1 + rest.SquareLength());
}

bool Drives(const aiQuatKey* keys, unsigned count, const aiQuaternion& rest)
{
    if (!keys || count == 0) return false;
    const aiQuaternion& q = keys[0].mValue;
    // The dot product's magnitude is taken because q and -q are the same rotation; near 1 means
    // the key is the rest rotation.
    return count > 1 || std::fabs(q.w * rest.w + q.x * rest.x + q.y * rest.y + q.z * rest.z) < 1 - kSameValue;
}

// The node's rest scaling, rotation and position (identity for a channel without its node).
void RestOf(const aiScene& scene, const aiString& name, aiVector3D& scaling, aiQuaternion& rotation, aiVector3D& position)
{
    const aiNode* node = scene.mRootNode ? scene.mRootNode->FindNode(name) : nullptr;
    scaling = aiVector3D(1, 1, 1);
    rotation = aiQuaternion();
    position = aiVector3D();
    if (node) node->mTransformation.Decompose(scaling, rotation, position);
}
}  // namespace

// Names each track that moves its node, as "node position", "node rotation" or "node scaling", and
// each morph channel with keys as "name shape".
std::vector<std::string> DrivenTracks(const aiScene& scene, const aiAnimation& animation)
{
    std::vector<std::string> tracks;
    for (unsigned i = 0; i < animation.mNumChannels; ++i) {
        const aiNodeAnim* c = animation.mChannels[i];
        if (!c) continue;
        aiVector3D scaling, position;
        aiQuaternion rotation;
        RestOf(scene, c->mNodeName, scaling, rotation, position);
        const std::string node = c->mNodeName.C_Str();
        if (Drives(c->mPositionKeys, c->mNumPositionKeys, position)) tracks.push_back(node + " position");
        if (Drives(c->mRotationKeys, c->mNumRotationKeys, rotation)) tracks.push_back(node + " rotation");
        if (Drives(c->mScalingKeys, c->mNumScalingKeys, scaling)) tracks.push_back(node + " scaling");
    }
    for (unsigned i = 0; i < animation.mNumMorphMeshChannels; ++i)
        if (animation.mMorphMeshChannels[i] && animation.mMorphMeshChannels[i]->mNumKeys > 0)
            tracks.push_back(std::string(animation.mMorphMeshChannels[i]->mName.C_Str()) + " shape");
    return tracks;
}

AssimpSampler::AssimpSampler(const aiScene& scene, const std::vector<const aiAnimation*>& animations,
                             const std::vector<double>& ticksPerSecond)
    : scene_(scene)
{
    // Walks only as far as both lists go. A later animation's driven track replaces an earlier one
    // on the same node, while its undriven tracks leave the earlier ones in place.
    for (std::size_t a = 0; a < animations.size() && a < ticksPerSecond.size(); ++a) {
        const aiAnimation& animation = *animations[a];
        const double perSecond = ticksPerSecond[a];
        for (unsigned i = 0; i < animation.mNumChannels; ++i) {
            const aiNodeAnim* c = animation.mChannels[i];
            if (!c) continue;
            aiVector3D scaling, position;
            aiQuaternion rotation;
            RestOf(scene, c->mNodeName, scaling, rotation, position);
            // Every channel gets an entry even when none of its tracks drive; moves looks at the
            // track counts, not at whether the entry exists.
            NodeTracks& tracks = channels_[c->mNodeName.C_Str()];
            if (Drives(c->mPositionKeys, c->mNumPositionKeys, position))
                tracks.position = {c->mPositionKeys, c->mNumPositionKeys, perSecond};
            if (Drives(c->mRotationKeys, c->mNumRotationKeys, rotation))
                tracks.rotation = {c->mRotationKeys, c->mNumRotationKeys, perSecond};
            if (Drives(c->mScalingKeys, c->mNumScalingKeys, scaling))
                tracks.scaling = {c->mScalingKeys, c->mNumScalingKeys, perSecond};
        }
        for (unsigned i = 0; i < animation.mNumMorphMeshChannels; ++i)
            if (const aiMeshMorphAnim* channel = animation.mMorphMeshChannels[i])
                morphs_[channel->mName.C_Str()] = {channel, perSecond};
    }
    // A bone whose name matches no node maps to null, and skin then moves it by the identity.
    for (unsigned m = 0; m < scene.mNumMeshes; ++m)
        for (unsigned b = 0; scene.mMeshes[m] && b < scene.mMeshes[m]->mNumBones; ++b)
            if (const aiBone* bone = scene.mMeshes[m]->mBones[b])
                boneNodes_[bone] = scene.mRootNode ? scene.mRootNode->FindNode(bone->mName) : nullptr;
}

void AssimpSampler::pose(double seconds)
{
    seconds_ = seconds;
    if (scene_.mRootNode) place(*scene_.mRootNode, aiMatrix4x4(), 0);
}

const aiMatrix4x4& AssimpSampler::world(const aiNode* node) const
{
    // A node not placed by pose (or null) reads as the identity.
    static const aiMatrix4x4 identity;
    const auto found = world_.find(node);
    return found == world_.end() ? identity : found->second;
}

bool AssimpSampler::moves(const aiNode* node) const
{
    // A node moves when it or any ancestor, up to 1000 levels up, has a track with keys.
    for (int depth = 0; node && depth <= 1000; node = node->mParent, ++depth) {
        const auto found = channels_.find(node->mName.C_Str());
        if (found != channels_.end() &&
            (found->second.position.count || found->second.rotation.count || found->second.scaling.count))
            return true;
    }
    return false;
}

bool AssimpSampler::deforms(const aiNode& node, const aiMesh& mesh) const
{
    // Morph targets deform only when a morph channel carries the node's name.
    return mesh.mNumBones > 0 || (mesh.mNumAnimMeshes > 0 && morphs_.count(node.mName.C_Str()) != 0);
}

void AssimpSampler::vertices(const aiNode& node, const aiMesh& mesh, std::vector<aiVector3D>& out) const
{
    // Morphing comes first, in mesh space, so that skinning or the node's matrix then carries the
    // morphed positions.
    out.assign(mesh.mVertices, mesh.mVertices + mesh.mNumVertices);
    morph(node, mesh, out);
    if (mesh.mNumBones > 0) {
        skin(mesh, out);
        // Skinned positions are already in world space; the node's own matrix is not applied as
        // well.
        return;
    }
    const aiMatrix4x4& placed = world(&node);
    for (aiVector3D& p : out) p = placed * p;
}

void AssimpSampler::place(const aiNode& node, const aiMatrix4x4& parent, int depth)
{
    aiMatrix4x4 local = node.mTransformation;
    const auto channel = channels_.find(node.mName.C_Str());
    if (channel != channels_.end()) {
        const NodeTracks& t = channel->second;
        aiVector3D scaling, position;
        aiQuaternion rotation;
        node.mTransformation.Decompose(scaling, rotation, position);
        // Key time is seconds times the track's ticks per second; a track without keys returns the
        // rest component decomposed just above.
        scaling = Sample(t.scaling.keys, t.scaling.count, seconds_ * t.scaling.ticksPerSecond, scaling);
        rotation = Sample(t.rotation.keys, t.rotation.count, seconds_ * t.rotation.ticksPerSecond, rotation);
        position = Sample(t.position.keys, t.position.count, seconds_ * t.position.ticksPerSecond, position);
        local = aiMatrix4x4(scaling, rotation, position);
    }
    const aiMatrix4x4 placed = parent * local;
    world_[&node] = placed;
    // The node past the bound still gets its world matrix; only its children are left unplaced.
    if (depth > 1000) return;   // assimp refuses recursive node graphs; this bounds very deep ones
    for (unsigned i = 0; i < node.mNumChildren; ++i)
        if (node.mChildren[i]) place(*node.mChildren[i], placed, depth + 1);
}

// Morph targets hold whole positions; the weights blend their differences from the base.
void AssimpSampler::morph(const aiNode& node, const aiMesh& mesh, std::vector<aiVector3D>& out) const
{
    const auto channel = morphs_.find(node.mName.C_Str());
    if (channel == morphs_.end() || channel->second.channel->mNumKeys == 0 || mesh.mNumAnimMeshes == 0) return;
    const aiMeshMorphAnim& c = *channel->second.channel;
    const double ticks = seconds_ * channel->second.ticksPerSecond;
    // Picks the two morph keys around the time in the same way as the node tracks.
    const std::size_t a = KeyBefore(c.mKeys, c.mNumKeys, ticks), b = std::min<std::size_t>(a + 1, c.mNumKeys - 1);
    const double t = Blend(c.mKeys[a].mTime, c.mKeys[b].mTime, ticks);
    std::vector<double> weights(mesh.mNumAnimMeshes, 0.0);
    for (const aiMeshMorphKey* key : {&c.mKeys[a], &c.mKeys[b]}) {
        // Key a weighs 1 - t and key b weighs t: with t = 0.25, a target weighted 1 at key a and 0
        // at key b ends at 0.75.
        const double share = key == &c.mKeys[a] ? 1 - t : t;
        for (unsigned i = 0; i < key->mNumValuesAndWeights; ++i)
            if (key->mValues[i] < weights.size()) weights[key->mValues[i]] += share * key->mWeights[i];
    }
    for (unsigned target = 0; target < mesh.mNumAnimMeshes; ++target) {
        const aiAnimMesh* shape = mesh.mAnimMeshes[target];
        // Targets without positions, with a different vertex count or with weight 0 are skipped.
        if (!shape || !shape->mVertices || shape->mNumVertices != mesh.mNumVertices || weights[target] == 0) continue;
        const float w = float(weights[target]);
        for (unsigned v = 0; v < mesh.mNumVertices; ++v) out[v] += (shape->mVertices[v] - mesh.mVertices[v]) * w;
    }
}

// Linear blend skinning: each vertex is the weighted sum of its bones' moves from the
// bind pose (bone transform x offset matrix), which lands it in world space.
void AssimpSampler::skin(const aiMesh& mesh, std::vector<aiVector3D>& out) const
{
    std::vector<aiVector3D> skinned(out.size(), aiVector3D());
    std::vector<float> total(out.size(), 0.0f);
    for (unsigned b = 0; b < mesh.mNumBones; ++b) {
        const aiBone& bone = *mesh.mBones[b];
        const auto node = boneNodes_.find(&bone);
        // The offset matrix takes the vertex into the bone's bind space and the bone's posed world
        // matrix brings it out again.
        const aiMatrix4x4 move = world(node == boneNodes_.end() ? nullptr : node->second) * bone.mOffsetMatrix;
        for (unsigned w = 0; w < bone.mNumWeights; ++w) {
            const aiVertexWeight& weight = bone.mWeights[w];
            if (weight.mVertexId >= out.size()) continue;
            skinned[weight.mVertexId] += (move * out[weight.mVertexId]) * weight.mWeight;
            total[weight.mVertexId] += weight.mWeight;
        }
    }
    // Dividing by the total evens out weights that do not sum to 1: two bones at 0.3 each give
    // their average. A vertex no bone weighs keeps its morphed mesh-space position.
    for (std::size_t v = 0; v < out.size(); ++v)
        if (total[v] > 0) out[v] = skinned[v] / total[v];
}

}  // namespace aseimport
