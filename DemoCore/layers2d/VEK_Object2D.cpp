/*
 * Implements the fader cycle and the layer calls of Object2D. Start arms an object; Update, once
 * per tick, raises alpha by the fade-in speed in phase 0, switches to phase 1 at maxAlpha, runs
 * the hold down through StepHold, then lowers alpha by the fade-out speed until it reaches 0 and
 * the object finishes. Draw sends a shader object to its ShaderLayer, a layer to its render target
 * and anything else to DrawFader. Skins are held by shared pointer so objects can share one load,
 * whose textures go with the last holder.
 */
#include "VEK_Object2D.h"

#include "VEK_2D_Flash.h"
#include "VEK_Text.h"
#include "vekPlatform.h"

#include <cstring>

namespace {
// When the hold last stepped, for all objects together: while one object steps, the
// others wait for the next second.
uint32_t holdLastTick = 0;
}  // namespace

Object2D::~Object2D() { ReleaseImages(); }

void Object2D::SetUpFader(float areaWidth, float areaHeight)
{
    width = areaWidth;
    height = areaHeight;
    active = false;
    phase = 0;
    finished = true;
    ReleaseImages();
}

void Object2D::SetColour(float r, float g, float b)
{
    red = r;
    green = g;
    blue = b;
    active = false;
    finished = true;
    phase = 0;
    alpha = 0.0f;
    fadeInSpeed = fadeOutSpeed = kDefaultFadeSpeed;
}

// Example: mode 3 is stored as 3; 300 or -1 becomes 255.
void Object2D::SetBlendMode(int mode) { blendFunc = (mode < 0 || mode > 255) ? 255 : static_cast<unsigned char>(mode); }

void Object2D::SetName(const char* text) { CopyText(name, text); }

void Object2D::SetArea(float areaX, float areaY, float areaWidth, float areaHeight)
{
    x = areaX;
    y = areaY;
    width = areaWidth;
    height = areaHeight;
    updateEnabled = true;
}

namespace {
// The textures go with the last holder of the skin (while the GL context is there: objects
// release their images before it goes).
struct SkinRelease {
    void operator()(k2d::SkinTextures* skin) const
    {
        // Both names are deleted together; a zero name in the pair is ignored by GL.
        if (skin->textures[0] || skin->textures[1]) glDeleteTextures(2, skin->textures);
        delete skin;
    }
};
}  // namespace

bool Object2D::LoadSkin(const char* path, bool withMask)
{
    ReleaseImages();
    // The deleter is fixed at creation, so it also runs for copies handed to other objects through
    // ShareSkin.
    std::shared_ptr<k2d::SkinTextures> loaded(new k2d::SkinTextures, SkinRelease{});
    const bool read = k2d::LoadSkin(path, withMask, smooth, *loaded);
    // Kept even when reading failed, so Skin shows what was filled in and the deleter frees any
    // textures already made.
    skin_ = std::move(loaded);
    return read;
}

void Object2D::ShareSkin(std::shared_ptr<const k2d::SkinTextures> loaded)
{
    ReleaseImages();
    skin_ = std::move(loaded);
}

const k2d::SkinTextures& Object2D::Skin() const
{
    // A function static, so the returned reference stays valid when no skin is held.
    static const k2d::SkinTextures kNone;
    return skin_ ? *skin_ : kNone;
}

void Object2D::ReleaseImages()
{
    skin_.reset();
    shader.reset();
}

void Object2D::Start()
{
    // A Start while active is ignored, so a running fade is not restarted.
    if (active) return;
    hold = true;
    finished = false;
    alpha = 0.0f;
    active = true;
    if (shader) shader->Restart();
}

void Object2D::Reset()
{
    alpha = 0.0f;
    finished = false;
    phase = 0;
    active = false;
}

void Object2D::ResetHoldClock(uint32_t tick) { holdLastTick = tick; }

void Object2D::StepHold()
{
    // Unsigned difference: right across the wrap of the millisecond clock.
    const uint32_t now = plat::TickCount();
    // Example: last tick 4294967000 and now 700 after the wrap differ by 996, not yet a step; 4 ms
    // later the difference is 1000 and the step happens.
    if (now - holdLastTick >= kHoldStepMs) {
        holdLastTick = now;
        holdTime -= kHoldStep;
    }
    // Example: holdTime 2 becomes 1.1, 0.2, then -0.7 over three steps, so the hold ends on the
    // third.
    if (holdTime < 0.0f) hold = false;
}

void Object2D::Update()
{
    if (!updateEnabled || finished) return;
    // Checked before the fade-in, so the tick that reaches maxAlpha does not also start the hold.
    if (phase == 1) {
        if (hold) StepHold();
        else alpha -= fadeOutSpeed;
    }
    if (phase == 0 && alpha < maxAlpha) alpha += fadeInSpeed;
    // Example with speed 0.14 and maxAlpha 1: seven ticks give 0.98, the eighth 1.12 and phase 1;
    // alpha is not clamped to maxAlpha.
    if (alpha >= maxAlpha) phase = 1;
    if (alpha <= 0.0f) {
        alpha = 0.0f;
        finished = true;
        phase = 0;
        active = false;
    }
}

void Object2D::Draw(const shaderfx::FrameInputs* inputs)
{
    if (!active) return;
    if (shader) {
        // Without inputs a shader object draws nothing this frame and never falls through to the
        // fader.
        if (inputs) shader->Draw(*inputs, alpha, blendFunc, width, height);
        return;
    }
    if (isLayer) {
        if (TakesPart()) target.DrawToScreen();
        return;
    }
    DrawFader(*this);
}

bool Object2D::SetUpLayer(int index, int xres, int yres, int screenWidth, int screenHeight, int blenda, int blendb,
                          int blendc, int blendd, float blurAlpha, float strengthAlpha)
{
    isLayer = true;
    layerEnabled = false;
    // The next two calls run even when this fails, overwriting the defaults Initialise set.
    const bool made = target.Initialise(index, xres, yres, screenWidth, screenHeight, 1);
    target.SetBlend(blenda, blendb, blendc, blendd);
    target.SetAlphas(blurAlpha, strengthAlpha);
    target.SetActive(false);
    return made;
}

void Object2D::SetSceneName(const char* text) { CopyText(sceneName, text); }

void Object2D::SetCameraName(const char* text) { CopyText(cameraName, text); }

void Object2D::ToggleLayer()
{
    layerEnabled = !layerEnabled;
    target.SetActive(layerEnabled);
}

bool Object2D::TakesPart() const
{
    return isLayer && target.IsReady() && target.active && sceneName[0] != '\0' && cameraName[0] != '\0';
}

bool Object2D::Begin()
{
    if (!TakesPart()) return false;
    target.BeginCapture();
    // BeginCapture can do nothing (already capturing), so the answer comes from IsCapturing.
    return target.IsCapturing();
}

void Object2D::End()
{
    // Both calls return at once unless capturing, so End after a false Begin has no effect.
    target.Capture();
    target.EndCapture();
}

int FindObject2D(const Object2D* slots, int first, int last, const char* text)
{
    if (!text || !*text) return -1;   // no name matches nothing, not the first unnamed slot
    for (int slot = first; slot <= last; ++slot)
        if (std::strcmp(slots[slot].name, text) == 0) return slot;
    return -1;
}
