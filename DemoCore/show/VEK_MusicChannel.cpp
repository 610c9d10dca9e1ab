/*
 * Turns the music around a show time into a two-row byte texture. The music window opens on the
 * first TextureAt, and the texture is made when first needed. Each new time reads the samples
 * ending at it, analyses them into spectrum and waveform rows, and uploads both rows. SetMusic
 * with a new path closes the window, so the next picture reopens it.
 */
#include "VEK_MusicChannel.h"

#include "layers2d/VEK_GLState.h"

namespace {
constexpr int kSilentRate = 44100;   // what a show without music reports as iSampleRate
}

void MusicChannel::SetMusic(const char* path)
{
    // The same path keeps the open window and the last picture.
    if (path == path_) return;
    path_ = path;
    window_.Close();
    opened_ = false;
    shown_ = false;
}

int MusicChannel::SampleRate() const { return window_.IsOpen() ? window_.Rate() : kSilentRate; }

GLuint MusicChannel::TextureAt(double seconds)
{
    if (!opened_) {
        opened_ = true;
        std::string error;
        // The player has said already why music does not play; here it is only silence.
        if (!path_.empty()) window_.Open(path_, error);
    }
    if (!texture_) {
        texture_ = gl2d::MakeClampedTexture(kWidth, kHeight, GL_LUMINANCE8, GL_LUMINANCE);
        shown_ = false;
    }
    // A repeated time reuses the last upload. shown_ is cleared when the texture is remade or the
    // music changes, so a fresh texture is filled before it is returned.
    if (shown_ && seconds == shownSeconds_) return texture_;
    window_.SamplesEndingAt(seconds, samples_.data(), musicfx::kWindow);
    musicfx::AnalyseWindow(samples_.data(), rows_, scratch_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth, 1, GL_LUMINANCE, GL_UNSIGNED_BYTE, rows_.spectrum);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 1, kWidth, 1, GL_LUMINANCE, GL_UNSIGNED_BYTE, rows_.waveform);
    shownSeconds_ = seconds;
    shown_ = true;
    return texture_;
}

void MusicChannel::Release()
{
    if (texture_) glDeleteTextures(1, &texture_);
    texture_ = 0;
    shown_ = false;
}
