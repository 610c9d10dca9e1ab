/*
 * Small GL state helpers for the renderer. Two file-local values record whether multitexture is
 * switched off for a test and which texture unit was selected last. Unit selection and the
 * coordinate senders check HasMultitexture before they touch the multitexture entry points.
 * Material blend and combine indices map to fixed GL factors and environment modes.
 */
#include "VEK_RenderState.h"

namespace rgl {
namespace {
// Set only through SetMultitextureDisabled; while true, HasMultitexture reports false even when
// both entry points were found.
bool disabledForTest = false;
int activeUnit = 0;

struct BlendEntry {
    GLenum source, destination;
};
// The position in this table is the material's blend index: for example, index 1 gives additive
// blending weighted by source alpha.
constexpr BlendEntry kBlendTable[] = {
    {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
    {GL_SRC_ALPHA, GL_ONE},
    {GL_ONE_MINUS_SRC_COLOR, GL_ONE},
    {GL_SRC_ALPHA, GL_DST_COLOR},
    {GL_SRC_ALPHA, GL_SRC_ALPHA},
    {GL_DST_ALPHA, GL_ONE},
    {GL_ONE, GL_SRC_ALPHA},
};
}  // namespace

MultitextureApi& Multitexture()
{
    static MultitextureApi api;
    return api;
}

bool HasMultitexture()
{
    const MultitextureApi& api = Multitexture();
    return !disabledForTest && api.activeTexture && api.multiTexCoord2f;
}

void SetMultitextureDisabled(bool disabled)
{
    // Unit 0 is made active on the driver first, because once disabled, SelectTextureUnit can no
    // longer issue the switch back.
    if (disabled && HasMultitexture()) SelectTextureUnit(0);
    disabledForTest = disabled;
    activeUnit = 0;
}

bool SelectTextureUnit(int unit)
{
    if (!HasMultitexture()) return unit == 0;
    // The unit number offsets the first unit's enum, so unit 1 selects GL_TEXTURE1_ARB.
    Multitexture().activeTexture(GLenum(GL_TEXTURE0_ARB + unit));
    activeUnit = unit;
    return true;
}

int ActiveTextureUnit() { return activeUnit; }

// The entry point is captured once here, so a sender made before multitexture is switched off
// keeps using it.
TexCoordSender::TexCoordSender() : multiTexCoord_(HasMultitexture() ? Multitexture().multiTexCoord2f : nullptr) {}

void TexCoord(int unit, float u, float v) { TexCoordSender()(unit, u, v); }

bool BlendFactors(std::uint8_t index, GLenum& source, GLenum& destination)
{
    // The table has seven entries, so an index of 7 or more returns false and leaves both outputs
    // untouched.
    if (index >= sizeof kBlendTable / sizeof kBlendTable[0]) return false;
    source = kBlendTable[index].source;
    destination = kBlendTable[index].destination;
    return true;
}

void SetBlendByIndex(std::uint8_t index)
{
    GLenum source, destination;
    if (BlendFactors(index, source, destination)) glBlendFunc(source, destination);
}

void SetCombineByIndex(std::uint8_t index)
{
    switch (index) {
    case 0: SetTextureEnv(GL_MODULATE); break;
    case 1: SetTextureEnv(GL_ADD); break;
    case 2: SetTextureEnv(GL_BLEND); break;
    case 3: SetTextureEnv(GL_DECAL); break;
    case 4:
        // The texture colour scaled by the alpha of the environment colour.
        SetTextureEnv(GL_COMBINE_ARB);
        // The GL_MODULATE combine multiplies source 0 (the texture's colour) by source 1 (the
        // constant colour's alpha).
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_MODULATE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, GL_TEXTURE);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB_ARB, GL_SRC_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_ARB, GL_CONSTANT_ARB);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB_ARB, GL_SRC_ALPHA);
        break;
    default: break;
    }
}

void SetSphereMap(bool on)
{
    if (on) {
        // The mode is written only when generation is turned on; turning it off only disables S
        // and T.
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    }
    SetTexGen(on);
}

void SetTexGen(bool on)
{
    SetEnabled(GL_TEXTURE_GEN_S, on);
    SetEnabled(GL_TEXTURE_GEN_T, on);
}

void SetTextureEnv(GLint mode) { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode); }

void SetEnabled(GLenum capability, bool on)
{
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}

}  // namespace rgl
