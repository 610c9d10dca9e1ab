// WaveformPeaks: the loudest sample of each short span of the music, for drawing its
// waveform along the editor's timeline. The whole file is decoded once, on a thread of its
// own (WaveformJob), with its progress readable while it runs.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

struct WaveformPeaks {
    int bucketsPerSecond = 0;
    std::vector<float> peaks;   // 0 (silence) to 1 (full scale), of every channel
    double Seconds() const { return bucketsPerSecond > 0 ? double(peaks.size()) / bucketsPerSecond : 0.0; }
    // The loudest peak of the buckets that cover [from, to) seconds.
    float PeakBetween(double from, double to) const;
};

// Decodes the music file at path into peaks; progress goes from 0 to 1 as it decodes.
// Stops early (false, error "cancelled") when cancel becomes true. False with the reason
// when the file cannot be decoded; a file that gives out early keeps the peaks it had.
bool ComputeWaveformPeaks(const std::string& path, int bucketsPerSecond, WaveformPeaks& peaks,
                          std::atomic<float>& progress, const std::atomic<bool>& cancel, std::string& error);

class WaveformJob {
public:
    WaveformJob() = default;
    ~WaveformJob();   // cancels and waits
    WaveformJob(const WaveformJob&) = delete;
    WaveformJob& operator=(const WaveformJob&) = delete;

    void Start(const std::string& path, int bucketsPerSecond);
    float Progress() const { return progress_.load(); }
    bool Done() const { return done_.load(); }
    // Only once Done(): the peaks, and why there are none.
    const WaveformPeaks& Peaks() const { return peaks_; }
    const std::string& Error() const { return error_; }

private:
    void Stop();

    std::thread thread_;
    std::atomic<float> progress_{0.0f};
    std::atomic<bool> cancel_{false};
    std::atomic<bool> done_{false};
    WaveformPeaks peaks_;
    std::string error_;
};
