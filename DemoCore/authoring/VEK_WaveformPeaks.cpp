/*
 * Decodes a music file in chunks into one peak per bucket of whole frames; PeakBetween then reads
 * the largest of the buckets under a span of seconds. WaveformJob runs the decode on a thread of
 * its own, sharing the progress, cancel and done flags with it; Start stops and joins any earlier
 * run first.
 */
#include "VEK_WaveformPeaks.h"

#include "audio/VEK_AudioDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
constexpr uint64_t kChunkFrames = 8192;
// A peak of every sample of the bucket, all channels alike.
float SamplePeak(const int16_t* samples, std::size_t count)
{
    int loudest = 0;
    for (std::size_t i = 0; i < count; ++i) loudest = std::max(loudest, std::abs(int(samples[i])));
    // Divides by 32768, so -32768 gives exactly 1 and 32767 just under it.
    return float(loudest) / 32768.0f;
}
}  // namespace

float WaveformPeaks::PeakBetween(double from, double to) const
{
    if (peaks.empty() || bucketsPerSecond <= 0) return 0.0f;
    const double last = double(peaks.size() - 1);
    // Clamped into the buckets and always covering at least one: at 10 buckets per second, 0.25 to
    // 0.31 seconds reads buckets 2 and 3; a span past the end reads the last bucket.
    const auto first = std::size_t(std::clamp(std::floor(from * bucketsPerSecond), 0.0, last));
    const auto end = std::size_t(std::clamp(std::ceil(to * bucketsPerSecond), double(first + 1), last + 1));
    return *std::max_element(peaks.begin() + long(first), peaks.begin() + long(end));
}

bool ComputeWaveformPeaks(const std::string& path, int bucketsPerSecond, WaveformPeaks& peaks,
                          std::atomic<float>& progress, const std::atomic<bool>& cancel, std::string& error)
{
    peaks = WaveformPeaks{};
    AudioDecoder decoder;
    if (bucketsPerSecond <= 0) {
        error = "no buckets";
        return false;
    }
    if (!decoder.Open(path.c_str(), 0, error)) return false;
    peaks.bucketsPerSecond = bucketsPerSecond;
    const int channels = decoder.Channels();
    // Buckets hold whole frames; their edges fall on the frame nearest to k / bucketsPerSecond.
    const auto bucketEnd = [&](uint64_t bucket) {
        // At 44100 Hz and 100 buckets per second, bucket 0 ends at frame 441 and bucket 1 at frame
        // 882.
        return uint64_t(std::llround(double(bucket + 1) * decoder.Rate() / bucketsPerSecond));
    };
    std::vector<int16_t> samples(kChunkFrames * std::size_t(channels));
    uint64_t frame = 0;
    float bucketPeak = 0.0f;
    uint64_t bucket = 0;
    // Cancel is looked at once per chunk, so after at most 8192 more frames.
    while (!cancel.load()) {
        const uint64_t read = decoder.Read(samples.data(), kChunkFrames);
        if (read == 0) break;
        for (uint64_t at = 0; at < read;) {
            // take ends at the chunk's end or the bucket's, whichever is nearer, so one bucket may
            // span several chunks and one chunk several buckets.
            const uint64_t take = std::min(read - at, bucketEnd(bucket) - frame);
            bucketPeak = std::max(bucketPeak, SamplePeak(&samples[at * channels], std::size_t(take * channels)));
            at += take;
            frame += take;
            if (frame == bucketEnd(bucket)) {
                peaks.peaks.push_back(bucketPeak);
                bucketPeak = 0.0f;
                ++bucket;
            }
        }
        progress.store(decoder.Frames() ? float(double(frame) / double(decoder.Frames())) : 1.0f);
    }
    if (cancel.load()) {
        error = "cancelled";
        return false;
    }
    // A remainder after the last full bucket still gets a peak; none is added when the file ends
    // right on a bucket edge.
    const uint64_t bucketStart = bucket == 0 ? 0 : bucketEnd(bucket - 1);
    if (frame > bucketStart) peaks.peaks.push_back(bucketPeak);   // the last, shorter bucket
    progress.store(1.0f);
    return true;
}

WaveformJob::~WaveformJob() { Stop(); }

void WaveformJob::Start(const std::string& path, int bucketsPerSecond)
{
    Stop();
    cancel_ = false;
    done_ = false;
    progress_ = 0.0f;
    thread_ = std::thread([this, path, bucketsPerSecond] {
        ComputeWaveformPeaks(path, bucketsPerSecond, peaks_, progress_, cancel_, error_);
        done_ = true;
    });
}

void WaveformJob::Stop()
{
    cancel_ = true;
    if (thread_.joinable()) thread_.join();
}
