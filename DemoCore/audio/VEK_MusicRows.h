// MusicRows: the music as shader sites hand it to a fragment shader, a 512 x 2 picture
// of bytes. Row 0 is the spectrum of the last kWindow samples (Blackman window, magnitudes
// in decibels from kMinDecibels to kMaxDecibels mapped to 0 .. 255, bins 0 to 511 of a
// kWindow-point FFT, so bin k is k * rate / kWindow Hz); row 1 is the waveform of the
// last 512 samples (128 + 128 x sample, clamped). No smoothing from one picture to the
// next: the picture at a show time depends on that time alone, so a show started later
// or run again shows the same music at the same time.
#pragma once

#include <complex>
#include <cstdint>
#include <vector>

namespace musicfx {

inline constexpr int kBins = 512;
inline constexpr int kWindow = 2048;
inline constexpr float kMinDecibels = -100.0f;
inline constexpr float kMaxDecibels = -30.0f;

struct MusicRows {
    std::uint8_t spectrum[kBins] = {};
    std::uint8_t waveform[kBins] = {};
};

// In-place radix-2 FFT; data.size() must be a power of two (others are left untouched).
void Fft(std::vector<std::complex<float>>& data);

// window holds kWindow mono samples in -1 .. 1, the last one at the picture's time.
// scratch is working space, kept by the caller so that no picture allocates.
void AnalyseWindow(const float* window, MusicRows& rows, std::vector<std::complex<float>>& scratch);

// The byte of a magnitude (already divided by the window length).
std::uint8_t DecibelByte(float magnitude);

}  // namespace musicfx
