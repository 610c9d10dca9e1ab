// Values of a 3D scene that follow tracks: the fog through a camera takes its colour and
// its end from the tracks at each drawn frame's show time, through the engine's calls.
#include "../engine/SceneFixtures.h"
#include "TrackShowFixture.h"

#include <fstream>
#include <string>

namespace {
using gltest::Near;

// 120 bpm, 4 rows a beat: 8 rows a second.
// fog.red: 0.2 held to row 16 (2 s), then linear to 1.0 at row 32 (4 s).
// fog.end: 1 (the wall, 100 units away, is all fog) to row 40 (5 s), then 1e6 (almost none).
constexpr const char* kTracks = R"(<sync rows="64"><tracks>
<track name="fog.red"><key row="0" value="0.2" interpolation="0"/><key row="16" value="0.2" interpolation="1"/><key row="32" value="1"/></track>
<track name="fog.end"><key row="0" value="1" interpolation="0"/><key row="40" value="1000000"/></track>
<track name="cam.angle"><key row="0" value="0" interpolation="0"/><key row="16" value="180"/></track>
<track name="cam.targetz"><key row="0" value="0" interpolation="0"/><key row="24" value="400"/></track>
</tracks></sync>)";

constexpr const char* kScript = R"(<demoproject>
  <engineDEMO name="fog" v="1" h="1" bpm="120" rowsperbeat="4" tracks="sync.xml"/>
  <engine3D>
    <scene name="S" file="s.vek" showfps="0">
      <camera name="Camera01" current="1"><fogosity mode="0" start="0" end="@fog.end" r="@fog.red" g="0.25" b="0"/></camera>
      <material name="Plain" twoside="1"/>
    </scene>
  </engine3D>
</demoproject>)";

// A wall across the whole view: the camera (0, -100, 20) looks along +y at (0, 0, 20).
scenefile::SceneRecords Wall()
{
    scenefile::SceneRecords scene;
    scene.header.lastFrame = 1;
    scene.header.frameSpeed = 30;
    scene.header.ticksPerFrame = 160;
    scenefile::ObjectRecord wall = fixtures::Triangle("Wall");
    wall.position = {0, 0, 0};
    wall.rotationAngle = 0;
    wall.vertices = {{-500, 0, -500}, {500, 0, -500}, {500, 0, 500}, {-500, 0, 500}};
    wall.faces = {{0, 1, 2, 0}, {0, 2, 3, 0}};
    wall.textureVertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    wall.textureFaces = {{0, 1, 2}, {0, 2, 3}};
    wall.faceNormals = {{0, -1, 0}, {0, -1, 0}};
    wall.vertexNormals = {{0, -1, 0}, {0, -1, 0}, {0, -1, 0}, {0, -1, 0}};
    scene.objects = {wall};
    scene.materials = {fixtures::PlainMaterial(0, "Plain", "")};
    scene.cameras = {fixtures::StillCamera("Camera01")};
    return scene;
}

float FogRed(double seconds)
{
    const double row = seconds * 8.0;
    if (row <= 16) return 0.2f;
    if (row >= 32) return 1.0f;
    return float(0.2 + 0.8 * (row - 16) / 16);
}

class TrackEngine : public TrackShowTest {
protected:
    void SetUp() override
    {
        TrackShowTest::SetUp();
        const auto bytes = fixtures::Bytes(Wall());
        std::ofstream(dir / "s.vek", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        OpenShow(ScriptText(), kTracks);
    }
    virtual std::string ScriptText() const { return kScript; }
};

TEST_F(TrackEngine, TheFogFollowsItsTracksAtEachFrame)
{
    // Played on, then back: the wall is the fog's colour of the time.
    for (const float seconds : {0.5f, 2.5f, 3.0f, 3.5f, 4.5f, 1.0f, 3.25f}) {
        const gltest::Pixel pixel = FrameAt(seconds);
        EXPECT_TRUE(Near(pixel, FogRed(seconds), 0.25f, 0.0f, 3)) << "at " << seconds << " s";
    }
    // Past 5 s the fog ends far behind the wall: the wall shows through, not the fog.
    EXPECT_FALSE(Near(FrameAt(5.5f), 1.0f, 0.25f, 0.0f, 20));
}

// The camera driven by tracks: an orbit around (0, 20, 200) at distance 100 looks at the
// wall from beyond the point at angle 0 (eye at z 300) and away from it at 180 (eye at z
// 100, looking towards +z): the fog's colour, then the black of the cleared frame.
// Point by point: the eye stays, the target moves from the wall to behind the eye.
class DrivenCamera : public TrackEngine, public ::testing::WithParamInterface<const char*> {
protected:
    std::string ScriptText() const override
    {
        std::string script = kScript;
        const std::string camera = R"(<camera name="Camera01" current="1">)";
        script.insert(script.find(camera) + camera.size(), GetParam());
        return script;
    }
};

TEST_P(DrivenCamera, TheViewFollowsTheTracks)
{
    for (const float seconds : {0.5f, 1.5f, 0.25f}) {
        EXPECT_TRUE(Near(FrameAt(seconds), FogRed(seconds), 0.25f, 0.0f, 3)) << "looking at the wall at " << seconds << " s";
    }
    for (const float seconds : {3.5f, 4.5f}) EXPECT_TRUE(Near(FrameAt(seconds), {0, 0, 0})) << "looking away at " << seconds << " s";
    EXPECT_TRUE(Near(FrameAt(1.0f), FogRed(1.0), 0.25f, 0.0f, 3)) << "back at 1 s";
}

INSTANTIATE_TEST_SUITE_P(Drives, DrivenCamera,
                         ::testing::Values(R"(<drive x="0" y="20" z="200" angle="@cam.angle" distance="100" height="0"/>)",
                                           R"(<drive eyex="0" eyey="20" eyez="100" targetx="0" targety="20" targetz="@cam.targetz"/>)"));

}  // namespace
