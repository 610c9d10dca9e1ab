#include "VEK_MaterialConversion.h"

#include <algorithm>
#include <cmath>

namespace aseimport {
namespace {
using scenefile::Vec3;

// The loader keeps shininess up to 128; a little below, so rounding never passes it.
constexpr float kMaxExponent = 127.0f;
// A fully transparent surface: the loader reads an opacity of exactly 0 as opaque.
constexpr float kLeastOpacity = 1.0f / 256.0f;

float Unit(float value) { return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f; }

Vec3 Stored(const Vec3& colour) { return {1.0f - Unit(colour.x), 1.0f - Unit(colour.y), 1.0f - Unit(colour.z)}; }

Vec3 Times(const Vec3& a, const Vec3& b) { return {Unit(a.x) * Unit(b.x), Unit(a.y) * Unit(b.y), Unit(a.z) * Unit(b.z)}; }

Vec3 Scaled(const Vec3& colour, float factor)
{
    const float f = std::isfinite(factor) ? std::max(factor, 0.0f) : 0.0f;
    return {Unit(colour.x * f), Unit(colour.y * f), Unit(colour.z * f)};
}
}  // namespace

float HighlightExponent(float glossiness)
{
    return std::min(std::pow(2.0f, 10.0f * Unit(glossiness)), kMaxExponent);
}

StoredSurface StoreSurface(const ToolSurface& surface, const Vec3& sceneAmbient)
{
    StoredSurface stored;
    stored.ambient = Stored(Times(surface.ambient, sceneAmbient));
    stored.diffuse = Stored(surface.diffuse);
    stored.specular = Stored(Scaled(surface.specular, surface.specularLevel));
    stored.shine = float((surface.twoSided ? scenefile::kShineTwoSided : 0u) | (surface.cutout ? scenefile::kShineCutout : 0u));
    stored.shineStrength = HighlightExponent(surface.glossiness) / 100.0f;
    stored.transparency = std::max(1.0f - Unit(surface.transparency), kLeastOpacity);
    return stored;
}

}  // namespace aseimport
