/*
 * Runs a fragment shader over the viewport each frame, with shader-site uniforms and up to four
 * channel textures. Load releases everything and loads the picture channels. Rebuild then compiles
 * the program, and FindUniforms caches the uniform locations. Draw binds the channel textures and
 * sets the per-frame uniforms. Without a feedback channel it draws a quad straight into the
 * viewport; with one it renders into one of two swapping textures through its own framebuffer,
 * then lays that texture over the screen. frame_, lastSeconds_ and hasLast_ carry iFrame and
 * iTimeDelta from draw to draw until Restart.
 */
#include "VEK_ShaderLayer.h"

#include "VEK_2D_Flash.h"
#include "VEK_GLState.h"
#include "VEK_ShaderProgram.h"

#include <cstring>
#include <ctime>

namespace shaderfx {
namespace {
// Order must match kUniformNames; each value indexes locations_.
enum Uniform {
    kResolution, kTime, kTimeDelta, kFrame, kMouse, kDate, kSampleRate, kChannelResolution,
    kChannel0, kChannel1, kChannel2, kChannel3, kOrigin, kAlpha, kUniformCount
};
constexpr const char* kUniformNames[kUniformCount] = {
    "iResolution", "iTime", "iTimeDelta", "iFrame", "iMouse", "iDate", "iSampleRate", "iChannelResolution",
    "iChannel0", "iChannel1", "iChannel2", "iChannel3", "vek_Origin", "vek_Alpha",
};
// iSampleRate used when there is no music source.
constexpr int kSilentSampleRate = 44100;

// A w x h quad from (0, 0) under an orthographic projection of the same extent, so it
// covers the viewport; the texture's (0, 0) at the lower left.
void DrawViewportQuad(float width, float height)
{
    // Only the modelview matrix is pushed and popped; the projection stays this ortho after the
    // call.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, width, 0.0, height, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(0.0f, 0.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(width, 0.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(width, height);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(0.0f, height);
    glEnd();
    glPopMatrix();
}

GLuint MakeTexture(int width, int height) { return gl2d::MakeClampedTexture(width, height, GL_RGBA8, GL_RGBA); }

void DeleteTexture(GLuint& texture)
{
    // Zeroes the handle after deleting, so repeated calls are harmless and later checks see no
    // texture.
    if (texture) glDeleteTextures(1, &texture);
    texture = 0;
}
}  // namespace

void WallDate(float (&date)[4])
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    date[0] = float(local.tm_year + 1900);
    date[1] = float(local.tm_mon);
    date[2] = float(local.tm_mday);
    // Month counts from 0 and day from 1, as struct tm gives them. The last entry is seconds since
    // midnight: 13:05:20 gives 46800 + 300 + 20 = 47120.
    date[3] = float(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
}

bool ShaderLayer::Load(const ShaderSettings& settings, std::vector<std::string>& problems)
{
    // Release comes first, so a failed build here leaves no program and the layer draws nothing.
    // Rebuild instead keeps the old program.
    Release();
    settings_ = settings;
    for (int i = 0; i < kChannels; ++i) {
        const ChannelSettings& channel = settings.channels[i];
        if (channel.kind != ChannelKind::picture) continue;
        std::string why;
        // A picture failure is only reported; the shader is still built.
        if (!pictures_[i].Load(channel.file, channel.sampling, why))
            problems.push_back(FormatError(settings.file, {0, "iChannel" + std::to_string(i) + ": " + why}));
    }
    return Rebuild(problems);
}

bool ShaderLayer::Rebuild(std::vector<std::string>& problems)
{
    std::string source, why;
    // An unreadable file, or a driver without GLSL, fails before anything changes, so program_
    // keeps what it had.
    if (!ReadShaderFile(settings_.file, source, why)) {
        problems.push_back(FormatError(settings_.file, {0, why}));
        return false;
    }
    const gl2d::ShaderApi* api = gl2d::Shaders();
    if (!api) {
        problems.push_back(FormatError(settings_.file, {0, kNoShaders}));
        return false;
    }
    std::vector<SourceError> errors;
    const GLuint program = BuildProgram(*api, source, errors);
    // Messages are passed on whether or not a program came back.
    for (const SourceError& error : errors) problems.push_back(FormatError(settings_.file, error));
    if (!program) return false;
    // The old program is deleted only once the new one exists.
    if (program_) api->deleteProgram(program_);
    program_ = program;
    FindUniforms();
    return true;
}

void ShaderLayer::FindUniforms()
{
    const gl2d::ShaderApi& api = *gl2d::Shaders();
    // Uniforms the shader does not declare get location -1, which the glUniform calls silently
    // ignore.
    for (int i = 0; i < kUniformCount; ++i) locations_[i] = api.getUniformLocation(program_, kUniformNames[i]);
    // Samplers are fixed once here: iChannelN reads texture unit N, matching the units
    // BindChannels binds. glUniform writes to the program in use, hence the useProgram pair around
    // it.
    api.useProgram(program_);
    for (int i = 0; i < kChannels; ++i) api.uniform1i(locations_[kChannel0 + i], i);
    api.useProgram(0);
    valueLocations_.clear();
    // Keeps only the values the shader declares, paired with their index in settings_.values.
    // SetValue's later changes are therefore read on each draw.
    for (std::size_t i = 0; i < settings_.values.size(); ++i) {
        const GLint location = api.getUniformLocation(program_, settings_.values[i].first.c_str());
        if (location >= 0) valueLocations_.emplace_back(location, int(i));
    }
}

void ShaderLayer::SetValue(int index, float value)
{
    // Indices outside the value list are ignored.
    if (index >= 0 && std::size_t(index) < settings_.values.size()) settings_.values[std::size_t(index)].second = value;
}

void ShaderLayer::Restart()
{
    // With hasLast_ false the next iTimeDelta is 0. With feedbackClean_ false PrepareFeedback
    // clears both textures to black again.
    frame_ = 0;
    hasLast_ = false;
    feedbackClean_ = false;
}

bool ShaderLayer::UsesFeedback() const
{
    for (const ChannelSettings& channel : settings_.channels)
        if (channel.kind == ChannelKind::feedback) return true;
    return false;
}

GLuint ShaderLayer::CopyView(const GLint (&viewport)[4])
{
    // The copy texture is remade only when the viewport size changes; otherwise the same one is
    // overwritten.
    if (viewWidth_ != viewport[2] || viewHeight_ != viewport[3]) {
        DeleteTexture(viewTexture_);
        viewTexture_ = MakeTexture(viewport[2], viewport[3]);
        viewWidth_ = viewport[2];
        viewHeight_ = viewport[3];
    }
    glBindTexture(GL_TEXTURE_2D, viewTexture_);
    // Copies from the current read framebuffer at the viewport's position, so the channel holds
    // what was drawn there so far.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, viewport[0], viewport[1], viewport[2], viewport[3]);
    return viewTexture_;
}

GLuint ShaderLayer::ChannelTexture(int channel, const FrameInputs& inputs, const GLint (&viewport)[4], int& w, int& h)
{
    const ChannelSettings& wanted = settings_.channels[channel];
    switch (wanted.kind) {
    case ChannelKind::picture:
        w = pictures_[channel].Width();
        h = pictures_[channel].Height();
        return pictures_[channel].Texture();
    case ChannelKind::music:
        // No music source returns texture 0, so the channel's resolution reads as zero.
        if (!inputs.music) return 0;
        w = MusicSource::kWidth;
        h = MusicSource::kHeight;
        return inputs.music->TextureAt(inputs.seconds);
    case ChannelKind::feedback:
        w = feedbackWidth_;
        h = feedbackHeight_;
        // written_ ^ 1 is the texture written on the previous frame. With written_ 0, texture 1 is
        // read while texture 0 is drawn into.
        return feedbackTextures_[written_ ^ 1];
    case ChannelKind::view:
        w = viewport[2];
        h = viewport[3];
        return CopyView(viewport);
    case ChannelKind::layer:
        // Takes the first layer with a texture whose name matches; an unmatched name gives 0.
        for (int i = 0; i < inputs.layerCount; ++i)
            if (inputs.layers[i].texture && wanted.layer == inputs.layers[i].name) {
                w = inputs.layers[i].width;
                h = inputs.layers[i].height;
                return inputs.layers[i].texture;
            }
        return 0;
    case ChannelKind::none: break;
    }
    return 0;
}

void ShaderLayer::BindChannels(const FrameInputs& inputs, const GLint (&viewport)[4])
{
    const gl2d::ShaderApi& api = *gl2d::Shaders();
    GLfloat resolutions[kChannels * 3] = {};
    GLuint textures[kChannels] = {};
    for (int i = 0; i < kChannels; ++i) {
        int w = 0, h = 0;
        textures[i] = ChannelTexture(i, inputs, viewport, w, h);
        // A bound channel reports w x h x 1 in iChannelResolution, an unbound one 0 x 0 x 0.
        resolutions[i * 3] = textures[i] ? float(w) : 0.0f;
        resolutions[i * 3 + 1] = textures[i] ? float(h) : 0.0f;
        resolutions[i * 3 + 2] = textures[i] ? 1.0f : 0.0f;
    }
    for (int i = 0; i < kChannels; ++i) {
        // Channel N goes on texture unit N, and an unbound channel binds texture 0. Unit 0 is left
        // active for later texture calls.
        api.activeTexture(GLenum(GL_TEXTURE0 + i));
        glBindTexture(GL_TEXTURE_2D, textures[i]);
    }
    api.activeTexture(GL_TEXTURE0);
    // The program must be in use before uniform3fv. It stays in use for SetFrameUniforms in
    // RunProgram.
    api.useProgram(program_);
    api.uniform3fv(locations_[kChannelResolution], kChannels, resolutions);
}

void ShaderLayer::SetFrameUniforms(const FrameInputs& inputs, const GLint (&viewport)[4], float alpha, bool toTexture)
{
    const gl2d::ShaderApi& api = *gl2d::Shaders();
    // The first draw after Restart gives iTimeDelta 0. Draws at 2.50 s and then 2.52 s give 0.02.
    const double delta = hasLast_ ? inputs.seconds - lastSeconds_ : 0.0;
    api.uniform3f(locations_[kResolution], float(viewport[2]), float(viewport[3]), 1.0f);
    api.uniform1f(locations_[kTime], float(inputs.seconds));
    api.uniform1f(locations_[kTimeDelta], float(delta));
    api.uniform1i(locations_[kFrame], frame_);
    api.uniform4f(locations_[kMouse], inputs.mouse[0], inputs.mouse[1], inputs.mouse[2], inputs.mouse[3]);
    api.uniform4f(locations_[kDate], inputs.date[0], inputs.date[1], inputs.date[2], inputs.date[3]);
    api.uniform1f(locations_[kSampleRate], float(inputs.music ? inputs.music->SampleRate() : kSilentSampleRate));
    // On screen the origin is the viewport's corner; inside the feedback texture the surface
    // starts at 0, 0.
    api.uniform2f(locations_[kOrigin], toTexture ? 0.0f : float(viewport[0]), toTexture ? 0.0f : float(viewport[1]));
    // vek_Alpha is -1 when drawing into the feedback texture, and the fade's alpha on screen.
    api.uniform1f(locations_[kAlpha], toTexture ? -1.0f : alpha);
    for (const auto& [location, index] : valueLocations_) api.uniform1f(location, settings_.values[std::size_t(index)].second);
}

bool ShaderLayer::PrepareFeedback(int width, int height)
{
    const gl2d::FramebufferApi* framebuffers = gl2d::Framebuffers();
    if (!framebuffers) return false;
    // Both textures, and the framebuffer the first time, are made when the size changes or none
    // exists yet. New textures then need clearing.
    if (feedbackWidth_ != width || feedbackHeight_ != height || !feedbackFramebuffer_) {
        DeleteTexture(feedbackTextures_[0]);
        DeleteTexture(feedbackTextures_[1]);
        feedbackTextures_[0] = MakeTexture(width, height);
        feedbackTextures_[1] = MakeTexture(width, height);
        if (!feedbackFramebuffer_) framebuffers->genFramebuffers(1, &feedbackFramebuffer_);
        feedbackWidth_ = width;
        feedbackHeight_ = height;
        feedbackClean_ = false;
    }
    if (!feedbackClean_) {
        // Black before the first frame: the texture read is cleared through the framebuffer.
        gl2d::SavedFrameState saved;
        // The main frame's state is saved and restored around the clears, so they leave it
        // untouched.
        saved.Save();
        framebuffers->bindFramebuffer(GL_FRAMEBUFFER, feedbackFramebuffer_);
        // Each texture is attached and cleared in turn. The last stays attached until Draw
        // attaches the one it writes.
        for (GLuint texture : feedbackTextures_) {
            framebuffers->framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
            glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        saved.Restore(*framebuffers);
        feedbackClean_ = true;
    }
    return true;
}

void ShaderLayer::RunProgram(const FrameInputs& inputs, const GLint (&viewport)[4], float alpha, bool toTexture)
{
    // Expects the program already in use, as BindChannels left it. It is unbound afterwards so
    // later fixed-function drawing is unaffected.
    SetFrameUniforms(inputs, viewport, alpha, toTexture);
    DrawViewportQuad(float(viewport[2]), float(viewport[3]));
    gl2d::Shaders()->useProgram(0);
}

void ShaderLayer::DrawFeedbackOnScreen(float alpha)
{
    // The colour of the texture, the alpha of the fade.
    glPushAttrib(GL_TEXTURE_BIT);
    glEnable(GL_TEXTURE_2D);
    // written_ is the texture rendered this frame; Draw flips written_ only after this call.
    glBindTexture(GL_TEXTURE_2D, feedbackTextures_[written_]);
    // RGB is taken from the texture and alpha from glColor, so the fade's alpha replaces whatever
    // alpha the shader wrote.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_PRIMARY_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
    glColor4f(1.0f, 1.0f, 1.0f, alpha);
    GLint viewport[4] = {};
    // Read after the feedback pass restored the main frame, so the quad covers the screen
    // viewport.
    glGetIntegerv(GL_VIEWPORT, viewport);
    DrawViewportQuad(float(viewport[2]), float(viewport[3]));
    glPopAttrib();
}

void ShaderLayer::Draw(const FrameInputs& inputs, float alpha, unsigned char blendMode, float width, float height)
{
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Without a program, GLSL, a viewport or an area nothing is drawn, and frame and time do not
    // advance.
    if (!program_ || !gl2d::Shaders() || viewport[2] <= 0 || viewport[3] <= 0 || width <= 0.0f || height <= 0.0f)
        return;
    // Without framebuffer objects PrepareFeedback fails, and the shader draws straight onto the
    // screen.
    const bool feedback = UsesFeedback() && PrepareFeedback(viewport[2], viewport[3]);
    glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_FOG);
    glDepthMask(GL_FALSE);
    // Bound before the feedback framebuffer is, so a view channel copies from the main frame
    // rather than from the feedback texture.
    BindChannels(inputs, viewport);
    if (feedback) {
        const gl2d::FramebufferApi& framebuffers = *gl2d::Framebuffers();
        gl2d::SavedFrameState saved;
        saved.Save();
        framebuffers.bindFramebuffer(GL_FRAMEBUFFER, feedbackFramebuffer_);
        framebuffers.framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                          feedbackTextures_[written_], 0);
        const GLint surface[4] = {0, 0, viewport[2], viewport[3]};
        glViewport(0, 0, viewport[2], viewport[3]);
        // Blending is off so the shader's output replaces the texture's contents.
        glDisable(GL_BLEND);
        RunProgram(inputs, surface, alpha, true);
        saved.Restore(framebuffers);
    }
    glEnable(GL_BLEND);
    // The screen pass blends with the object's blend mode.
    ApplyBlendMode(blendMode);
    if (feedback) {
        DrawFeedbackOnScreen(alpha);
        // The swap makes the next frame read what was just written and overwrite the older
        // texture.
        written_ ^= 1;
    } else {
        gl2d::Shaders()->useProgram(program_);
        RunProgram(inputs, viewport, alpha, false);
    }
    glPopAttrib();
    // The depth mask is not restored by the attribute pop here. It is set to true by hand,
    // whatever it was before.
    glDepthMask(GL_TRUE);
    // What a drawn skin leaves for whoever draws next: the projection over the object's area.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, width, 0.0, height, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    // Time and frame advance only after a draw that got past the early return.
    lastSeconds_ = inputs.seconds;
    hasLast_ = true;
    ++frame_;
}

void ShaderLayer::Release()
{
    // The program is deleted only while the API is available; the handle is cleared either way.
    if (program_ && gl2d::Shaders()) gl2d::Shaders()->deleteProgram(program_);
    program_ = 0;
    for (ChannelPicture& picture : pictures_) picture.Release();
    DeleteTexture(feedbackTextures_[0]);
    DeleteTexture(feedbackTextures_[1]);
    if (feedbackFramebuffer_ && gl2d::Framebuffers()) gl2d::Framebuffers()->deleteFramebuffers(1, &feedbackFramebuffer_);
    feedbackFramebuffer_ = 0;
    feedbackWidth_ = feedbackHeight_ = 0;
    DeleteTexture(viewTexture_);
    viewWidth_ = viewHeight_ = 0;
    valueLocations_.clear();
    // Resets frame, time step and feedback state, so a later Load starts fresh.
    Restart();
}

}  // namespace shaderfx
