// ShowRecorder: records a show frame by frame (--render, --capture-png, --capture with
// --fps). Each recorded frame is read back from OpenGL together with the music it lasts
// for, and a thread of its own hands both to the sink (encoder, picture files), so that
// drawing the next frames and writing this one overlap. The read-back itself runs behind
// the drawing: a frame's pixels are collected two frames after they were asked for, when
// the driver has them ready, and go to the sink in place. A progress line on standard
// error says how far it got.
#pragma once

#include "VEK_FrameSink.h"
#include "VEK_MusicTap.h"
#include "VEK_PixelReadback.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class SoundSystem;

// What a recording writes: a video file, PNG pictures with the music beside them, or PPM
// frames (the first of these that is given).
struct RecordRequest {
    std::string videoFile;       // .mkv or .mp4
    std::string pngFolder;
    std::string ppmFolder;
    long ppmEvery = 1;           // only every n-th frame as PPM
    int fps = 0;
    int outputWidth = 0;         // the video's picture size (0: the frame's)
    int outputHeight = 0;
};

class ShowRecorder {
public:
    // Opens the output the request asks for, for frames of width x height and the music
    // the show plays (none without music). Null with the reason when it cannot.
    static std::unique_ptr<ShowRecorder> Start(const RecordRequest& request, const SoundSystem& sound,
                                               const char* musicPath, int width, int height, std::string& error);
    // Records frames of format's size into sink, without music; needs the current context.
    ShowRecorder(std::unique_ptr<FrameSink> sink, const RecordFormat& format);
    ~ShowRecorder();
    ShowRecorder(const ShowRecorder&) = delete;
    ShowRecorder& operator=(const ShowRecorder&) = delete;

    // For the progress line: how many frames the show will last (0 when unknown).
    void ExpectFrames(uint64_t frames) { expected_ = frames; }
    // Records the frame in the back buffer, and the music from the show's position on
    // (silence for a paused show, whose music stands still). A frame of another size than
    // the recording's fails the recording.
    void Record(const SoundSystem& sound, int width, int height, bool paused = false);
    // True once writing failed: the recording cannot go on.
    bool Failed();
    // Writes what is left, completes the output and prints what was written (or why it
    // failed). False when the output is not complete. Needs the context the frames were
    // drawn in (it collects the last ones).
    bool Finish();

private:
    // A recorded frame and the read-back slot that holds its pixels; the two stay together.
    struct FrameInFlight {
        RecordedFrame frame;
        int slot = 0;
    };
    using FramePointer = std::unique_ptr<FrameInFlight>;

    FramePointer TakeFreeFrame();
    void ReadMusic(const SoundSystem& sound, bool paused, std::vector<int16_t>& samples);
    void CollectReadBack(size_t keepPending);
    // Frames from `frame` on are not written (those before it still are).
    void FailWith(const std::string& error, uint64_t frame);
    void WriteLoop();
    void StopWriter();
    void ShowProgress(double showSeconds, bool last);

    std::unique_ptr<FrameSink> sink_;
    RecordFormat format_;
    std::unique_ptr<MusicTap> tap_;   // null without music
    uint64_t recorded_ = 0;
    uint64_t expected_ = 0;

    // Frames wait in pending_ (drawing thread only) until their pixels are collected, then
    // travel through queue_ to the writing thread and back through free_.
    PixelReadback readback_;
    std::deque<FramePointer> pending_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<FramePointer> queue_;
    std::deque<FramePointer> free_;
    int framesMade_ = 0;
    bool finishing_ = false;
    bool failed_ = false;
    uint64_t failedAt_ = 0;   // the first frame not written
    std::string error_;
    std::thread writer_;

    // The progress line.
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point lastShown_;
    bool terminal_ = false;
};
