// A source scene posed at any time of the animations it plays together, each driving
// tracks of its own (a node's position, rotation or scaling, a mesh's shape): node
// transforms from those tracks, mesh vertices with their morph targets blended and their
// bones applied. Keys are interpolated (linearly, rotations along the shortest arc)
// between the file's own keys, and held before the first and after the last, so a shorter
// animation holds its end while a longer one goes on.
#pragma once

#include <assimp/scene.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace aseimport {

// The tracks an animation drives, one text each ("NODE position", "NODE rotation", "NODE
// scaling", "NODE shape"). A track drives its node when it has keys that leave the node's
// rest value: readers fill the tracks an animation does not touch with that value alone.
std::vector<std::string> DrivenTracks(const aiScene& scene, const aiAnimation& animation);

class AssimpSampler {
public:
    // Each animation counts its time in its own ticks: ticksPerSecond (one per animation)
    // says how many make a second. Of two animations driving one track, the later one's
    // keys are taken.
    AssimpSampler(const aiScene& scene, const std::vector<const aiAnimation*>& animations,
                  const std::vector<double>& ticksPerSecond);

    // Every node's transform to the root at a time in seconds from the start.
    void pose(double seconds);
    // A node's transform to the root as last posed (identity for a node not in the scene).
    const aiMatrix4x4& world(const aiNode* node) const;

    // The node or one of its ancestors has a driven track: it may move.
    bool moves(const aiNode* node) const;
    // The mesh changes shape over time: morph targets or bones drive it.
    bool deforms(const aiNode& node, const aiMesh& mesh) const;
    // The mesh's vertices as last posed, in the source's world space.
    void vertices(const aiNode& node, const aiMesh& mesh, std::vector<aiVector3D>& out) const;

private:
    void place(const aiNode& node, const aiMatrix4x4& parent, int depth);
    void morph(const aiNode& node, const aiMesh& mesh, std::vector<aiVector3D>& out) const;
    void skin(const aiMesh& mesh, std::vector<aiVector3D>& out) const;

    // A track's keys and how many of their ticks make a second; no keys: the rest value.
    template <typename Key>
    struct Track {
        const Key* keys = nullptr;
        unsigned count = 0;
        double ticksPerSecond = 1;
    };
    struct NodeTracks {
        Track<aiVectorKey> position, scaling;
        Track<aiQuatKey> rotation;
    };
    struct Morph {
        const aiMeshMorphAnim* channel;
        double ticksPerSecond;
    };

    const aiScene& scene_;
    std::unordered_map<std::string, NodeTracks> channels_;
    std::unordered_map<std::string, Morph> morphs_;
    std::unordered_map<const aiBone*, const aiNode*> boneNodes_;
    std::unordered_map<const aiNode*, aiMatrix4x4> world_;
    double seconds_ = 0;
};

}  // namespace aseimport
