// MusicChannel: the music as a 512 x 2 texture for shader layers (row 0 the spectrum, row 1
// the waveform; one channel of bytes, read as .x), for the show time of the frame. Made
// from the decoded music, not from what the sound card plays, so a run started later, a
// jump and a recording show the same picture at the same time. Without music the picture
// is silence.
#pragma once

#include "audio/VEK_MusicRows.h"
#include "audio/VEK_MusicWindow.h"
#include "layers2d/VEK_ShaderLayer.h"

#include <GL/gl.h>

#include <string>
#include <vector>

class MusicChannel : public shaderfx::MusicSource {
public:
    MusicChannel() = default;
    ~MusicChannel() override { Release(); }
    MusicChannel(const MusicChannel&) = delete;
    MusicChannel& operator=(const MusicChannel&) = delete;

    // The music file to analyse; empty for none. Opened at the first picture asked for.
    void SetMusic(const char* path);
    // The texture for show time seconds, analysed once per time. Needs a current context.
    GLuint TextureAt(double seconds) override;
    // The bytes of the last picture (for tests and the check of the texture's contents).
    const musicfx::MusicRows& Rows() const { return rows_; }
    int SampleRate() const override;
    void Release();

    static_assert(kWidth == musicfx::kBins);

private:
    std::string path_;
    bool opened_ = false;
    MusicWindow window_;
    std::vector<float> samples_ = std::vector<float>(musicfx::kWindow);
    std::vector<std::complex<float>> scratch_ = std::vector<std::complex<float>>(musicfx::kWindow);
    musicfx::MusicRows rows_;
    GLuint texture_ = 0;
    double shownSeconds_ = -1.0;
    bool shown_ = false;
};
