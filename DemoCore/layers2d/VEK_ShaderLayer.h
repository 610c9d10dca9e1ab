// ShaderLayer: the picture of a shader object, a maker's fragment shader in the shader
// sites' conventions drawn over the object's area. The object (an Object2D in a skin slot)
// fades it in and out and blends it like a skin: the shader's colour with the fade's alpha.
//
// Its four channels may each be a picture of the show, the music (MusicChannel), the
// frame drawn so far ("view": the 3D view when the shader comes after it), a layer's
// captured picture, or the shader's own previous frame ("feedback", black at its start).
// With feedback the shader draws into a texture of its own, which is then laid over the
// screen; without, straight onto the screen.
#pragma once

#include "VEK_ShaderPicture.h"
#include "VEK_ShaderSource.h"

#include <GL/gl.h>

#include <string>
#include <utility>
#include <vector>

namespace shaderfx {

// The music as a 512 x 2 texture of one byte channel (row 0 the spectrum, row 1 the
// waveform) for a show time; made by the demo engine from the show's music.
class MusicSource {
public:
    virtual ~MusicSource() = default;
    virtual GLuint TextureAt(double seconds) = 0;   // needs a current context
    virtual int SampleRate() const = 0;
    static constexpr int kWidth = 512;
    static constexpr int kHeight = 2;
};

enum class ChannelKind { none, picture, music, feedback, view, layer };

struct ChannelSettings {
    ChannelKind kind = ChannelKind::none;
    std::string file;       // picture
    PictureSampling sampling;
    std::string layer;      // layer: the layer object's name
};

struct ShaderSettings {
    std::string file;
    ChannelSettings channels[kChannels];
    // Float uniforms the shader may declare, with their values (from the object's element).
    std::vector<std::pair<std::string, float>> values;
};

// A layer's captured picture, for layer channels.
struct LayerPicture {
    const char* name = "";
    GLuint texture = 0;
    int width = 0, height = 0;
};

// What one frame hands every shader layer.
struct FrameInputs {
    double seconds = 0.0;           // the show time of the frame
    float mouse[4] = {};            // iMouse, pixels from the lower left
    float date[4] = {};             // iDate: year, month 0 .. 11, day 1 .. 31, seconds of the day
    MusicSource* music = nullptr;   // null: music channels stay black
    const LayerPicture* layers = nullptr;
    int layerCount = 0;
};

// iDate of the wall clock now.
void WallDate(float (&date)[4]);

class ShaderLayer {
public:
    ShaderLayer() = default;
    ~ShaderLayer() { Release(); }
    ShaderLayer(const ShaderLayer&) = delete;
    ShaderLayer& operator=(const ShaderLayer&) = delete;

    // Reads and builds the shader and loads its pictures. False, with every problem as a
    // line ("FILE:LINE: error: text"), when the shader does not build: the layer then draws
    // nothing. A picture that does not load is a problem too, but the shader still runs
    // (that channel is black). Needs a current context.
    bool Load(const ShaderSettings& settings, std::vector<std::string>& problems);
    // Builds the shader file again (it was saved). When it no longer builds, the program it
    // had stays and false comes back with the problems.
    bool Rebuild(std::vector<std::string>& problems);
    bool Ready() const { return program_ != 0; }
    const std::string& File() const { return settings_.file; }
    // From a start of the object on: iFrame 0, no time step, feedback black.
    void Restart();
    // Sets the value of the index-th float uniform of the object's element (a value track's
    // value at the frame's show time); drawn from the next draw on.
    void SetValue(int index, float value);
    // Draws over the current viewport, w x h of its units being the object's area, with the
    // fade's alpha and blend mode (the 2D blend modes; others keep the blend function).
    void Draw(const FrameInputs& inputs, float alpha, unsigned char blendMode, float width, float height);
    void Release();

private:
    void FindUniforms();
    bool UsesFeedback() const;
    void BindChannels(const FrameInputs& inputs, const GLint (&viewport)[4]);
    GLuint ChannelTexture(int channel, const FrameInputs& inputs, const GLint (&viewport)[4], int& w, int& h);
    GLuint CopyView(const GLint (&viewport)[4]);
    void SetFrameUniforms(const FrameInputs& inputs, const GLint (&viewport)[4], float alpha, bool toTexture);
    bool PrepareFeedback(int width, int height);
    void RunProgram(const FrameInputs& inputs, const GLint (&viewport)[4], float alpha, bool toTexture);
    void DrawFeedbackOnScreen(float alpha);

    ShaderSettings settings_;
    GLuint program_ = 0;
    std::vector<std::pair<GLint, int>> valueLocations_;   // a uniform's location and its value's index
    GLint locations_[16] = {};
    ChannelPicture pictures_[kChannels];
    int frame_ = 0;
    double lastSeconds_ = 0.0;
    bool hasLast_ = false;
    // Feedback: the frame before (read) and the frame being drawn (written) swap each frame.
    GLuint feedbackTextures_[2] = {};
    GLuint feedbackFramebuffer_ = 0;
    int feedbackWidth_ = 0, feedbackHeight_ = 0;
    int written_ = 0;
    bool feedbackClean_ = false;
    GLuint viewTexture_ = 0;
    int viewWidth_ = 0, viewHeight_ = 0;
};

}  // namespace shaderfx
