// Live play keeps time: a scene whose frames come slower than its update rate shows, at
// every frame, the picture a jump to that show time shows. The show is played in this
// process on the off-screen driver and the virtual clock: a camera sweeps across a wall,
// updated 35 times a second, and the frames come 4 times a second (about nine updates
// each).
#include "../engine/SceneFixtures.h"
#include "../sound/SoundFixtures.h"
#include "PlayerDriver.h"
#include "TempDir.h"
#include "show/VEK_DemoEngine.h"
#include "shell/VEK_Player.h"
#include "vekPlatform.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 800, kHeight = 600;
constexpr int kSlowFramesPerSecond = 4;
constexpr int kSweepKeys = 140;   // four seconds of updates at 35 a second

using Pixels = std::vector<unsigned char>;

Pixels BackBuffer()
{
    Pixels rgb(std::size_t(kWidth) * kHeight * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

std::size_t DifferingPixels(const Pixels& a, const Pixels& b)
{
    std::size_t differing = 0;
    for (std::size_t i = 0; i + 2 < a.size() && i + 2 < b.size(); i += 3)
        differing += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
    return differing;
}

// A wall in front of a camera whose target sweeps from left to right, one key an update.
scenefile::SceneRecords SweepingCamera()
{
    scenefile::SceneRecords scene;
    scene.header.lastFrame = kSweepKeys - 1;
    scene.header.frameSpeed = 35;
    scene.header.ticksPerFrame = 160;
    scenefile::ObjectRecord wall = fixtures::Triangle("Wall");
    wall.position = {0, 0, 0};
    wall.vertices = {{-40, 0, -20}, {40, 0, -20}, {0, 0, 60}};
    scene.objects.push_back(wall);
    scene.materials.push_back(fixtures::PlainMaterial(0, "Mat", ""));
    scenefile::CameraRecord camera = fixtures::StillCamera("Camera01");
    camera.hasTargetKeys = true;
    for (int key = 0; key < kSweepKeys; ++key)
        camera.targetKeys.push_back({-60.0f + 120.0f * float(key) / kSweepKeys, 0, 20});
    scene.cameras.push_back(camera);
    return scene;
}

class LivePlay : public ::testing::Test {
protected:
    void SetUp() override
    {
        soundtest::Tone tone;
        tone.seconds = 10.0;
        ASSERT_TRUE(soundtest::WriteTone((dir / "music.wav").string(), SF_FORMAT_WAV | SF_FORMAT_PCM_16, tone));
        const std::vector<std::uint8_t> bytes = fixtures::Bytes(SweepingCamera());
        dir.write("sweep.vek", std::string(bytes.begin(), bytes.end()));
        dir.write("demotest.xml", "<demoproject><engineDEMO name=\"sweep\" mp3=\"1\" mp3name=\"music.wav\" v=\"0\" "
                                  "h=\"600\" loadactions=\"1\"><FX type=\"3d\" name=\"sweep\" start=\"0\"/>"
                                  "</engineDEMO><engine3D><scene name=\"sweep\" file=\"sweep.vek\" showfps=\"0\"/>"
                                  "</engine3D></demoproject>");
        options.showDialog = false;
        options.window = true;
        options.batch = true;
        options.directory = dir.path().string();
    }
    void TearDown() override { std::filesystem::current_path(home); }

    // Plays with `options` until `step` says stop.
    void Play(std::function<bool(const DemoEngine&, uint64_t)> step)
    {
        options.frames = 1000;
        PlayerReport report;
        PlayerDriver driver(std::move(step));
        ASSERT_EQ(RunPlayer(options, &report, &driver), 0);
    }

    std::filesystem::path home = std::filesystem::current_path();
    TempDir dir;
    PlayerOptions options;
};

TEST_F(LivePlay, SlowFramesShowThePictureOfAJumpToTheirTime)
{
    // The slow run's frames from about a second on, by their show time.
    options.fixedFps = kSlowFramesPerSecond;
    std::map<float, Pixels> slow;
    Play([&](const DemoEngine& demo, uint64_t) {
        const float at = demo.sound.Position();
        if (at >= 0.9f) slow[at] = BackBuffer();
        return at < 3.0f;
    });
    ASSERT_GE(slow.size(), 3u);

    std::size_t moved = 0;
    const Pixels* before = nullptr;
    for (const auto& [at, picture] : slow) {
        // The scene moves from frame to frame: a picture held back would differ.
        if (before) moved += DifferingPixels(*before, picture) > 0;
        before = &picture;
        options.fixedFps = 60;
        options.startSeconds = at;
        Pixels jumped;
        float landed = -1.0f;
        Play([&](const DemoEngine& demo, uint64_t) {
            landed = demo.sound.Position();
            jumped = BackBuffer();
            return false;
        });
        ASSERT_NEAR(landed, at, 1e-4f);
        EXPECT_EQ(DifferingPixels(picture, jumped), 0u) << "at " << at << " s";
    }
    EXPECT_EQ(moved, slow.size() - 1);
}

// Events fire one a frame. A row of them due at one time that reach the scenes (here twelve
// camera selections at 1 s) holds the updates back only while the event due is at most a
// tenth of a second late: the camera stands still for at most that long while they fire,
// instead of for the whole row.
TEST_F(LivePlay, ARowOfEventsAtOneTimeHoldsTheScenesStillForATenthOfASecondAtMost)
{
    std::string events;
    for (int i = 0; i < 12; ++i) events += "<FX type=\"3d\" name=\"Camera01\" start=\"1\"/>";
    std::string script = dir.read("demotest.xml");
    const std::string first = "<FX type=\"3d\" name=\"sweep\" start=\"0\"/>";
    script.insert(script.find(first) + first.size(), events);
    dir.write("demotest.xml", script);

    options.fixedFps = 60;
    Pixels last;
    int still = 0, longestStill = 0;
    Play([&](const DemoEngine& demo, uint64_t) {
        const float at = demo.sound.Position();
        Pixels picture = BackBuffer();
        if (at > 1.0f) {
            still = !last.empty() && DifferingPixels(last, picture) == 0 ? still + 1 : 0;
            longestStill = std::max(longestStill, still);
        }
        last = std::move(picture);
        return at < 1.5f;
    });
    // 35 updates a second at 60 frames: a frame without one shows the picture before it.
    EXPECT_GE(longestStill, 1);
    EXPECT_LE(longestStill, 7) << "frames in a row showing the picture before them";
}

}  // namespace
