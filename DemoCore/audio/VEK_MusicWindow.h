// MusicWindow: the decoded music's last samples before a show time, mixed to mono, read
// from a decoder of its own (the one that plays is never moved). Successive times that move
// forward decode only what is new; a time before the samples kept decodes again from the
// top (the decoder's seek), so a jump back costs a decode but gives the same samples as a
// straight run.
#pragma once

#include "VEK_AudioDecoder.h"

#include <cstdint>
#include <string>
#include <vector>

class MusicWindow {
public:
    // False with the reason when the music cannot be decoded; the window then stays silent.
    bool Open(const std::string& path, std::string& error);
    void Close();
    bool IsOpen() const { return decoder_.IsOpen(); }
    int Rate() const { return decoder_.Rate(); }

    // Fills count samples, the last one the frame just before `seconds` (frame
    // round(seconds x rate) - 1); before the music's start and after its end they are 0.
    void SamplesEndingAt(double seconds, float* samples, int count);

private:
    void DecodeUpTo(uint64_t endFrame);

    AudioDecoder decoder_;
    std::vector<int16_t> chunk_;
    std::vector<float> kept_;   // mono samples of frames [keptStart_, keptStart_ + size)
    uint64_t keptStart_ = 0;
};
