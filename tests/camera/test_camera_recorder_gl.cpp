// The camera recorder end to end in the engine: a free camera flown by keys and the mouse
// is recorded with F8, saved into a camera file that the script is made to name, and a
// second run of the same script, looking through the recorded camera, has the same eye and
// target at every frame (frame speed changes included).
#include "../engine/SceneFixtures.h"
#include "GLTestSupport.h"
#include "TempDir.h"
#include "VEK_Camera.h"
#include "VEK_CameraFile.h"
#include "VEK_Scene.h"
#include "vekFrameWork.h"
#include "vekPlatform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {
constexpr int kFrames = 200;                 // at 100 a second; the scene updates 25 times a second
constexpr std::uint64_t kFrameMicros = 10000;
constexpr int kUp = camerakeys::kUp, kRight = camerakeys::kRight, kLeft = camerakeys::kLeft;
constexpr int kRecord = camerakeys::kRecord;

// What happens at a frame: a key goes down or up, the pointer moves, the frame speed changes.
struct Step {
    int frame;
    enum { keyDown, keyUp, pointer, frameSpeed } what;
    int a = 0, b = 0;
};
const std::vector<Step> kFlight = {
    {10, Step::keyDown, kRecord}, {11, Step::keyUp, kRecord},     // recording on
    {20, Step::keyDown, kUp},     {60, Step::keyUp, kUp},         // walk ahead
    {50, Step::pointer, -40, 12},                                 // turn left and down
    {60, Step::keyDown, kRight},  {90, Step::keyUp, kRight},      // strafe
    {100, Step::frameSpeed, 3},   {130, Step::frameSpeed, 1},     // the scene's frames run faster
    {110, Step::keyDown, kLeft},  {140, Step::keyUp, kLeft},
    {150, Step::keyDown, kRecord}, {152, Step::keyUp, kRecord},   // recording off: saved
};

struct View {
    Vector3 eye, target;
};

const char* kScript = R"(<?xml version="1.0" ?>
<demoproject>
    <engine3D>
        <!-- the room, with its free camera -->
        <scene name="room" file="escena/room.vek" fps="25" showfps="0">
            <camera name="Free" fov="50"/>
        </scene>
    </engine3D>
</demoproject>
)";

class CameraRecorder : public gltest::WindowTest {
protected:
    static void SetUpTestSuite() { OpenWindow("camera recorder", 64, 64); }
    static void TearDownTestSuite() { CloseWindow(); }
    void SetUp() override
    {
        gltest::WindowTest::SetUp();
        scenefile::SceneRecords room;
        room.objects.push_back(fixtures::Triangle("Floor"));
        room.materials.push_back(fixtures::PlainMaterial(0, "Mat", ""));
        room.cameras.push_back(fixtures::StillCamera("Free"));
        const std::vector<std::uint8_t> bytes = fixtures::Bytes(room);
        dir.write("escena/room.vek", std::string(bytes.begin(), bytes.end()));
        dir.write("demotest.xml", kScript);
        ReleaseInput();
    }
    void TearDown() override
    {
        frameWork.reset();
        ReleaseInput();
        plat::UseVirtualClock(false);
    }
    static void ReleaseInput()
    {
        unsigned char* keys = plat::KeyTable();
        for (int i = 0; i < 256; ++i) keys[i] = 0;
        int dx = 0, dy = 0;
        plat::RelativeMouseMotion(dx, dy);
        SetAccumulatedMousePitch(0.0f);
    }

    // Starts the engine on a virtual clock from 0 with the script, as the player does.
    Scene& Start()
    {
        frameWork.reset();
        plat::UseVirtualClock(false);
        plat::UseVirtualClock(true);
        frameWork = std::make_unique<FrameWork>();
        frameWork->parseScript("demotest.xml");
        frameWork->EnableScene("room");
        Scene* scene = frameWork->findScene("room");
        EXPECT_NE(scene, nullptr);
        return *scene;
    }

    // Runs the frames with the steps (those for keys and the pointer only when given) and
    // returns the active camera's view after each frame's update.
    std::vector<View> Fly(Scene& scene, bool withInput)
    {
        std::vector<View> views;
        for (int frame = 0; frame < kFrames; ++frame) {
            for (const Step& step : kFlight) {
                if (step.frame != frame) continue;
                if (step.what == Step::frameSpeed) scene.setFrameSpeed(step.a);
                if (!withInput) continue;
                if (step.what == Step::keyDown || step.what == Step::keyUp)
                    plat::KeyTable()[step.a] = step.what == Step::keyDown;
                if (step.what == Step::pointer) plat::PostPointerMotion(step.a, step.b);
            }
            plat::AdvanceClock(kFrameMicros);
            frameWork->Update();
            if (frame == 100) recordingAt100 = scene.recording.camera ? scene.recording.name : "";
            views.push_back({scene.activeCamera->eye, scene.activeCamera->target});
        }
        return views;
    }

    TempDir dir;
    ScopedChdir inDir{dir.path()};
    gltest::Messages messages;
    std::unique_ptr<FrameWork> frameWork;
    std::string recordingAt100;
};

float Apart(const Vector3& a, const Vector3& b) { return distance(a, b); }

TEST_F(CameraRecorder, TheRecordedCameraPlaysTheFlightBackExactly)
{
    testing::internal::CaptureStderr();
    Scene& flown = Start();
    ASSERT_EQ(flown.activeCamera->name, "Free");
    const std::vector<View> free = Fly(flown, true);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(recordingAt100, "Rec01");   // what the time bar shows while it records
    EXPECT_EQ(flown.recording.camera, nullptr);
    EXPECT_NE(said.find("vek engine: camera Rec01 recorded ("), std::string::npos) << said;
    EXPECT_NE(said.find(" keys) into escena/room.cameras.vek; demotest.xml names it now (previous script kept as "
                        "demotest.xml~)"),
              std::string::npos)
        << said;
    for (const auto& message : messages.all())   // the folder has no overlay font; nothing else is said
        EXPECT_NE(message.text.find("font.bin"), std::string::npos) << message.text;
    EXPECT_EQ(dir.read("demotest.xml~"), kScript);
    EXPECT_NE(dir.read("demotest.xml").find(R"(<scene name="room" file="escena/room.vek" fps="25" showfps="0">
            <camerafile file="escena/room.cameras.vek"/>
            <camera name="Free" fov="50"/>)"),
              std::string::npos);

    // The flight went somewhere and turned, so the comparison below compares something.
    EXPECT_GT(Apart(free.front().eye, free.back().eye), 20.0f);
    const Vector3 lookedBefore = normalize(subtract(free.front().target, free.front().eye));
    const Vector3 lookedAfter = normalize(subtract(free.back().target, free.back().eye));
    EXPECT_LT(dot(lookedBefore, lookedAfter), 0.999f);

    Scene& replayed = Start();
    replayed.setActiveCamera("Rec01");
    ASSERT_EQ(replayed.activeCamera->name, "Rec01");
    EXPECT_FLOAT_EQ(replayed.activeCamera->fov, 50.0f);
    const std::vector<View> played = Fly(replayed, false);
    for (int frame = 0; frame < kFrames; ++frame) {
        EXPECT_LT(Apart(played[frame].eye, free[frame].eye), 1e-4f) << "frame " << frame;
        EXPECT_LT(Apart(played[frame].target, free[frame].target), 1e-4f) << "frame " << frame;
    }
}

TEST_F(CameraRecorder, AnAnimatedCameraIsNotRecordedAndASecondRecordingTakesTheNextName)
{
    Scene& first = Start();
    Fly(first, true);
    const std::string cameraFile = dir.read("escena/room.cameras.vek");

    // Through the recorded (animated) camera F8 records nothing.
    Scene& replayed = Start();
    replayed.setActiveCamera("Rec01");
    testing::internal::CaptureStderr();
    Fly(replayed, true);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("scene 'room' shows no free camera: nothing to record"), std::string::npos) << said;
    EXPECT_EQ(dir.read("escena/room.cameras.vek"), cameraFile);

    // Through the free camera again: Rec02 joins Rec01, the previous file is kept, and the
    // script, which names the camera file already, is not written again.
    const std::string script = dir.read("demotest.xml");
    testing::internal::CaptureStderr();
    Fly(Start(), true);
    const std::string again = testing::internal::GetCapturedStderr();
    EXPECT_NE(again.find("camera Rec02 recorded ("), std::string::npos) << again;
    EXPECT_NE(again.find("previous file kept as escena/room.cameras.vek~"), std::string::npos) << again;
    EXPECT_EQ(again.find("names it now"), std::string::npos) << again;
    EXPECT_EQ(dir.read("escena/room.cameras.vek~"), cameraFile);
    EXPECT_EQ(dir.read("demotest.xml"), script);
    EXPECT_NE(Start().findCamera("Rec02"), nullptr);
}
}  // namespace

namespace {
TEST_F(CameraRecorder, ASaveThatFailsIsOneMessageAndChangesNoFile)
{
    std::filesystem::create_directories(dir / "escena/room.cameras.vek");   // where the camera file would go
    Fly(Start(), true);
    int saidWhy = 0;
    for (const auto& message : messages.all())
        saidWhy += message.caption == "Camera recorder" &&
                   message.text.find("vek engine: camera Rec01 is not saved: escena/room.cameras.vek cannot be read") == 0;
    EXPECT_EQ(saidWhy, 1);
    EXPECT_EQ(dir.read("demotest.xml"), kScript);
    EXPECT_FALSE(std::filesystem::exists(dir / "demotest.xml~"));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "escena/room.cameras.vek"));
}
}  // namespace
