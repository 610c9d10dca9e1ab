/*
 * Writes a recorded show as one PNG picture per frame into a folder and, when the format carries
 * music, appends each frame's samples to a single 16-bit PCM WAV file through libsndfile.
 * OpenPictureFolder builds the sink and opens the WAV first, so a sink is handed out only once its
 * audio side is ready. The recorder then calls Write for each frame in order and Finish once. The
 * WAV is written under the AtomicFile's temporary path and is renamed to audio.wav in Finish,
 * after sf_close succeeds.
 */
#include "VEK_PictureFolder.h"

#include "VEK_OutputFile.h"
#include "VEK_PngFile.h"

#include <sndfile.h>

#include <cstdio>

namespace {
constexpr const char* kAudioFile = "audio.wav";

class PictureFolder final : public FrameSink {
public:
    PictureFolder(std::string folder, const RecordFormat& format)
        : folder_(std::move(folder)), format_(format), audioFile_(folder_ + "/" + kAudioFile)
    {
    }
    ~PictureFolder() override
    {
        if (wav_) sf_close(wav_);
    }

    bool OpenAudio(std::string& error)
    {
        // A format without music (rate 0) opens no WAV, so wav_ stays null: Write then writes
        // pictures only, and Finish has nothing to complete.
        if (format_.audioRate <= 0) return true;
        SF_INFO info{};
        info.samplerate = format_.audioRate;
        info.channels = format_.audioChannels;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        const std::string path = folder_ + "/" + kAudioFile;
        // Written under a temporary name and renamed when complete.
        if (!audioFile_.Open(error)) return false;
        // Only AtomicFile's temporary name is wanted here; its stream is closed so that libsndfile
        // can open the same path itself.
        audioFile_.CloseStream();
        wav_ = sf_open(audioFile_.temporaryPath().c_str(), SFM_WRITE, &info);
        if (!wav_) error = path + ": cannot be written (" + sf_strerror(nullptr) + ")";
        return wav_ != nullptr;
    }

    bool Write(const RecordedFrame& frame, std::string& error) override
    {
        char name[32];
        // Frame 7 gives "/frame000007.png". The 32-byte buffer also fits the longest 64-bit
        // number: 6 + 20 + 4 characters plus the terminator.
        std::snprintf(name, sizeof name, "/frame%06llu.png", static_cast<unsigned long long>(frame.number));
        if (!WriteBottomUpPng(folder_ + name, frame.rgb, frame.width, frame.height, error, true)) return false;
        ++pictures_;
        // The picture counts even when the frame carries no samples.
        if (!wav_ || frame.samples.empty()) return true;
        // sf_writef_short counts frames, not samples: 1470 interleaved stereo samples are 735
        // frames.
        const sf_count_t count = sf_count_t(frame.samples.size()) / format_.audioChannels;
        if (sf_writef_short(wav_, frame.samples.data(), count) != count) {
            error = folder_ + "/" + kAudioFile + ": cannot be written (" + sf_strerror(wav_) + ")";
            return false;
        }
        samples_ += count;
        return true;
    }

    bool Finish(std::string& error) override
    {
        if (!wav_) return true;
        const int code = sf_close(wav_);
        // Cleared before the result is checked, so the destructor never closes the handle a second
        // time.
        wav_ = nullptr;
        if (code != 0) {
            error = folder_ + "/" + kAudioFile + ": cannot be completed";
            return false;
        }
        // Only a WAV that closed cleanly is renamed into place as audio.wav.
        return audioFile_.Commit(error);
    }

    std::string Summary() const override
    {
        char text[512];
        // The duration is pictures_ / fps: 300 pictures at 60 fps read 5.00 s.
        std::snprintf(text, sizeof text, "%s: %lld PNG pictures (%.2f s at %d fps), %s", folder_.c_str(),
                      static_cast<long long>(pictures_), double(pictures_) / format_.fps, format_.fps,
                      format_.audioRate > 0 ? "" : "no music");
        std::string summary = text;
        if (format_.audioRate > 0) {
            std::snprintf(text, sizeof text, "%s with %lld samples at %d Hz", kAudioFile,
                          static_cast<long long>(samples_), format_.audioRate);
            summary += text;
        }
        return summary;
    }

private:
    std::string folder_;
    RecordFormat format_;
    SNDFILE* wav_ = nullptr;
    outputfile::AtomicFile audioFile_;
    long long pictures_ = 0;
    long long samples_ = 0;
};
}  // namespace

std::unique_ptr<FrameSink> OpenPictureFolder(const std::string& folder, const RecordFormat& format, std::string& error)
{
    auto sink = std::make_unique<PictureFolder>(folder, format);
    if (!sink->OpenAudio(error)) return nullptr;
    return sink;
}
