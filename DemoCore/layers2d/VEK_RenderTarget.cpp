/*
 * Implements RenderTarget, an off-screen colour-and-depth surface whose picture is copied into a
 * texture and laid over the screen. Initialise sets the defaults, then checks for framebuffer
 * objects, the size limit and the show's image budget before making the renderbuffers, framebuffer
 * and textures. A frame runs BeginCapture (save the main frame, bind the surface), the scene
 * drawing, Capture (optional radial blur, copy into the texture) and EndCapture (darkening,
 * restore); DrawToScreen then darkens the screen area and draws the texture over it. Keep and
 * PutBack copy the surface and texture to memory and back for the same size.
 */
#include "VEK_RenderTarget.h"

#include "VEK_2D_Text.h"
#include "vekPlatform.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {
// Layer images are small; this bounds what a script can make a layer allocate.
constexpr int kMaxTargetSide = 4096;
// Inset per pass set by SetRadial, the same as RadialBlur's default.
constexpr float kRadialInsetStep = 0.02f;

void ShowTargetMessage(const char* text) { plat::ShowMessage(text2d::kTargetCaption, text); }

// The driver's message is shown once per process, however many layers ask.
void ReportNoFramebuffers()
{
    static bool reported = false;
    if (reported) return;
    reported = true;
    ShowTargetMessage(text2d::kNoFramebuffers);
}

int LargestSide()
{
    GLint texture = 0, renderbuffer = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    // Example: limits 8192 and 16384 give 8192, then capped to 4096.
    int side = texture < renderbuffer ? texture : renderbuffer;
    return side < kMaxTargetSide ? side : kMaxTargetSide;
}

bool HasAnisotropy()
{
    const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return list && std::strstr(list, "GL_EXT_texture_filter_anisotropic");
}
}  // namespace

// With the defaults, index 4 selects GL_SRC_ALPHA here; in the destination table 1 selects GL_ONE
// and 4 GL_SRC_ALPHA.
const GLenum RenderTarget::kSourceTable[kSourceFactors] = {
    GL_ZERO,      GL_ONE,           GL_DST_COLOR,           GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA,
    GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE};
const GLenum RenderTarget::kDestinationTable[kDestinationFactors] = {
    GL_ZERO,      GL_ONE,           GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR,
    GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA};

RenderTarget::~RenderTarget() { Release(); }

namespace {
// Counted before CreateSurface, so a surface that turns out incomplete still counts.
long surfacesCreated = 0;
}

long RenderTarget::SurfacesCreated() { return surfacesCreated; }

bool RenderTarget::Initialise(int layerIndex, int surfaceWidth, int surfaceHeight, int screenWidth, int screenHeight,
                              int captureTextures)
{
    // Frees the previous GL objects and budget, so a second Initialise starts from nothing.
    Release();
    index = layerIndex;
    width = surfaceWidth;
    height = surfaceHeight;
    // Example: 0 becomes 1; anything above kMaxTextures becomes kMaxTextures.
    textureCount = captureTextures < 1 ? 1 : (captureTextures > kMaxTextures ? kMaxTextures : captureTextures);

    // The defaults hold even for a target that could not be created.
    strength = 0.6f;
    blur = 0.03f;
    radial = post::RadialBlur{};
    radialOn = false;
    // Drawn with (GL_SRC_ALPHA, GL_ONE) and darkened with (GL_SRC_ALPHA, GL_SRC_ALPHA).
    drawSource = 4;
    drawDestination = 1;
    darkSource = 4;
    darkDestination = 4;
    SetScreenRect(0, 0, screenWidth, screenHeight);
    RestartTrailSteps();

    api_ = gl2d::Framebuffers();
    // api_ stays null and ready false, so the methods that reach api_ return first.
    if (!api_) {
        ReportNoFramebuffers();
        return false;
    }
    const int largest = LargestSide();
    // Example: with largest 4096, 5000 x 300 is refused, as is 0 x 300.
    if (width < 1 || height < 1 || width > largest || height > largest) {
        char message[256];
        std::snprintf(message, sizeof message, text2d::kBadTargetSize, index, width, height, largest);
        ShowTargetMessage(message);
        return false;
    }
    // Sixteen layers of 4096 x 4096 with four textures each would ask the driver for 6 GB
    // from a few lines of script: a layer's images count against what a show may hold.
    if (!memory_.Reserve(TargetBytes())) {
        char message[256];
        std::snprintf(message, sizeof message, text2d::kTargetOverBudget, index, width, height,
                      unsigned(k2d::ImageBudget::Show().Cap() >> 20));
        ShowTargetMessage(message);
        return false;
    }
    ++surfacesCreated;
    if (!CreateSurface()) {
        char message[256];
        std::snprintf(message, sizeof message, text2d::kTargetIncomplete, index, width, height);
        ShowTargetMessage(message);
        // Only the framebuffer and renderbuffers exist yet; textures are still zero and skipped.
        ready = true;  // so that Release frees what was made
        Release();
        return false;
    }
    CreateTextures();
    ready = true;
    // Needs ready set, else Clear returns without defining the surface and texture.
    Clear();
    return true;
}

bool RenderTarget::CreateSurface()
{
    // Read first and rebound below, so creating a target leaves the caller's bindings as they
    // were.
    GLint previousFramebuffer = 0, previousRenderbuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previousRenderbuffer);

    api_->genRenderbuffers(1, &colourBuffer_);
    api_->bindRenderbuffer(GL_RENDERBUFFER, colourBuffer_);
    api_->renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    api_->genRenderbuffers(1, &depthBuffer_);
    api_->bindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
    api_->renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
    api_->genFramebuffers(1, &framebuffer_);
    api_->bindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    api_->framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colourBuffer_);
    api_->framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer_);
    const GLenum status = api_->checkFramebufferStatus(GL_FRAMEBUFFER);

    api_->bindFramebuffer(GL_FRAMEBUFFER, GLuint(previousFramebuffer));
    api_->bindRenderbuffer(GL_RENDERBUFFER, GLuint(previousRenderbuffer));
    return status == GL_FRAMEBUFFER_COMPLETE;
}

void RenderTarget::CreateTextures()
{
    GLint previousTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    // Only textures[0] gets storage and parameters; it is the one Capture, Clear and DrawToScreen
    // use.
    glGenTextures(textureCount, textures);
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // A non-mipmap minification filter keeps the single-level texture complete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    // RGBA from the start, so that each capture is a copy into existing storage. The
    // contents are defined by the first Clear.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (HasAnisotropy()) {
        GLfloat largest = 1.0f;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &largest);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, largest);
    }
    glBindTexture(GL_TEXTURE_2D, GLuint(previousTexture));
}

void RenderTarget::SetBlend(int blenda, int blendb, int blendc, int blendd)
{
    // The last entry of each table is never selected.
    drawSource = int(uint32_t(blenda) % 8u);
    drawDestination = int(uint32_t(blendb) % 7u);
    darkSource = int(uint32_t(blendc) % 8u);
    darkDestination = int(uint32_t(blendd) % 7u);
}

void RenderTarget::SetAlphas(float blurAlpha, float strengthAlpha)
{
    blur = blurAlpha;
    strength = strengthAlpha;
}

void RenderTarget::SetScreenRect(int x, int y, int w, int h)
{
    screenX = x;
    screenY = y;
    screenW = w;
    screenH = h;
}

void RenderTarget::SetRadial(float alphaHigh, float alphaLow, int passes)
{
    radial.passes = passes;
    radial.insetStep = kRadialInsetStep;
    // Example: 0.3, 0 and 12 passes give 0.025 per pass; zero passes give step 0 and draw nothing.
    radial.alphaStep = passes > 0 ? (alphaHigh - alphaLow) / float(passes) : 0.0f;
}

void RenderTarget::BeginCapture()
{
    // capturing_ keeps a second call from pushing the attribute stacks again.
    if (!active || !ready || capturing_) return;
    saved_.Save();
    api_->bindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    // Only depth is cleared: the colour keeps last frame's darkened picture for the scene to draw
    // over.
    glClear(GL_DEPTH_BUFFER_BIT);
    capturing_ = true;
}

void RenderTarget::Capture()
{
    if (!capturing_) return;
    // Drawn before the copy, so the blur uses the previous frame's capture still in the texture.
    if (radialOn) post::DrawRadialBlur(SurfaceArea(), textures[0], radial);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    // Copies width x height from the bound surface's lower-left corner into existing storage.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
}

void RenderTarget::EndCapture()
{
    if (!capturing_) return;
    // Over the whole surface: the next frame starts from this darkened image.
    const int steps = darkSteps_.DueAt(plat::PerfCounter(), plat::PerfFrequency(), StepClock::kStepsPerSecond);
    for (int step = 0; step < steps; ++step)
        post::DrawDarkeningQuad(SurfaceArea(), kSourceTable[darkSource], kDestinationTable[darkDestination], blur);
    // After the darkening, so it lands in the surface, not the main frame.
    saved_.Restore(*api_);
    capturing_ = false;
}

void RenderTarget::RestartTrailSteps() { darkSteps_.Anchor(plat::PerfCounter()); }

void RenderTarget::DrawToScreen()
{
    if (!active || !ready) return;
    const GLenum darkFrom = kSourceTable[darkSource], darkTo = kDestinationTable[darkDestination];
    // Darkening the screen first lets the texture be laid over the dimmed picture.
    post::DrawDarkeningQuad(ScreenArea(), darkFrom, darkTo, blur);
    post::DrawTextureOver(ScreenArea(), textures[0], kSourceTable[drawSource], kDestinationTable[drawDestination],
                          strength);
}

void RenderTarget::Clear()
{
    // During a capture another Save would nest inside the one BeginCapture made.
    if (!ready || capturing_) return;
    saved_.Save();
    api_->bindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    // The texture is zeroed too, so the first radial blur and DrawToScreen start from black.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
    saved_.Restore(*api_);
}

void RenderTarget::Keep(Kept& kept) const
{
    // Zero width marks that nothing was kept.
    kept.width = kept.height = 0;
    if (!ready || capturing_) return;
    kept.width = width;
    kept.height = height;
    kept.darkSteps = darkSteps_;
    // Example: 256 x 128 needs 131072 bytes for each buffer.
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * 4;
    kept.surface.resize(bytes);
    kept.capture.resize(bytes);
    gl2d::SavedFrameState saved;
    saved.Save();
    api_->bindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    // RGBA rows are a multiple of 4 bytes, so rows pack without padding; Save's client push
    // restores these.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, kept.surface.data());
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, kept.capture.data());
    saved.Restore(*api_);
}

bool RenderTarget::PutBack(const Kept& kept)
{
    // Nothing kept and nothing made is a match.
    if (kept.width == 0 && !ready) return true;
    if (!ready || capturing_ || kept.width != width || kept.height != height) return false;
    gl2d::SavedFrameState saved;
    saved.Save();
    api_->bindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, width, height);
    // The kept bytes go in as they are: nothing between the pixels and the surface.
    for (GLenum test : {GL_BLEND, GL_DEPTH_TEST, GL_ALPHA_TEST, GL_SCISSOR_TEST, GL_STENCIL_TEST, GL_FOG, GL_TEXTURE_2D,
                        GL_COLOR_LOGIC_OP, GL_DITHER})
        glDisable(test);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // With identity matrices, (-1,-1) is the viewport's lower-left corner.
    glRasterPos2f(-1.0f, -1.0f);   // the surface's lower-left pixel
    glPixelZoom(1.0f, 1.0f);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glDrawPixels(width, height, GL_RGBA, GL_UNSIGNED_BYTE, kept.surface.data());
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, kept.capture.data());
    saved.Restore(*api_);
    darkSteps_.ContinueFrom(kept.darkSteps);   // the steps stand where the kept run's stood
    return true;
}

void RenderTarget::Release()
{
    // Restores the main frame before its objects are deleted.
    if (capturing_) EndCapture();
    if (ready) {
        // Only when ready, as api_ is set then.
        if (textures[0]) glDeleteTextures(textureCount, textures);
        if (framebuffer_) api_->deleteFramebuffers(1, &framebuffer_);
        if (colourBuffer_) api_->deleteRenderbuffers(1, &colourBuffer_);
        if (depthBuffer_) api_->deleteRenderbuffers(1, &depthBuffer_);
    }
    for (GLuint& texture : textures) texture = 0;
    framebuffer_ = colourBuffer_ = depthBuffer_ = 0;
    memory_.Reset();
    ready = false;
    active = false;
}

std::size_t RenderTarget::TargetBytes() const
{
    // The colour surface and its 16-bit depth beside the capture textures the driver keeps.
    const std::size_t pixels = std::size_t(width) * std::size_t(height);
    // Example: 256 x 256 with one texture gives 65536 x 6 = 393216 bytes plus one texture's upload
    // size.
    return pixels * (4 + 2) + std::size_t(textureCount) * k2d::UploadedBytes(uint32_t(width), uint32_t(height), false);
}
