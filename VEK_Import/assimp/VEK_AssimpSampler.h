// A source scene posed at any time of one of its animations: node transforms from the
// node channels, mesh vertices with their morph targets blended and their bones applied.
// Keys are interpolated (linearly, rotations along the shortest arc) between the file's
// own keys, and held before the first and after the last.
#pragma once

#include <assimp/scene.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace aseimport {

class AssimpSampler {
public:
    AssimpSampler(const aiScene& scene, const aiAnimation& animation);

    // Every node's transform to the root at a time in the animation's ticks.
    void pose(double ticks);
    // A node's transform to the root as last posed (identity for a node not in the scene).
    const aiMatrix4x4& world(const aiNode* node) const;

    // The node or one of its ancestors has a channel: it may move.
    bool moves(const aiNode* node) const;
    // The mesh changes shape over time: morph targets or bones drive it.
    bool deforms(const aiNode& node, const aiMesh& mesh) const;
    // The mesh's vertices as last posed, in the source's world space.
    void vertices(const aiNode& node, const aiMesh& mesh, std::vector<aiVector3D>& out) const;

private:
    void place(const aiNode& node, const aiMatrix4x4& parent, int depth);
    void morph(const aiNode& node, const aiMesh& mesh, std::vector<aiVector3D>& out) const;
    void skin(const aiMesh& mesh, std::vector<aiVector3D>& out) const;

    const aiScene& scene_;
    std::unordered_map<std::string, const aiNodeAnim*> channels_;
    std::unordered_map<std::string, const aiMeshMorphAnim*> morphs_;
    std::unordered_map<const aiBone*, const aiNode*> boneNodes_;
    std::unordered_map<const aiNode*, aiMatrix4x4> world_;
    double ticks_ = 0;
};

}  // namespace aseimport
