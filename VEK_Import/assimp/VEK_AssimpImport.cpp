// The assimp conversion driver: reads the file with the post-processing every format
// needs (triangles, normals, meshes split to the scene file's 16-bit counts), chooses the
// units and runs the section converters.
#include "VEK_AssimpSupport.h"
#include "VEK_Format.h"
#include "VEK_ShowFileSystem.h"
#include "scene/VEK_ImportTexts.h"

#include <assimp/IOStream.hpp>
#include <assimp/IOSystem.hpp>
#include <assimp/Importer.hpp>
#include <assimp/commonMetaData.h>
#include <assimp/postprocess.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <new>

namespace aseimport {
namespace {
// The scene file counts vertices and faces in 16 bits.
constexpr int kMeshLimit = 0xFFFF;
// Scene units are centimetres: a source in metres (glTF, and formats without units) is
// scaled by 100, which puts models in the range of the engine's default clipping planes.
constexpr float kCentimetresPerMetre = 100;

constexpr unsigned kPostProcess = aiProcess_Triangulate | aiProcess_GenSmoothNormals |
                                  aiProcess_JoinIdenticalVertices | aiProcess_SortByPType |
                                  aiProcess_SplitLargeMeshes | aiProcess_ValidateDataStructure |
                                  aiProcess_FindInvalidData | aiProcess_FlipUVs;

// A file made Z up: the whole scene is turned about x so that its Z is assimp's Y, which
// the conversion then takes as up. The importer's scene is its own to change.
void TurnZUp(const aiScene& scene, ImportLog& log)
{
    if (!scene.mRootNode) return;
    const aiMatrix4x4 zToY(1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1);
    aiNode& root = *const_cast<aiNode*>(scene.mRootNode);
    root.mTransformation = zToY * root.mTransformation;
    log.write("\nThe file's Z axis is taken as up");
}

// What assimp's check says of a mesh whose skin has no joints (a glTF skin with an empty
// joint list leaves one): the one refusal that reading the file again can mend.
constexpr char kEmptyBoneListRefusal[] = "mBones is non-null although there are no bones";

// Reads the file as its reader makes it, without the check, drops the empty bone lists and
// then checks and processes the scene as any other. The number of lists dropped goes to
// emptied; null when the file still does not read.
const aiScene* ReadWithoutEmptyBoneLists(Assimp::Importer& importer, const std::string& path, unsigned& emptied)
{
    const aiScene* raw = importer.ReadFile(path, 0);
    if (!raw) return nullptr;
    for (unsigned m = 0; m < raw->mNumMeshes; ++m) {
        aiMesh* mesh = raw->mMeshes[m];
        if (!mesh || mesh->mNumBones != 0 || !mesh->mBones) continue;
        delete[] mesh->mBones;
        mesh->mBones = nullptr;
        ++emptied;
    }
    return importer.ApplyPostProcessing(kPostProcess);
}

// FBX files say how many centimetres one of their units is; everything else is taken as metres.
float UnitScale(const aiScene& scene)
{
    double centimetres = 0;
    if (scene.mMetaData && scene.mMetaData->Get("UnitScaleFactor", centimetres) && centimetres > 0 &&
        std::isfinite(centimetres))
        return float(centimetres);
    float single = 0;
    if (scene.mMetaData && scene.mMetaData->Get("UnitScaleFactor", single) && single > 0 && std::isfinite(single))
        return single;
    return kCentimetresPerMetre;
}

// Which reader made the scene, by the name assimp's readers leave in its metadata.
SourceFormat FormatOf(const aiScene& scene)
{
    aiString reader;
    if (!scene.mMetaData || !scene.mMetaData->Get(AI_METADATA_SOURCE_FORMAT, reader)) return SourceFormat::other;
    const std::string name = reader.C_Str();
    if (name.rfind("glTF2", 0) == 0) return SourceFormat::gltf2;
    if (name.rfind("Discreet 3DS", 0) == 0) return SourceFormat::discreet3ds;
    return SourceFormat::other;
}

// The cameras of a 3DS file from its own chunks, read through the files assimp read it by.
std::vector<DiscreetCamera> DiscreetCamerasOf(Assimp::IOSystem& files, const std::string& path, ImportLog& log)
{
    std::vector<DiscreetCamera> cameras;
    Assimp::IOStream* stream = files.Open(path.c_str(), "rb");
    if (!stream) return cameras;
    std::vector<std::uint8_t> bytes(stream->FileSize());
    const bool whole = stream->Read(bytes.data(), 1, bytes.size()) == bytes.size();
    files.Close(stream);
    std::string problem = whole ? std::string() : "it could not be read whole";
    if (whole) cameras = ReadDiscreetCameras(bytes.data(), bytes.size(), problem);
    if (!problem.empty()) log.write("\nThe cameras of %s are read only in part: %s", path.c_str(), problem.c_str());
    return cameras;
}

void Collect(AssimpContext& context, const aiNode& node, const aiMatrix4x4& parent, int depth)
{
    const aiMatrix4x4 world = parent * node.mTransformation;
    context.world[&node] = world;
    if (depth > 1000) return;   // assimp refuses recursive node graphs; this bounds very deep ones
    for (unsigned i = 0; i < node.mNumChildren; ++i)
        if (node.mChildren[i]) Collect(context, *node.mChildren[i], world, depth + 1);
}
}  // namespace

std::string AssimpContext::uniqueName(const std::string& wanted, const char* fallback)
{
    std::string base = wanted.empty() ? fallback : wanted;
    if (base.size() > scenefile::kMaxName) base.resize(scenefile::kMaxName);
    std::string name = base;
    for (int n = 2; usedNames.count(name); ++n) {
        const std::string suffix = "#" + std::to_string(n);
        name = base.substr(0, std::min(base.size(), scenefile::kMaxName - suffix.size())) + suffix;
    }
    usedNames.insert(name);
    return name;
}

aiMatrix4x4 AssimpContext::worldOf(const aiString& nodeName) const
{
    const aiNode* node = source.mRootNode ? source.mRootNode->FindNode(nodeName) : nullptr;
    const auto found = world.find(node);
    return found == world.end() ? aiMatrix4x4() : found->second;
}

scenefile::Vec3 AssimpContext::centre() const
{
    if (low.x > high.x) return {};
    return {(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2};
}

float AssimpContext::radius() const
{
    if (low.x > high.x) return 100;
    const float dx = high.x - low.x, dy = high.y - low.y, dz = high.z - low.z;
    return std::max(0.5f * std::sqrt(dx * dx + dy * dy + dz * dz), 1.0f);
}

void CollectNodeTransforms(AssimpContext& context)
{
    if (context.source.mRootNode) Collect(context, *context.source.mRootNode, aiMatrix4x4(), 0);
}

AssimpResult ImportWithAssimp(const AssimpOptions& options, ImportLog& log)
{
    AssimpResult result;
    try {
        Assimp::Importer importer;
        importer.SetPropertyInteger(AI_CONFIG_PP_SLM_VERTEX_LIMIT, kMeshLimit);
        importer.SetPropertyInteger(AI_CONFIG_PP_SLM_TRIANGLE_LIMIT, kMeshLimit);
        importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
        // The importer owns its file system and deletes it with itself.
        auto* files = new ShowFileSystem(options.readable);
        importer.SetIOHandler(files);
        const aiScene* source = importer.ReadFile(options.inputPath, kPostProcess);
        unsigned emptied = 0;
        if (!source && files->refusals().empty() &&
            std::string(importer.GetErrorString()).find(kEmptyBoneListRefusal) != std::string::npos)
            source = ReadWithoutEmptyBoneLists(importer, options.inputPath, emptied);
        // A file the scene names but may not read fails it, whatever assimp made of its
        // absence: a scene without its buffers is no scene, and nothing of it is written.
        if (!source || !files->refusals().empty()) {
            const std::string reason =
                files->refusals().empty() ? std::string(importer.GetErrorString()) : files->refusals().front();
            result.message = "The file " + options.inputPath + " cannot be converted: " + reason;
            log.write("\n\n****Conversion failed: %s", result.message.c_str());
            return result;
        }
        log.write("\nRead %s: %u meshes, %u materials, %u cameras, %u lights, %u animations", options.inputPath.c_str(),
                  source->mNumMeshes, source->mNumMaterials, source->mNumCameras, source->mNumLights,
                  source->mNumAnimations);
        if (options.zUp) TurnZUp(*source, log);
        AssimpContext context(*source, options, log, result.scene);
        if (emptied != 0) {
            const std::string notice = FormatText(text::kEmptyBoneListsDropped, options.inputPath.c_str(), emptied);
            log.write("\n%s", notice.c_str());
            context.notices.push_back(notice);
        }
        // Rotation keys and a camera's turn as orientations, materials as they are meant,
        // fields of view horizontal and the picture's own aspect.
        result.scene.records.header.features =
            scenefile::kTrueMaterials | scenefile::feature::kOrientationKeys | scenefile::feature::kTrueView;
        context.unitScale = UnitScale(*source);
        context.format = FormatOf(*source);
        if (context.format == SourceFormat::discreet3ds)
            context.discreetCameras = DiscreetCamerasOf(*files, options.inputPath, log);
        log.write("\nUnits: %g centimetres per unit of the file", double(context.unitScale));
        CollectNodeTransforms(context);
        ConvertMaterials(context);
        ConvertMeshes(context);
        ConvertCameras(context);
        ConvertAnimation(context);
        ConvertLights(context);
        for (const std::string& notice : context.notices) result.notice += (result.notice.empty() ? "" : "\n") + notice;
        result.ok = true;
    } catch (const std::bad_alloc&) {
        result.message = "The file " + options.inputPath + " cannot be converted: out of memory";
    } catch (const std::exception& error) {
        result.message = "The file " + options.inputPath + " cannot be converted: " + error.what();
    }
    if (!result.ok) log.write("\n\n****Conversion failed: %s", result.message.c_str());
    return result;
}

}  // namespace aseimport
