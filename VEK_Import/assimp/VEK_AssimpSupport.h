// What the parts of the assimp conversion share: the source scene, the axis and unit
// change, unique record names and the scene being built.
#pragma once

#include "VEK_AssimpImport.h"
#include "VEK_DiscreetCameras.h"
#include "VEK_Quaternion.h"

#include <assimp/scene.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace aseimport {

// The assimp readers whose cameras need more than assimp's own view of them.
enum class SourceFormat { other, gltf2, discreet3ds };

struct AssimpContext {
    AssimpContext(const aiScene& source, const AssimpOptions& options, ImportLog& log, ImportedScene& out)
        : source(source), options(options), log(log), out(out) {}

    const aiScene& source;
    const AssimpOptions& options;
    ImportLog& log;
    ImportedScene& out;
    float unitScale = 1;                    // source units to scene units (centimetres)
    SourceFormat format = SourceFormat::other;
    // The cameras of a 3DS source as its own chunks hold them (empty for other formats).
    std::vector<DiscreetCamera> discreetCameras;
    std::set<std::string> usedNames;
    std::map<const aiNode*, aiMatrix4x4> world;   // every node's transform to the scene root
    struct ObjectSource {
        const aiNode* node;
        const aiMesh* mesh;
    };
    std::vector<ObjectSource> objectSources;   // what each object record was made from, in order
    // What each camera record was made from, in order, and how it is placed.
    struct CameraSource {
        const aiCamera* camera = nullptr;
        // How far behind its node's place the eye stands: an orthographic camera is shown
        // through a perspective one that sees the same width at the scene.
        float setBack = 0;
        // A 3DS camera as its file's own chunks hold it: it looks at its target there,
        // whatever its node's turn (assimp does not keep its view), with +Z up.
        const DiscreetCamera* file = nullptr;
    };
    std::vector<CameraSource> cameraSources;
    std::vector<std::string> notices;          // shown to the user once the scene is written
    // Bounds of all vertices in scene file axes, for placing a camera or a far light.
    scenefile::Vec3 low{1e30f, 1e30f, 1e30f}, high{-1e30f, -1e30f, -1e30f};

    // A point of the source (Y up) in the scene file's Z-up axes and units.
    scenefile::Vec3 point(const aiVector3D& p) const { return {p.x * unitScale, -p.z * unitScale, p.y * unitScale}; }
    // A direction: the same axes, no units.
    static scenefile::Vec3 direction(const aiVector3D& d) { return {d.x, -d.z, d.y}; }
    // A record name that no other record of its kind has yet, short enough for the loader.
    std::string uniqueName(const std::string& wanted, const char* fallback);
    // The transform of the node of that name (a camera's or a light's) to the scene root.
    aiMatrix4x4 worldOf(const aiString& nodeName) const;
    scenefile::Vec3 centre() const;
    float radius() const;
};

// Where a camera stands, where it looks and how it is turned (scene file axes; no turn
// looks down -Z with +Y up), placed by its node's transform to the root.
struct CameraPose {
    scenefile::Vec3 eye, target;
    vekmath::Quaternion orientation;
};
// The target is targetDistance along the view; a 3DS camera's is its file's target at
// fileFrame (the file's frames are the animation's ticks).
CameraPose PoseCamera(const AssimpContext& context, const AssimpContext::CameraSource& camera, const aiMatrix4x4& world,
                      float targetDistance, double fileFrame = 0);

// Fills context.world for every node.
void CollectNodeTransforms(AssimpContext& context);
void ConvertMeshes(AssimpContext& context);
void ConvertMaterials(AssimpContext& context);

// A glTF texture transform (KHR_texture_transform) of texture coordinates, in glTF's own
// terms: the coordinates are scaled, turned by rotation (radians) and moved by offset.
struct TextureTransform {
    float offset[2] = {0, 0};
    float rotation = 0;
    float scale[2] = {1, 1};
    // The transformed coordinates of (u, v) as glTF defines them.
    void apply(float& u, float& v) const;
};
// The transform of the material's base colour texture, when the source is glTF and has one.
bool TextureTransformOf(const AssimpContext& context, const aiMaterial& material, TextureTransform& transform);
void ConvertCameras(AssimpContext& context);
void ConvertLights(AssimpContext& context);
// Samples the animations played once per frame: objects that move as a whole get position
// and orientation keys, objects that change shape morph frames. Throws when the options
// name an animation the file does not have.
void ConvertAnimation(AssimpContext& context);

}  // namespace aseimport
