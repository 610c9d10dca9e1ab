// The camera recorder in the player, driven by a key track on the sample show's garden:
// F8 in the track records the free camera's walk, the player saves it into a camera file
// that the script is made to name, the checker then knows the recorded camera, and a show
// whose event selects it plays without a message. (That the recorded camera replays the
// flight exactly is checked in the engine, tests/camera/test_camera_recorder_gl.cpp.)
#include "DemoRun.h"
#include "SampleShow.h"
#include "TempDir.h"
#include "VEK_CameraFile.h"

#include <gtest/gtest.h>

#include <string>

namespace {
std::string Script(const char* camera)
{
    return std::string(R"(<?xml version="1.0" ?>
<demoproject>
    <engineDEMO name="recorder" version="1" v="0" h="0" loadactions="1" starttime="0">
        <FX type="3d" name="arbol" start="0"/>
        <FX type="3d" name=")") + camera + R"(" start="0"/>
    </engineDEMO>
    <engine3D>
        <scene name="arbol" file="escena/garden.vek" showfps="0">
            <camera name="Camera02" walltest="1" radius="12"/>
        </scene>
    </engine3D>
</demoproject>
)";
}

constexpr const char* kFlight = R"(# record a walk through the garden
0.5  F8
0.6  Up     1.0
1.8  Right  0.5
2.5  Down   0.4
3.2  F8
)";

TEST(ShowCameraRecorder, AKeyTrackRecordsTheFreeCameraAndAnEventSelectsTheRecording)
{
    TempDir dir;
    ASSERT_TRUE(CopySampleShow(dir)) << "the sample show was not made";
    const std::string script = Script("Camera02");
    dir.write("demotest.xml", script);
    dir.write("flight.txt", kFlight);
    const std::string play = "--no-dialog --window --batch --fixed-fps 100 --frames 400";

    const DemoRun recorded = RunDemo(dir.path(), play + " --keys flight.txt");
    ASSERT_EQ(recorded.exitCode, 0) << recorded.output;
    EXPECT_NE(recorded.output.find("vek engine: recording the flight of camera Camera02 in scene 'arbol' as Rec01"),
              std::string::npos)
        << recorded.output;
    EXPECT_NE(recorded.output.find("vek engine: camera Rec01 recorded ("), std::string::npos) << recorded.output;
    EXPECT_NE(recorded.output.find(" keys) into escena/garden.cameras.vek; demotest.xml names it now"),
              std::string::npos)
        << recorded.output;
    EXPECT_TRUE(MessageLines(recorded.output).empty()) << recorded.output;
    EXPECT_EQ(dir.read("demotest.xml~"), script);
    EXPECT_EQ(dir.read("escena/garden.vek"), TempDir::ReadFile(std::string(VEK_TEST_SHOW_DIR) + "/escena/garden.vek"));

    scenefile::SceneRecords cameras;
    std::string problem;
    ASSERT_TRUE(camerafile::ReadCameraFile((dir / "escena/garden.cameras.vek").string(), cameras, problem)) << problem;
    ASSERT_EQ(cameras.cameras.size(), 1u);
    const scenefile::CameraRecord& rec = cameras.cameras[0];
    EXPECT_EQ(rec.name, "Rec01");
    ASSERT_FALSE(rec.positionKeys.empty());
    EXPECT_NE(rec.positionKeys.front(), rec.positionKeys.back());   // it walked

    // The script, as the recorder left it, with its event looking through Rec01.
    std::string replay = dir.read("demotest.xml");
    const std::string event = R"(name="Camera02" start="0")";
    ASSERT_NE(replay.find(event), std::string::npos);
    replay.replace(replay.find(event), event.size(), R"(name="Rec01" start="0")");
    dir.write("demotest.xml", replay);
    const DemoRun check = RunDemo(dir.path(), "--check");   // knows <camerafile> and the camera Rec01
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_EQ(check.output, "demo --check: no problems found\n");
    const DemoRun played = RunDemo(dir.path(), play);
    EXPECT_EQ(played.exitCode, 0) << played.output;
    EXPECT_TRUE(MessageLines(played.output).empty()) << played.output;
    EXPECT_EQ(played.output.find("vek engine:"), std::string::npos) << played.output;
}

TEST(ShowCameraRecorder, ADamagedCameraFileIsOneMessageAndTheShowGoesOn)
{
    TempDir dir;
    ASSERT_TRUE(CopySampleShow(dir)) << "the sample show was not made";
    std::string script = Script("Camera02");
    const std::string scene = R"(showfps="0">)";
    script.replace(script.find(scene), scene.size(), scene + R"(<camerafile file="escena/garden.cameras.vek"/>)");
    dir.write("demotest.xml", script);
    for (const char* content : {"", "KORVA_GL3D EngineSceneFile cut short"}) {
        if (*content) dir.write("escena/garden.cameras.vek", content);
        const DemoRun run = RunDemo(dir.path(), "--no-dialog --window --batch --fixed-fps 100 --frames 50");
        EXPECT_EQ(run.exitCode, 0) << run.output;
        const auto lines = MessageLines(run.output);
        ASSERT_EQ(lines.size(), 1u) << run.output;
        EXPECT_NE(lines[0].find("camera file escena/garden.cameras.vek of scene 'arbol'"), std::string::npos) << lines[0];
        EXPECT_NE(ReadReport(run.output).ending, "") << run.output;
        const DemoRun check = RunDemo(dir.path(), "--check");
        EXPECT_EQ(check.exitCode, 1) << check.output;
        EXPECT_NE(check.output.find("escena/garden.cameras.vek (the recorded cameras)"), std::string::npos)
            << check.output;
    }
}
}  // namespace
