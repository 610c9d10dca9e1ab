// Materials of the source scene: base colour (glTF) or diffuse colour and texture,
// opacity, shininess and emission. Textures, embedded in the file or beside it, become
// JPEG files in the engine's texture folder (PNG with alpha for materials cut out by it).
#include "VEK_AssimpSupport.h"
#include "VEK_Format.h"
#include "scene/VEK_ImportTexts.h"
#include "scene/VEK_MaterialConversion.h"
#include "scene/VEK_TextureImport.h"

#include <assimp/GltfMaterial.h>
#include <assimp/material.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>

namespace aseimport {
namespace {
using scenefile::Vec3;

// Sources give no ambient light of their own: a dim grey lets the sides away from the
// lights show their colour.
constexpr float kSceneAmbient = 0.25f;
constexpr float kPlainGlossiness = 0.3f;

scenefile::Vec3 Rgb(const aiColor4D& colour) { return {colour.r, colour.g, colour.b}; }

aiColor4D BaseColour(const aiMaterial& material)
{
    aiColor4D colour(1, 1, 1, 1);
    if (material.Get(AI_MATKEY_BASE_COLOR, colour) == AI_SUCCESS) return colour;
    material.Get(AI_MATKEY_COLOR_DIFFUSE, colour);
    return colour;
}

bool HasAlphaMode(const aiMaterial& material, const char* mode)
{
    aiString alphaMode;
    return material.Get(AI_MATKEY_GLTF_ALPHAMODE, alphaMode) == AI_SUCCESS && std::strcmp(alphaMode.C_Str(), mode) == 0;
}

// A glTF MASK material is cut out by its texture's alpha, not blended.
float Opacity(const aiMaterial& material, float baseAlpha)
{
    if (HasAlphaMode(material, "OPAQUE") || HasAlphaMode(material, "MASK")) return 1;
    float opacity = 1;
    material.Get(AI_MATKEY_OPACITY, opacity);
    return std::clamp(opacity * baseAlpha, 0.0f, 1.0f);
}

// How small the highlight is, 0..1: glTF's roughness, or the exponent of other formats.
float Glossiness(const aiMaterial& material)
{
    float roughness = 0, shininess = 0;
    if (material.Get(AI_MATKEY_ROUGHNESS_FACTOR, roughness) == AI_SUCCESS) return 1 - std::clamp(roughness, 0.0f, 1.0f);
    if (material.Get(AI_MATKEY_SHININESS, shininess) == AI_SUCCESS && shininess >= 1)
        return std::clamp(std::log2(shininess) / 10, 0.0f, 1.0f);
    return kPlainGlossiness;
}

ToolSurface SurfaceOf(const aiMaterial& material, const aiColor4D& base, float opacity)
{
    ToolSurface surface;
    surface.ambient = surface.diffuse = Rgb(base);
    aiColor4D specular(1, 1, 1, 1);
    material.Get(AI_MATKEY_COLOR_SPECULAR, specular);
    surface.specular = Rgb(specular);
    surface.glossiness = Glossiness(material);
    float strength = 0;
    surface.specularLevel = material.Get(AI_MATKEY_SHININESS_STRENGTH, strength) == AI_SUCCESS
                                ? std::clamp(strength, 0.0f, 1.0f)
                                : 0.5f * surface.glossiness;
    surface.transparency = 1 - opacity;
    int twoSided = 0;
    surface.twoSided = material.Get(AI_MATKEY_TWOSIDED, twoSided) == AI_SUCCESS && twoSided != 0;
    return surface;
}

// The shine flags that tile the texture mirrored: along u, along v (glTF's MIRRORED_REPEAT,
// the mirror flags of a 3DS map).
unsigned MirrorFlags(const aiMaterial& material)
{
    const auto mirrored = [&](aiTextureType type, bool u) {
        int mode = aiTextureMapMode_Wrap;
        const aiReturn found = u ? material.Get(AI_MATKEY_MAPPINGMODE_U(type, 0), mode)
                                 : material.Get(AI_MATKEY_MAPPINGMODE_V(type, 0), mode);
        return found == AI_SUCCESS && mode == aiTextureMapMode_Mirror;
    };
    unsigned flags = 0;
    for (aiTextureType type : {aiTextureType_BASE_COLOR, aiTextureType_DIFFUSE}) {
        if (mirrored(type, true)) flags |= scenefile::kShineMirrorU;
        if (mirrored(type, false)) flags |= scenefile::kShineMirrorV;
    }
    return flags;
}

float Emission(const aiMaterial& material)
{
    aiColor4D emissive(0, 0, 0, 1);
    if (material.Get(AI_MATKEY_COLOR_EMISSIVE, emissive) != AI_SUCCESS) return 0;
    return std::clamp(std::max({emissive.r, emissive.g, emissive.b}), 0.0f, 1.0f);
}

class TextureWriter {
public:
    explicit TextureWriter(AssimpContext& context) : context_(context) {}

    // The file name the material names, after the texture is queued for writing; empty
    // when the material has no texture or it cannot be read (then it is drawn untextured).
    // A cut-out's texture keeps its alpha (a PNG).
    std::string textureOf(const aiMaterial& material, const std::string& materialName, bool cutout)
    {
        aiString path;
        if (material.GetTexture(aiTextureType_BASE_COLOR, 0, &path) != AI_SUCCESS &&
            material.GetTexture(aiTextureType_DIFFUSE, 0, &path) != AI_SUCCESS)
            return "";
        const std::string source = path.C_Str();
        const std::string key = cutout ? source + "\n(cut out)" : source;
        const auto known = names_.find(key);
        if (known != names_.end()) return known->second;
        TextureFile texture;
        std::string error;
        bool tooLarge = false;
        if (!read(source, texture, error, tooLarge)) {
            context_.log.write("\nMaterial %s: its texture %s is left out (%s)", materialName.c_str(), source.c_str(),
                               error.c_str());
            // The maker can mend this one: said with the result, not only in the log.
            if (tooLarge)
                context_.notices.push_back("The texture " + source + " of " + context_.options.inputPath +
                                           " is left out: " + error);
            return names_[key] = "";
        }
        texture.name = nextName(cutout ? ".png" : ".jpg");
        context_.log.write("\nMaterial %s: texture %s written as %s", materialName.c_str(), source.c_str(),
                           texture.name.c_str());
        context_.out.textures.push_back(std::move(texture));
        return names_[key] = context_.out.textures.back().name;
    }

private:
    // Embedded in the file (a picture file's bytes, or raw texels), or a file found as the
    // ASE reader finds its bitmaps: as written, beside the source, in the texture folder.
    bool read(const std::string& source, TextureFile& texture, std::string& error, bool& tooLarge)
    {
        if (const aiTexture* embedded = context_.source.GetEmbeddedTexture(source.c_str())) {
            if (embedded->mHeight == 0)
                return DecodePicture(reinterpret_cast<const std::uint8_t*>(embedded->pcData), embedded->mWidth,
                                     std::string("embedded.") + embedded->achFormatHint, texture.width, texture.height,
                                     texture.rgba, error, &tooLarge);
            return texels(*embedded, texture, error, tooLarge);
        }
        const BitmapPlace place = FindBitmap(source, context_.options.inputPath,
                                             TextureFolderFor(context_.options.outputPath), context_.options.readable);
        if (place.path.empty()) {
            error = place.refusal.empty()
                        ? "not found beside the file, in the texture folder or in the working directory"
                        : "not read: " + place.refusal;
            return false;
        }
        return DecodePictureFile(place.path, texture.width, texture.height, texture.rgba, error, &tooLarge);
    }

    static bool texels(const aiTexture& embedded, TextureFile& texture, std::string& error, bool& tooLarge)
    {
        const std::uint64_t pixels = std::uint64_t(embedded.mWidth) * embedded.mHeight;
        error = PictureTooLarge(embedded.mWidth, embedded.mHeight);
        tooLarge = !error.empty();
        if (tooLarge) return false;
        texture.width = embedded.mWidth;
        texture.height = embedded.mHeight;
        texture.rgba.reserve(std::size_t(pixels) * 4);
        for (std::size_t i = 0; i < pixels; ++i) {
            const aiTexel& texel = embedded.pcData[i];
            texture.rgba.append({char(texel.r), char(texel.g), char(texel.b), char(texel.a)});
        }
        return true;
    }

    // Named after the scene file, numbered, within the loader's name length.
    std::string nextName(const char* extension)
    {
        const std::string suffix = "_" + std::to_string(context_.out.textures.size()) + extension;
        std::string stem = context_.options.textureStem;
        stem.resize(std::min(stem.size(), scenefile::kMaxName - suffix.size()));
        return stem + suffix;
    }

    AssimpContext& context_;
    std::map<std::string, std::string> names_;   // source texture path (and use) -> written name
};

scenefile::MaterialRecord ConvertMaterial(AssimpContext& context, TextureWriter& textures, const aiMaterial& source,
                                          std::uint32_t index, bool drawnOpaque)
{
    scenefile::MaterialRecord material;
    material.index = index;
    material.name = context.uniqueName(source.GetName().C_Str(), "Material");
    const aiColor4D base = BaseColour(source);
    const float opacity = drawnOpaque ? 1.0f : Opacity(source, base.a);
    const bool mask = HasAlphaMode(source, "MASK");
    material.bitmap = textures.textureOf(source, material.name, mask);
    ToolSurface surface = SurfaceOf(source, base, opacity);
    surface.cutout = mask && !material.bitmap.empty();
    if (surface.cutout) context.log.write("\nMaterial %s is cut out by its texture's alpha (MASK)", material.name.c_str());
    const StoredSurface stored = StoreSurface(surface, {kSceneAmbient, kSceneAmbient, kSceneAmbient});
    material.ambient = stored.ambient;
    material.diffuse = stored.diffuse;
    material.specular = stored.specular;
    material.shine = stored.shine;
    if (const unsigned mirror = material.bitmap.empty() ? 0u : MirrorFlags(source)) {
        material.shine = float(scenefile::ShineFlags(stored.shine) | mirror);
        context.out.records.header.features |= scenefile::feature::kMirroredTiling;
        context.log.write("\nMaterial %s tiles its texture mirrored%s%s", material.name.c_str(),
                          mirror & scenefile::kShineMirrorU ? " along u" : "", mirror & scenefile::kShineMirrorV ? " along v" : "");
    }
    material.shineStrength = stored.shineStrength;
    material.transparency = stored.transparency;
    material.wireSize = 1;
    material.selfIllumination = Emission(source);
    context.log.write("\nConverting Material: %s (colour %.3f %.3f %.3f, opacity %.3f, texture %s)",
                      material.name.c_str(), base.r, base.g, base.b, opacity,
                      material.bitmap.empty() ? "none" : material.bitmap.c_str());
    return material;
}

// A scene none of whose materials can be seen was not meant so: one exporter writes
// Collada's transparency with a decimal comma ("0,000000"), which reads as opacity 0.
bool EveryMaterialFullyTransparent(const aiScene& source)
{
    bool any = false;
    for (unsigned i = 0; i < source.mNumMaterials; ++i) {
        if (!source.mMaterials[i]) continue;
        any = true;
        if (Opacity(*source.mMaterials[i], BaseColour(*source.mMaterials[i]).a) > 0.0f) return false;
    }
    return any;
}
}  // namespace

void TextureTransform::apply(float& u, float& v) const
{
    const float c = std::cos(rotation), s = std::sin(rotation);
    const float su = scale[0] * u, sv = scale[1] * v;
    u = offset[0] + c * su + s * sv;
    v = offset[1] - s * su + c * sv;
}

bool TextureTransformOf(const AssimpContext& context, const aiMaterial& material, TextureTransform& transform)
{
    if (context.format != SourceFormat::gltf2) return false;
    aiUVTransform read;
    if (material.Get(AI_MATKEY_UVTRANSFORM(aiTextureType_BASE_COLOR, 0), read) != AI_SUCCESS &&
        material.Get(AI_MATKEY_UVTRANSFORM(aiTextureType_DIFFUSE, 0), read) != AI_SUCCESS)
        return false;
    // assimp's glTF reader keeps scale and rotation as the file has them and folds the
    // offset into a translation about the texture's centre, in its own V-flipped terms;
    // this undoes that fold. The conversion's coordinates are glTF's again (FlipUVs).
    const float r = read.mRotation, c = std::cos(r), s = std::sin(r);
    const float su = read.mScaling.x, sv = read.mScaling.y;
    transform.scale[0] = su;
    transform.scale[1] = sv;
    transform.rotation = r;
    transform.offset[0] = read.mTranslation.x - 0.5f * su * (1 - c + s);
    transform.offset[1] = read.mTranslation.y - 0.5f * sv * (1 - s - c) - (sv - 1);
    return std::isfinite(transform.offset[0]) && std::isfinite(transform.offset[1]) && std::isfinite(r) &&
           std::isfinite(su) && std::isfinite(sv);
}

void ConvertMaterials(AssimpContext& context)
{
    TextureWriter textures(context);
    const bool drawnOpaque = EveryMaterialFullyTransparent(context.source);
    if (drawnOpaque) {
        const std::string notice = FormatText(text::kAllMaterialsTransparent, context.options.inputPath.c_str());
        context.log.write("\n%s", notice.c_str());
        context.notices.push_back(notice);
    }
    for (unsigned i = 0; i < context.source.mNumMaterials; ++i)
        if (context.source.mMaterials[i])
            context.out.records.materials.push_back(ConvertMaterial(context, textures, *context.source.mMaterials[i],
                                                                    std::uint32_t(context.out.records.materials.size()),
                                                                    drawnOpaque));
    if (context.out.records.materials.empty()) {   // objects always name a material
        aiMaterial plain;
        context.out.records.materials.push_back(ConvertMaterial(context, textures, plain, 0, false));
    }
}

}  // namespace aseimport
