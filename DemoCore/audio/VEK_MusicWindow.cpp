/*
 * Supplies a right-aligned block of mono samples ending at a show time, decoding the music file
 * only as needed. Decoded frames are kept as one contiguous run starting at keptStart_. A request
 * whose start lies inside or just after that run drops the frames before it and decodes only the
 * rest. Any other start seeks the decoder and refills. DecodeUpTo does the decoding and the mono
 * mix in chunks.
 */
#include "VEK_MusicWindow.h"

#include "VEK_MusicRows.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr uint64_t kChunkFrames = 4096;
}

bool MusicWindow::Open(const std::string& path, std::string& error)
{
    Close();
    if (!decoder_.Open(path.c_str(), 0, error)) return false;
    // Reserves room for a full analysis window plus one chunk.
    kept_.reserve(musicfx::kWindow + kChunkFrames);
    return true;
}

void MusicWindow::Close()
{
    decoder_.Close();
    kept_.clear();
    keptStart_ = 0;
}

void MusicWindow::DecodeUpTo(uint64_t endFrame)
{
    const int channels = decoder_.Channels();
    std::vector<int16_t>& chunk = chunk_;
    chunk.resize(kChunkFrames * std::size_t(channels));
    while (keptStart_ + kept_.size() < endFrame) {
        const uint64_t want = std::min<uint64_t>(kChunkFrames, endFrame - (keptStart_ + kept_.size()));
        const uint64_t read = decoder_.Read(chunk.data(), want);
        if (read == 0) return;   // the end of the music (or of its data): silence after it
        for (uint64_t frame = 0; frame < read; ++frame) {
            int sum = 0;
            for (int c = 0; c < channels; ++c) sum += chunk[std::size_t(frame * channels + c)];
            // Channels are averaged and scaled from 16-bit to -1 .. 1: a stereo frame of 16384 and
            // 16384 gives 0.5.
            kept_.push_back(float(sum) / (32768.0f * float(channels)));
        }
    }
}

void MusicWindow::SamplesEndingAt(double seconds, float* samples, int count)
{
    std::fill(samples, samples + count, 0.0f);
    if (!decoder_.IsOpen() || count <= 0 || !std::isfinite(seconds)) return;
    // The clamp keeps the conversion to uint64_t in range for negative or huge times. Example: 1.0
    // s at 44100 Hz with count 2048 gives end 44100 and start 42052.
    const uint64_t end = uint64_t(std::clamp(std::round(seconds * decoder_.Rate()), 0.0, 9.0e18));
    const uint64_t start = end > uint64_t(count) ? end - uint64_t(count) : 0;
    // Music whose data gave out is silent after that frame (and is not decoded again for it).
    const uint64_t length = decoder_.GaveOut() ? decoder_.GaveOutAt() : decoder_.Frames();
    const uint64_t readEnd = std::min(end, length);
    if (start >= readEnd) return;
    const uint64_t keptEnd = keptStart_ + kept_.size();
    if (start < keptStart_ || start > keptEnd) {
        decoder_.Seek(start);
        kept_.clear();
        keptStart_ = decoder_.Position();
        if (keptStart_ != start) return;   // the data gave out before it
    } else {
        kept_.erase(kept_.begin(), kept_.begin() + long(start - keptStart_));
        keptStart_ = start;
    }
    DecodeUpTo(readEnd);
    // Right-aligned: frame f goes to count - (end - f).
    const uint64_t have = std::min<uint64_t>(kept_.size(), readEnd - start);
    // When end is below count, start is 0 and the leading slots stay 0: end 1000 with count 2048
    // puts frame 0 at index 1048.
    const std::size_t first = std::size_t(uint64_t(count) - (end - start));
    for (uint64_t i = 0; i < have; ++i) samples[first + std::size_t(i)] = kept_[std::size_t(i)];
}
