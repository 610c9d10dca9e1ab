// The recorder between the drawing and its sink: every recorded frame reaches the sink
// once, in order, with its own pixels, also while the sink falls behind and the read-back
// slots are used again; the last frames, still being read back, are written when the
// recording ends early; and after a failed write nothing more is written. Each case runs
// with the mapped pixel buffers and with the plain reads of a driver without them.
#include "GLTestSupport.h"
#include "audio/VEK_SoundSys.h"
#include "record/VEK_ShowRecorder.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace {
constexpr int kSide = 32;
constexpr int kFps = 25;
constexpr auto kDeadline = std::chrono::seconds(30);

// Frame n's colour: every channel different from frame to frame.
std::array<int, 3> ColourOf(uint64_t number)
{
    return {int(number * 37 % 256), int(number * 91 % 256), int(255 - number * 13 % 256)};
}

void DrawFrame(uint64_t number)
{
    const std::array<int, 3> colour = ColourOf(number);
    glClearColor(colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

// What the sink saw of a frame: its number and whether every pixel had its colour.
struct Seen {
    uint64_t number = 0;
    bool ownPixels = false;
};

// What the sink saw, shared with the test; the sink holds frame `holdAt` back until the
// test lets it go, and fails at frame `failAt`.
struct SinkLog {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Seen> seen;
    uint64_t holdAt = 0;
    bool released = false;
    uint64_t failAt = 0;
    int finished = 0;

    void Release()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            released = true;
        }
        changed.notify_all();
    }
};

bool HasOwnPixels(const RecordedFrame& frame)
{
    const std::array<int, 3> colour = ColourOf(frame.number);
    for (int i = 0; i < frame.width * frame.height; ++i)
        for (int c = 0; c < 3; ++c)
            if (frame.rgb[i * 3 + c] != colour[size_t(c)]) return false;
    return true;
}

class LoggingSink final : public FrameSink {
public:
    explicit LoggingSink(std::shared_ptr<SinkLog> log) : log_(std::move(log)) {}

    bool Write(const RecordedFrame& frame, std::string& error) override
    {
        std::unique_lock<std::mutex> lock(log_->mutex);
        if (frame.number == log_->holdAt)
            log_->changed.wait_for(lock, kDeadline, [this] { return log_->released; });
        log_->seen.push_back({frame.number, HasOwnPixels(frame)});
        if (frame.number != log_->failAt) return true;
        error = "the disk is full";
        return false;
    }
    bool Finish(std::string&) override
    {
        std::lock_guard<std::mutex> lock(log_->mutex);
        ++log_->finished;
        return true;
    }
    std::string Summary() const override { return "logged frames"; }

private:
    std::shared_ptr<SinkLog> log_;
};

struct ReadBackMode {
    const char* name;
    bool buffers;
};

void PrintTo(const ReadBackMode& mode, std::ostream* out) { *out << mode.name; }

class ShowRecorderTest : public gltest::WindowTest, public ::testing::WithParamInterface<ReadBackMode> {
public:
    static void SetUpTestSuite() { OpenWindow("show recorder", kSide, kSide); }
    static void TearDownTestSuite() { CloseWindow(); }

protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        PixelReadback::SetBuffersDisabled(!GetParam().buffers);
        StartRecording();
    }
    void TearDown() override
    {
        log_->Release();   // a sink still holding a frame lets it go
        recorder_.reset();
        PixelReadback::SetBuffersDisabled(false);
    }

    // A new recording into a new log.
    void StartRecording()
    {
        recorder_.reset();
        log_ = std::make_shared<SinkLog>();
        RecordFormat format;
        format.width = format.outputWidth = kSide;
        format.height = format.outputHeight = kSide;
        format.fps = kFps;
        recorder_ = std::make_unique<ShowRecorder>(std::make_unique<LoggingSink>(log_), format);
    }

    void RecordFrames(uint64_t from, uint64_t to)
    {
        for (uint64_t number = from; number <= to; ++number) {
            DrawFrame(number);
            recorder_->Record(sound_, kSide, kSide);
        }
    }

    std::vector<Seen> SeenFrames()
    {
        std::lock_guard<std::mutex> lock(log_->mutex);
        return log_->seen;
    }

    std::shared_ptr<SinkLog> log_;
    SoundSystem sound_;   // no music
    std::unique_ptr<ShowRecorder> recorder_;
};

void ExpectFramesOneToN(const std::vector<Seen>& seen, uint64_t frames)
{
    ASSERT_EQ(seen.size(), frames);
    for (uint64_t i = 0; i < frames; ++i) {
        EXPECT_EQ(seen[i].number, i + 1) << "frames reach the sink once each, in order";
        EXPECT_TRUE(seen[i].ownPixels) << "frame " << seen[i].number << " holds another frame's pixels";
    }
}

// Fewer frames than are read back behind the drawing, exactly as many, one more, and a
// recording that reuses every slot several times: an ending at any of them writes all.
TEST_P(ShowRecorderTest, EveryFrameReachesTheSinkOnceInOrderWithItsPixels)
{
    ASSERT_EQ(PixelReadback(kSide, kSide).Buffered(), GetParam().buffers) << "the driver maps buffers for good";
    for (const uint64_t frames : {1u, 2u, 3u, 40u}) {
        SCOPED_TRACE(frames);
        StartRecording();
        RecordFrames(1, frames);
        ASSERT_TRUE(recorder_->Finish());
        ExpectFramesOneToN(SeenFrames(), frames);
        EXPECT_EQ(log_->finished, 1);
    }
}

// The sink stalls on frame 1 while 11 more are drawn (they wait in their slots), then
// catches up while the slots are used again.
TEST_P(ShowRecorderTest, FramesWaitingForASlowSinkKeepTheirPixels)
{
    log_->holdAt = 1;
    RecordFrames(1, 12);
    log_->Release();
    RecordFrames(13, 50);
    ASSERT_TRUE(recorder_->Finish());
    ExpectFramesOneToN(SeenFrames(), 50);
}

TEST_P(ShowRecorderTest, AFailedWriteEndsTheWritingAtThatFrame)
{
    log_->failAt = 5;
    RecordFrames(1, 12);
    EXPECT_FALSE(recorder_->Finish());
    EXPECT_TRUE(recorder_->Failed());
    ExpectFramesOneToN(SeenFrames(), 5);
    EXPECT_EQ(log_->finished, 0) << "a failed recording is not completed";
}

// The frames before it are written all the same, as those before a failed write are.
TEST_P(ShowRecorderTest, AFrameOfAnotherSizeFailsTheRecording)
{
    RecordFrames(1, 3);
    DrawFrame(4);
    recorder_->Record(sound_, kSide / 2, kSide);
    EXPECT_TRUE(recorder_->Failed());
    EXPECT_FALSE(recorder_->Finish());
    ExpectFramesOneToN(SeenFrames(), 3);
}

INSTANTIATE_TEST_SUITE_P(ReadBack, ShowRecorderTest,
                         ::testing::Values(ReadBackMode{"MappedBuffers", true}, ReadBackMode{"PlainReads", false}),
                         [](const ::testing::TestParamInfo<ReadBackMode>& info) { return info.param.name; });

}  // namespace
