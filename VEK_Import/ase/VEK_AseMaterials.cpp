// The material section: "*MATERIAL_COUNT" records from the material list, each read
// inside its own "*MATERIAL n" block (sub-materials inside their "*SUBMATERIAL" blocks),
// so a material without a bitmap keeps an empty bitmap name.
#include "VEK_AseSections.h"
#include "scene/VEK_ImportTexts.h"
#include "scene/VEK_MaterialConversion.h"
#include "scene/VEK_TextureImport.h"

#include <algorithm>
#include <cstdio>

namespace aseimport {
namespace {
using scenefile::Vec3;

constexpr long long kMaxSubMaterials = 10;   // a multi-material's slots 1..9 plus itself

// The surface fields shared by materials and sub-materials, as the file gives them.
struct Surface {
    Vec3 ambient, diffuse, specular;
    float shine = 0, shineStrength = 0, transparency = 0, wireSize = 0;
    bool twoSided = false;
    bool cutout = false;
};

float FirstReal(const AseText& text, Span span, std::string_view keyword)
{
    Cursor cursor(text, span);
    return cursor.find(keyword) ? cursor.real() : 0.0f;
}

Vec3 FirstColour(const AseText& text, Span span, std::string_view keyword)
{
    Cursor cursor(text, span);
    Vec3 colour;
    if (!cursor.find(keyword)) return colour;
    colour.x = cursor.real();
    colour.y = cursor.real();
    colour.z = cursor.real();
    return colour;
}

Surface ReadSurface(const AseText& text, Span span)
{
    Surface surface;
    surface.ambient = FirstColour(text, span, "*MATERIAL_AMBIENT");
    surface.diffuse = FirstColour(text, span, "*MATERIAL_DIFFUSE");
    surface.specular = FirstColour(text, span, "*MATERIAL_SPECULAR");
    surface.shine = FirstReal(text, span, "*MATERIAL_SHINE");
    surface.shineStrength = FirstReal(text, span, "*MATERIAL_SHINESTRENGTH");
    surface.transparency = FirstReal(text, span, "*MATERIAL_TRANSPARENCY");
    surface.wireSize = FirstReal(text, span, "*MATERIAL_WIRESIZE");
    surface.twoSided = Cursor(text, span).findAtLevel("*MATERIAL_TWOSIDED");
    return surface;
}

// The surface as the material record stores it; Record is a material or a sub-material.
template <typename Record>
void StoreSurfaceIn(Record& record, const Surface& surface, const Vec3& sceneAmbient)
{
    // Max: MATERIAL_SHINE is the glossiness, MATERIAL_SHINESTRENGTH the specular level.
    const StoredSurface stored = StoreSurface({surface.ambient, surface.diffuse, surface.specular, surface.shine,
                                               surface.shineStrength, surface.transparency, surface.twoSided,
                                               surface.cutout},
                                              sceneAmbient);
    record.ambient = stored.ambient;
    record.diffuse = stored.diffuse;
    record.specular = stored.specular;
    record.shine = stored.shine;
    record.shineStrength = stored.shineStrength;
    record.transparency = stored.transparency;
    record.wireSize = surface.wireSize;
}

std::string FirstQuoted(const AseText& text, Span span, std::string_view keyword)
{
    Cursor cursor(text, span);
    return cursor.find(keyword) ? cursor.quoted() : std::string();
}

// The bitmap of the map block called map ("*MAP_DIFFUSE", "*MAP_OPACITY") of the material
// itself (not of its sub-materials); "" when it has none.
std::string MapBitmap(const AseText& text, Span span, std::string_view map)
{
    Cursor cursor(text, span);
    return cursor.findAtLevel(map) ? FirstQuoted(text, cursor.block(), "*BITMAP") : std::string();
}

// The bitmap's file name without its directories (either kind of slash).
std::string BareName(const std::string& path)
{
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Fills one material record at a time from its block and writes it with the scene file's
// writer, the embedded texture files (when asked for) after its bitmap names.
class MaterialWriter {
public:
    explicit MaterialWriter(SectionContext& context) : context_(context), text_(context.text) {}

    void write(std::uint32_t index, Span material)
    {
        const std::string name = FirstQuoted(text_, material, "*MATERIAL_NAME");
        context_.log.write(text::kConvertingMaterial, name.c_str());
        context_.showConsoleMessage(text::kMaterialExported, name);
        long long subCount = 0;
        const bool multi = isMulti(material, name, subCount);
        start();
        record_.index = index;
        record_.name = context_.recordName(name, "Material", index);
        record_.multi = multi;
        StoreSurfaceIn(record_, surfaceOf(multi ? firstSub(material) : material), context_.sceneAmbient);
        if (!multi) {
            record_.selfIllumination = FirstReal(text_, material, "*MATERIAL_SELFILLUM");
            record_.bitmap = bitmapOf(material);
            finish();
            return;
        }
        Cursor cursor(text_, material);
        for (long long slot = 0; slot < subCount; ++slot) {
            if (!cursor.findAtLevel("*SUBMATERIAL"))
                context_.fail(FormatText(text::kTooFewSubMaterials, name.c_str(), subCount, std::size_t(slot)));
            addSubMaterial(unsigned(slot), context_.requireBlock(cursor, "*SUBMATERIAL"), name);
        }
        finish();
    }

    // The material of objects without one: lit in their wireframe colour, as the
    // artist's viewport shows them.
    void writeWireColour(std::uint32_t index, const Vec3& colour)
    {
        const std::string name = FormatText("WireColour%u", unsigned(index - context_.fileMaterialCount));
        context_.log.write(text::kConvertingMaterial, name.c_str());
        start();
        record_.index = index;
        record_.name = name;
        Surface surface;
        surface.ambient = surface.diffuse = colour;
        StoreSurfaceIn(record_, surface, context_.sceneAmbient);
        finish();   // no bitmap: an embedded file of none is empty
    }

private:
    void start()
    {
        record_ = scenefile::MaterialRecord{};
        embedded_.clear();
    }

    void finish()
    {
        scenefile::WriteMaterial(context_.out, record_, context_.options.embedTextures ? &embedded_ : nullptr);
    }

    // A class beginning with 'M' ("Multi/Sub-Object") with at most 10 sub-materials.
    bool isMulti(Span material, const std::string& name, long long& subCount)
    {
        Cursor cursor(text_, material);
        if (!cursor.find("*MATERIAL_CLASS")) return false;
        const std::string materialClass = cursor.quoted();
        if (materialClass.empty() || materialClass[0] != 'M') return false;
        Cursor count(text_, material);
        subCount = count.find("*NUMSUBMTLS") ? count.integer() : 0;
        context_.checkRange(subCount, 0xFFFF, "the sub-material count of material", name);
        if (subCount <= kMaxSubMaterials) return true;
        context_.log.write(text::kMultiAsPlain, name.c_str(), subCount);
        subCount = 0;
        return false;
    }

    // A multi-material's faces of id 0 show its first sub-material, so its own colours are
    // that sub-material's (its own are not shown in the artist's tool either).
    Span firstSub(Span material) const
    {
        Cursor cursor(text_, material);
        return cursor.findAtLevel("*SUBMATERIAL") ? cursor.block() : material;
    }

    // An opacity map makes a cut-out, unless textures are embedded (they stay as they are).
    bool isCutout(Span span) const
    {
        return !context_.options.embedTextures && !MapBitmap(text_, span, "*MAP_OPACITY").empty();
    }

    Surface surfaceOf(Span span) const
    {
        Surface surface = ReadSurface(text_, span);
        surface.cutout = isCutout(span);
        return surface;
    }

    void addSubMaterial(unsigned slot, Span sub, const std::string& baseName)
    {
        const std::string name = FirstQuoted(text_, sub, "*MATERIAL_NAME");
        context_.log.write(text::kSubMaterial, slot, name.c_str(), baseName.c_str());
        scenefile::SubMaterialRecord& record = record_.subMaterials.emplace_back();
        record.name = context_.recordName(name, "SubMaterial", slot);
        StoreSurfaceIn(record, surfaceOf(sub), context_.sceneAmbient);
        record.bitmap = bitmapOf(sub);
    }

    // The bitmap name to store. Pictures the engine does not read are named as the JPEG
    // the import makes of them; an embedded texture is read here, in file order.
    std::string bitmapOf(Span span)
    {
        if (isCutout(span)) return cutoutName(span);
        const std::string written = FirstQuoted(text_, span, "*BITMAP");
        const std::string bitmap = BareName(written);
        if (context_.options.embedTextures) {
            std::string stored = context_.fitName(bitmap);
            embed(bitmap, stored);
            return stored;
        }
        auto& bitmaps = context_.bitmaps;
        std::string stored = context_.fitName(EngineTextureName(bitmap));
        if (!bitmap.empty() && std::find(bitmaps.begin(), bitmaps.end(), written) == bitmaps.end())
            bitmaps.push_back(written);
        return stored;
    }

    // A cut-out's texture is made at import from its colour and opacity maps.
    std::string cutoutName(Span span)
    {
        CutoutTexture cutout{MapBitmap(text_, span, "*MAP_DIFFUSE"), MapBitmap(text_, span, "*MAP_OPACITY"), {}};
        auto& cutouts = context_.cutouts;
        for (int number = 0;; ++number) {
            cutout.name = context_.fitName(CutoutTextureName(BareName(cutout.colour), BareName(cutout.opacity), number));
            const auto named = std::find_if(cutouts.begin(), cutouts.end(),
                                            [&](const CutoutTexture& other) { return other.name == cutout.name; });
            if (named == cutouts.end()) {
                cutouts.push_back(cutout);
                break;
            }
            if (named->colour == cutout.colour && named->opacity == cutout.opacity) break;   // made once
        }
        return cutout.name;
    }

    // The bytes this record adds to the file up to the bitmap name about to be stored: its
    // fields so far and the files embedded after its earlier bitmaps.
    std::uint64_t bytesThroughLatestBitmap(const std::string& storedName)
    {
        scenefile::MaterialRecord sofar = record_;
        if (sofar.multi) sofar.subMaterials.back().bitmap = storedName;
        else sofar.bitmap = storedName;
        scenefile::ByteWriter written;
        scenefile::WriteMaterial(written, sofar);
        std::uint64_t total = written.size();
        for (const auto& file : embedded_) total += 4 + file.size();
        return total;
    }

    // Reads the texture file to embed after the bitmap name; a material without a bitmap
    // has nothing to embed and gets an empty one. The file may not grow the scene file past
    // its limit, counted as the bytes come in.
    void embed(const std::string& bitmap, const std::string& storedName)
    {
        std::vector<std::uint8_t> bytes;
        if (bitmap.empty()) {
            embedded_.push_back(std::move(bytes));
            return;
        }
        const std::uint64_t before = bytesThroughLatestBitmap(storedName);
        const std::string path = context_.options.texturePrefix + bitmap;
        // Only a file inside the readable folders is embedded: the scene file travels.
        if (const std::string refusal = showfiles::ReadRefusal(path, context_.options.readable); !refusal.empty())
            context_.fail(text::kFatalCaption, "*BITMAP \"" + bitmap + "\" is not embedded: " + refusal);
        if (!showfiles::ReadRegularFile(path, showfiles::kMaxImageFileBytes, bytes))
            context_.fail(text::kFatalCaption, FormatText(text::kTextureNotFound, path.c_str()));
        context_.checkSize(before + bytes.size());
        embedded_.push_back(std::move(bytes));
    }

    SectionContext& context_;
    const AseText& text_;
    scenefile::MaterialRecord record_;          // the material being filled
    scenefile::EmbeddedTextures embedded_;      // its texture files, when they are embedded
};
}  // namespace

namespace {
// The block whose surface material index of the list shows on faces of id 0: the
// material's own, or a multi-material's first sub-material's. False when there is none.
bool ShownMaterialBlock(const SectionContext& context, long long index, Span& material)
{
    if (index < 0 || index >= (long long)context.fileMaterialCount) return false;
    Cursor cursor(context.text, context.layout.materialList);
    for (long long i = 0; i <= index; ++i) {
        if (!cursor.findAtLevel("*MATERIAL")) return false;
        material = cursor.block();
    }
    Cursor sub(context.text, material);
    if (sub.findAtLevel("*SUBMATERIAL")) material = sub.block();
    return true;
}
}  // namespace

bool MaterialDrawnTwoSided(const SectionContext& context, long long index)
{
    Span material;
    return ShownMaterialBlock(context, index, material) &&
           Cursor(context.text, material).findAtLevel("*MATERIAL_TWOSIDED");
}

UvPlacement MaterialUvPlacement(const SectionContext& context, long long index)
{
    UvPlacement placement;
    Span material;
    if (!ShownMaterialBlock(context, index, material)) return placement;
    Cursor map(context.text, material);
    if (!map.findAtLevel("*MAP_DIFFUSE")) return placement;
    const Span diffuse = map.block();
    placement.uOffset = FirstReal(context.text, diffuse, "*UVW_U_OFFSET");
    placement.vOffset = FirstReal(context.text, diffuse, "*UVW_V_OFFSET");
    Cursor tiling(context.text, diffuse);
    if (tiling.find("*UVW_U_TILING")) placement.uTiling = tiling.real();
    Cursor vTiling(context.text, diffuse);
    if (vTiling.find("*UVW_V_TILING")) placement.vTiling = vTiling.real();
    placement.angle = FirstReal(context.text, diffuse, "*UVW_ANGLE");
    return placement;
}

std::uint32_t ListedMaterialCount(SectionContext& context)
{
    if (!context.layout.hasMaterialList) return 0;
    Cursor cursor(context.text, context.layout.materialList);
    const long long count = cursor.findAtLevel("*MATERIAL_COUNT") ? cursor.integer() : 0;
    return std::uint32_t(context.checkRange(count, 0xFFFF, "the number of", "materials"));
}

std::uint32_t WriteMaterials(SectionContext& context)
{
    const std::uint32_t count = context.fileMaterialCount;
    MaterialWriter writer(context);
    if (count > 0) {
        Cursor cursor(context.text, context.layout.materialList);
        for (std::uint32_t index = 0; index < count; ++index) {
            if (!cursor.findAtLevel("*MATERIAL"))
                context.fail(FormatText(text::kTooFewMaterials, (long long)count, std::size_t(index)));
            writer.write(index, context.requireBlock(cursor, "*MATERIAL"));
            context.checkSize(0);
        }
    }
    const auto& wireColours = context.wireColourMaterials;
    context.checkRange((long long)count + (long long)wireColours.size(), 0xFFFF, "the number of", "materials");
    for (std::size_t i = 0; i < wireColours.size(); ++i)
        writer.writeWireColour(std::uint32_t(count + i), wireColours[i]);
    return std::uint32_t(count + wireColours.size());
}

}  // namespace aseimport
