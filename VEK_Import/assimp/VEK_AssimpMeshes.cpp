// Meshes of the source scene as scene file objects: one object per mesh of a node, its
// vertices in scene space (the engine draws a still object's vertices as they are), its
// first UV set and colour set, face normals and the vertex normals assimp read or made.
#include "VEK_AssimpSupport.h"

#include <algorithm>
#include <cmath>

namespace aseimport {
namespace {
using scenefile::Vec3;

Vec3 Subtract(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

Vec3 Normalized(const Vec3& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(length > 1e-12f)) return {0, 0, 1};
    return {v.x / length, v.y / length, v.z / length};
}

Vec3 FaceNormal(const Vec3& a, const Vec3& b, const Vec3& c)
{
    const Vec3 u = Subtract(b, a), v = Subtract(c, a);
    return Normalized({u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x});
}

void Grow(AssimpContext& context, const Vec3& p)
{
    context.low = {std::min(context.low.x, p.x), std::min(context.low.y, p.y), std::min(context.low.z, p.z)};
    context.high = {std::max(context.high.x, p.x), std::max(context.high.y, p.y), std::max(context.high.z, p.z)};
}

// The node's own pivot: where it stands and how it is turned, as an axis and an angle.
void WritePivot(const aiMatrix4x4& world, scenefile::ObjectRecord& object, const AssimpContext& context)
{
    aiVector3D scaling, axis, position;
    ai_real angle = 0;
    world.Decompose(scaling, axis, angle, position);
    object.position = context.point(position);
    object.rotationAxis = AssimpContext::direction(axis);
    object.rotationAngle = float(angle);
}

float Channel(float value) { return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 1.0f; }

// The first colour set (glTF's COLOR_0, the colours of PLY, OBJ and 3DS vertices), which
// multiplies the material's colour.
void WriteVertexColours(const aiMesh& mesh, scenefile::ObjectRecord& object)
{
    const aiColor4D* colours = mesh.mColors[0];
    if (!colours) return;
    object.vertexColours.reserve(mesh.mNumVertices);
    for (unsigned i = 0; i < mesh.mNumVertices; ++i)
        object.vertexColours.push_back(
            {Channel(colours[i].r), Channel(colours[i].g), Channel(colours[i].b), Channel(colours[i].a)});
}

void WriteGeometry(AssimpContext& context, const aiMesh& mesh, const aiMatrix4x4& world, scenefile::ObjectRecord& object)
{
    const aiMatrix3x3 normalMatrix = aiMatrix3x3(world).Inverse().Transpose();
    const bool mirrored = aiMatrix3x3(world).Determinant() < 0;   // a mirroring transform turns the winding
    object.vertices.reserve(mesh.mNumVertices);
    object.vertexNormals.reserve(mesh.mNumVertices);
    for (unsigned i = 0; i < mesh.mNumVertices; ++i) {
        object.vertices.push_back(context.point(world * mesh.mVertices[i]));
        Grow(context, object.vertices.back());
        const aiVector3D normal = mesh.mNormals ? (normalMatrix * mesh.mNormals[i]).NormalizeSafe() : aiVector3D(0, 1, 0);
        object.vertexNormals.push_back(AssimpContext::direction(normal));
    }
    const aiVector3D* uv = mesh.mTextureCoords[0];
    if (uv) {
        // A texture transform is baked into the coordinates: the file has nowhere to keep it.
        TextureTransform transform;
        const aiMaterial* material =
            mesh.mMaterialIndex < context.source.mNumMaterials ? context.source.mMaterials[mesh.mMaterialIndex] : nullptr;
        const bool transformed = material && TextureTransformOf(context, *material, transform);
        object.textureVertices.reserve(mesh.mNumVertices);
        for (unsigned i = 0; i < mesh.mNumVertices; ++i) {
            float u = uv[i].x, v = uv[i].y;
            if (transformed) transform.apply(u, v);
            object.textureVertices.push_back({u, v, 0});
        }
    } else {
        object.textureVertices.push_back({});   // the format wants one; every corner uses it
    }
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
        const aiFace& face = mesh.mFaces[f];
        if (face.mNumIndices != 3) continue;
        std::uint32_t a = face.mIndices[0], b = face.mIndices[1], c = face.mIndices[2];
        if (mirrored) std::swap(b, c);
        object.faces.push_back({std::uint16_t(a), std::uint16_t(b), std::uint16_t(c), 0});
        object.textureFaces.push_back(uv ? scenefile::TextureFace{a, b, c} : scenefile::TextureFace{});
        object.faceNormals.push_back(FaceNormal(object.vertices[a], object.vertices[b], object.vertices[c]));
    }
}

void ConvertNode(AssimpContext& context, const aiNode& node, const std::string& parentObject)
{
    std::string standsFor = parentObject;
    const aiMatrix4x4& world = context.world[&node];
    for (unsigned m = 0; m < node.mNumMeshes; ++m) {
        if (node.mMeshes[m] >= context.source.mNumMeshes) continue;
        const aiMesh& mesh = *context.source.mMeshes[node.mMeshes[m]];
        if (mesh.mNumFaces == 0 || mesh.mNumVertices == 0) continue;
        scenefile::ObjectRecord object;
        object.name = context.uniqueName(node.mName.C_Str(), "Object");
        object.parent = parentObject;
        WritePivot(world, object, context);
        WriteGeometry(context, mesh, world, object);
        const std::size_t materials = std::max<std::size_t>(context.out.records.materials.size(), 1);
        object.material = std::uint16_t(std::min<std::size_t>(mesh.mMaterialIndex, materials - 1));
        context.log.write("\n\n* Processing Object: %s (%u vertices, %u faces, material %u)", object.name.c_str(),
                          mesh.mNumVertices, unsigned(object.faces.size()), unsigned(object.material));
        WriteVertexColours(mesh, object);
        if (!object.vertexColours.empty()) {
            context.out.records.header.features |= scenefile::feature::kVertexColours;
            context.log.write("\nObject %s keeps its vertex colours", object.name.c_str());
        }
        if (standsFor == parentObject) standsFor = object.name;   // the node's first mesh stands for it
        context.out.records.objects.push_back(std::move(object));
        context.objectSources.push_back({&node, &mesh});
    }
    for (unsigned i = 0; i < node.mNumChildren; ++i)
        if (node.mChildren[i]) ConvertNode(context, *node.mChildren[i], standsFor);
}
}  // namespace

void ConvertMeshes(AssimpContext& context)
{
    if (context.source.mRootNode) ConvertNode(context, *context.source.mRootNode, "");
}

}  // namespace aseimport
