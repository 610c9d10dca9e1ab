/*
 * Runs a recording from the drawing thread. Record takes a frame from the free pool, starts its
 * read-back, reads its music and parks it in pending_. Frames more than kReadBackLag behind are
 * collected and queued for WriteLoop, which runs on its own lower-priority thread, writes each
 * frame to the sink and returns it to free_. queue_, free_, framesMade_, finishing_ and the
 * failure fields are shared under mutex_, and changed_ signals every move; pending_ and readback_
 * belong to the drawing thread. Finish must run on the drawing thread with the context current: it
 * drains pending_, stops the writer, releases the buffers and only then completes the sink.
 */
#include "VEK_ShowRecorder.h"

#include "VEK_FrameCapture.h"
#include "VEK_PictureFolder.h"
#include "audio/VEK_SoundSys.h"
#include "VEK_VideoFile.h"

#include <cstdio>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
// Frames on their way to the sink at most (1.4 MB each at 800 x 600): enough to carry the
// writing over the show's heavier stretches, few enough that a slow disk or encoder holds
// the show back instead of filling memory.
constexpr int kFramesInFlight = 16;
// Frames whose read-back is under way while the next is drawn: the driver finishes a
// frame's pixels long before they are collected, so collecting never waits.
constexpr size_t kReadBackLag = 2;
// If the lag reached kFramesInFlight, all 16 frames could sit in pending_, and TakeFreeFrame would
// wait forever for a frame the writer never receives.
static_assert(kReadBackLag < size_t(kFramesInFlight), "the writing thread always holds a frame it can free");
constexpr auto kProgressOnTerminal = std::chrono::milliseconds(250);
constexpr auto kProgressInLog = std::chrono::seconds(2);
// setpriority's result is ignored, so a refusal only leaves the writer at normal priority.
constexpr int kWriterNiceness = 10;

std::unique_ptr<FrameSink> OpenSink(const RecordRequest& request, const RecordFormat& format, std::string& error)
{
    // A video file wins over a PNG folder, and the PPM folder is the fallback.
    if (!request.videoFile.empty()) return OpenVideoFile(request.videoFile, format, error);
    if (!request.pngFolder.empty()) return OpenPictureFolder(request.pngFolder, format, error);
    return OpenPpmFolder(request.ppmFolder, request.ppmEvery);
}

std::string Clock(double seconds)
{
    // Rounds to whole seconds: 125.6 s becomes 126 and prints as 2:06.
    const long whole = long(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}
}  // namespace

std::unique_ptr<ShowRecorder> ShowRecorder::Start(const RecordRequest& request, const SoundSystem& sound,
                                                  const char* musicPath, int width, int height, std::string& error)
{
    RecordFormat format;
    format.width = width;
    format.height = height;
    format.outputWidth = request.outputWidth > 0 ? request.outputWidth : width;
    format.outputHeight = request.outputHeight > 0 ? request.outputHeight : height;
    format.fps = request.fps;

    // The music is heard only in a video or beside PNG pictures.
    std::unique_ptr<MusicTap> tap;
    const bool wantsMusic = !request.videoFile.empty() || !request.pngFolder.empty();
    // A failed music open is only reported. The recording goes on silent with audioRate 0, so the
    // sink opens without an audio stream.
    if (wantsMusic && sound.stream && musicPath) {
        tap = std::make_unique<MusicTap>();
        std::string why;
        if (tap->Open(musicPath, why)) {
            format.audioRate = tap->Rate();
            format.audioChannels = tap->Channels();
        } else {
            std::fprintf(stderr, "demo: the music cannot be recorded (%s); the recording has none.\n", why.c_str());
            tap.reset();
        }
    }
    std::unique_ptr<FrameSink> sink = OpenSink(request, format, error);
    if (!sink) return nullptr;
    std::unique_ptr<ShowRecorder> recorder(new ShowRecorder(std::move(sink), format));
    // The tap is attached after the writer thread has started; only the drawing thread's ReadMusic
    // uses it.
    recorder->tap_ = std::move(tap);
    return recorder;
}

ShowRecorder::ShowRecorder(std::unique_ptr<FrameSink> sink, const RecordFormat& format)
    : sink_(std::move(sink)), format_(format), readback_(format.width, format.height), started_(std::chrono::steady_clock::now()), lastShown_(started_),
      terminal_(isatty(fileno(stderr)) != 0)
{
    // The writer starts in the body, after every member is initialised.
    writer_ = std::thread(&ShowRecorder::WriteLoop, this);
}

ShowRecorder::~ShowRecorder() { StopWriter(); }

// The writing thread writes what is queued, then ends.
void ShowRecorder::StopWriter()
{
    // Returns at once once the writer is joined, so Finish followed by the destructor stops it
    // only once.
    if (!writer_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock, so the writer cannot test its predicate and then miss the
        // notification.
        finishing_ = true;
    }
    changed_.notify_all();
    writer_.join();
}

ShowRecorder::FramePointer ShowRecorder::TakeFreeFrame()
{
    std::unique_lock<std::mutex> lock(mutex_);
    // Blocks drawing when all 16 frames exist and none has come back from the writer; this is how
    // a slow sink holds the show back.
    changed_.wait(lock, [this] { return !free_.empty() || framesMade_ < kFramesInFlight; });
    if (free_.empty()) {
        // AddSlot makes GL calls, so it runs after unlocking, on this drawing thread.
        ++framesMade_;
        lock.unlock();
        auto frame = std::make_unique<FrameInFlight>();
        frame->slot = readback_.AddSlot();
        return frame;
    }
    FramePointer frame = std::move(free_.front());
    free_.pop_front();
    return frame;
}

void ShowRecorder::Record(const SoundSystem& sound, int width, int height, bool paused)
{
    // The recording stays open, but nothing from this frame number on is written; Failed() reports
    // it.
    if (width != format_.width || height != format_.height) {
        FailWith("the window changed size while recording", recorded_ + 1);
        return;
    }
    FramePointer pending = TakeFreeFrame();
    RecordedFrame& frame = pending->frame;
    frame.width = width;
    frame.height = height;
    frame.number = ++recorded_;
    // A reused frame still holds the pointer from its last trip; CollectReadBack sets it again.
    frame.rgb = nullptr;
    readback_.Start(pending->slot);
    // recorded_ is already incremented, so ReadMusic works out this frame's share.
    ReadMusic(sound, paused, frame.samples);
    pending_.push_back(std::move(pending));
    // Keeps the two newest frames pending: frame 5 is collected while frame 7 is being recorded.
    CollectReadBack(kReadBackLag);
    ShowProgress(sound.Position(), false);
}

// The music recorded frame recorded_ lasts for.
void ShowRecorder::ReadMusic(const SoundSystem& sound, bool paused, std::vector<int16_t>& samples)
{
    samples.clear();
    if (!tap_) return;
    // recorded_ counts from 1, FramesOfPicture from 0. At 48000 Hz and 144 fps, indices 0, 1 and 2
    // give 333, 333 and 334 frames, exactly 1000 per three pictures.
    const uint64_t frames = MusicTap::FramesOfPicture(recorded_ - 1, format_.audioRate, format_.fps);
    const uint64_t bytesPerFrame = uint64_t(tap_->Channels()) * sizeof(int16_t);
    // Bytes become music frames: 176400 bytes of 16-bit stereo are 44100 frames.
    const uint64_t position = sound.stream ? sound.stream->PositionBytes() / bytesPerFrame : 0;
    // A paused show gets silence of the same length, so the sound keeps pace with the pictures.
    if (paused) samples.assign(std::size_t(frames) * std::size_t(tap_->Channels()), 0);
    else tap_->Read(position, frames, samples);
}

// Hands the oldest pending frames, their pixels collected, to the writing thread until
// keepPending are left, in the order they were recorded.
void ShowRecorder::CollectReadBack(size_t keepPending)
{
    while (pending_.size() > keepPending) {
        FramePointer frame = std::move(pending_.front());
        pending_.pop_front();
        frame->frame.rgb = readback_.Collect(frame->slot);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Queued in recording order, so the sink receives frames in order.
            queue_.push_back(std::move(frame));
        }
        changed_.notify_all();
    }
}

void ShowRecorder::FailWith(const std::string& error, uint64_t frame)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the first failure is kept, with its frame number and reason.
    if (failed_) return;
    failed_ = true;
    failedAt_ = frame;
    error_ = error;
}

void ShowRecorder::WriteLoop()
{
    // Drawing goes first: the writing (and the encoder's own threads, which take this
    // thread's priority) fills the time the cores would otherwise stand idle.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kWriterNiceness);
    for (;;) {
        FramePointer frame;
        bool skip = false;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return !queue_.empty() || finishing_; });
            // With finishing_ set, the queue is still emptied before the loop returns, so no
            // collected frame is lost.
            if (queue_.empty()) return;
            frame = std::move(queue_.front());
            queue_.pop_front();
            // Frames from failedAt_ on are only recycled, which keeps TakeFreeFrame from blocking
            // once writing has failed.
            skip = failed_ && frame->frame.number >= failedAt_;
        }
        std::string error;
        const bool written = skip || sink_->Write(frame->frame, error);
        if (!written) FailWith(error, frame->frame.number);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // A frame returns with its slot, so the pair is reused together.
            free_.push_back(std::move(frame));
        }
        changed_.notify_all();
    }
}

bool ShowRecorder::Failed()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return failed_;
}

bool ShowRecorder::Finish()
{
    // The last two frames are still pending and must be queued before the writer stops.
    CollectReadBack(0);
    StopWriter();
    // This runs after the join, so no Write still reads a buffer while it is unmapped.
    readback_.Release();
    // failed_ is read without the lock because the writer has already ended.
    if (!failed_) {
        std::string error;
        if (!sink_->Finish(error)) {
            failed_ = true;
            error_ = error;
        }
    }
    ShowProgress(0.0, true);
    if (failed_) {
        std::fprintf(stderr, "demo: the recording failed: %s\n", error_.c_str());
        return false;
    }
    std::fprintf(stderr, "demo: wrote %s\n", sink_->Summary().c_str());
    return true;
}

void ShowRecorder::ShowProgress(double showSeconds, bool last)
{
    const auto now = std::chrono::steady_clock::now();
    // At most four lines a second on a terminal, and one every 2 s in a log; the last line always
    // prints.
    if (!last && now - lastShown_ < (terminal_ ? kProgressOnTerminal : kProgressInLog)) return;
    lastShown_ = now;
    const double elapsed = std::chrono::duration<double>(now - started_).count();
    const double fps = elapsed > 0.0 ? double(recorded_) / elapsed : 0.0;
    std::string line = "recording: frame " + std::to_string(recorded_);
    char text[160];
    if (!last) {
        std::snprintf(text, sizeof text, ", show %.2f s", showSeconds);
        line += text;
    }
    if (expected_ > 0 && !last) {
        const double share = std::min(1.0, double(recorded_) / double(expected_));
        // Time left comes from the average rate: 3000 frames left at 50 fps shows 1:00.
        const double left = fps > 0.0 ? double(expected_ > recorded_ ? expected_ - recorded_ : 0) / fps : 0.0;
        std::snprintf(text, sizeof text, ", %.0f%%, %.1f fps, %s left", share * 100.0, fps, Clock(left).c_str());
    } else {
        std::snprintf(text, sizeof text, ", %.1f fps, %s", fps, Clock(elapsed).c_str());
    }
    line += text;
    // On a terminal, \r and padding to 78 columns overwrite the previous line in place.
    if (terminal_) std::fprintf(stderr, "\r%-78s%s", line.c_str(), last ? "\n" : "");
    else std::fprintf(stderr, "%s\n", line.c_str());
}
