/*
 * Turns a window of mono samples into the two byte rows of MusicRows. The samples are weighted by
 * a cached Blackman window and transformed in place by a radix-2 FFT. Each of the first kBins
 * magnitudes, divided by kWindow, is mapped from decibels to a byte. The waveform row copies the
 * window's last kBins samples as bytes. The caller's scratch vector holds the transform, so
 * repeated calls reuse its storage.
 */
#include "VEK_MusicRows.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace musicfx {
namespace {
// The Blackman window of the analysers shader sites use (alpha 0.16).
const std::vector<float>& BlackmanWindow()
{
    // Built once on first use and shared by every later call.
    static const std::vector<float> weights = [] {
        std::vector<float> w(kWindow);
        constexpr double a0 = 0.42, a1 = 0.5, a2 = 0.08;
        for (int i = 0; i < kWindow; ++i) {
            const double x = 2.0 * std::numbers::pi * i / kWindow;
            w[std::size_t(i)] = float(a0 - a1 * std::cos(x) + a2 * std::cos(2.0 * x));
        }
        return w;
    }();
    return weights;
}

bool IsPowerOfTwo(std::size_t n) { return n != 0 && (n & (n - 1)) == 0; }
}  // namespace

void Fft(std::vector<std::complex<float>>& data)
{
    const std::size_t n = data.size();
    // Sizes that are not a power of two, including 0, return with data unchanged.
    if (!IsPowerOfTwo(n)) return;
    // Bit-reversal permutation, then butterflies of growing span.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(data[i], data[j]);
    }
    for (std::size_t span = 2; span <= n; span <<= 1) {
        // The twiddle is stepped in double precision, so rounding drifts less across a long span
        // before it is narrowed to float.
        const double angle = -2.0 * std::numbers::pi / double(span);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (std::size_t start = 0; start < n; start += span) {
            std::complex<double> twiddle(1.0, 0.0);
            for (std::size_t k = 0; k < span / 2; ++k) {
                const std::complex<float> odd = data[start + k + span / 2] * std::complex<float>(twiddle);
                const std::complex<float> even = data[start + k];
                data[start + k] = even + odd;
                data[start + k + span / 2] = even - odd;
                twiddle *= step;
            }
        }
    }
}

std::uint8_t DecibelByte(float magnitude)
{
    const float decibels = magnitude > 0.0f ? 20.0f * std::log10(magnitude) : kMinDecibels;
    // Example: magnitude 0.001 is -60 dB, and (-60 + 100) / 70 x 255 is about 145.7, stored as
    // 145; a magnitude of 0 or less gives 0.
    const float scaled = 255.0f * (decibels - kMinDecibels) / (kMaxDecibels - kMinDecibels);
    return std::uint8_t(std::clamp(scaled, 0.0f, 255.0f));
}

void AnalyseWindow(const float* window, MusicRows& rows, std::vector<std::complex<float>>& data)
{
    const std::vector<float>& weights = BlackmanWindow();
    data.resize(kWindow);
    for (int i = 0; i < kWindow; ++i) data[std::size_t(i)] = window[i] * weights[std::size_t(i)];
    Fft(data);
    for (int bin = 0; bin < kBins; ++bin)
        rows.spectrum[bin] = DecibelByte(std::abs(data[std::size_t(bin)]) / float(kWindow));
    // The waveform reads the last kBins of the kWindow samples, starting 1536 samples in; a sample
    // of 0.5 gives 192, and 1.0 gives 256, clamped to 255.
    const float* last = window + (kWindow - kBins);
    for (int i = 0; i < kBins; ++i)
        rows.waveform[i] = std::uint8_t(std::clamp(128.0f + 128.0f * last[i], 0.0f, 255.0f));
}

}  // namespace musicfx
