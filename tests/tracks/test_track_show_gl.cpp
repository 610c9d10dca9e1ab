// A show whose values follow tracks: a flash's alpha and colour and a layer's strength,
// bound in the script, give the picture the equations give at each show time, however the
// show got to that time (played on, jumped back, events fired again).
#include "TrackShowFixture.h"
#include "authoring/VEK_TrackLanes.h"

#include <cmath>

namespace {
using gltest::Near;
using gltest::RGBA;

// 120 bpm, 4 rows a beat: 8 rows a second.
constexpr double kRowsPerSecond = 8.0;

// flash.alpha: 0 at row 0, smooth to 0.8 at row 16 (2 s), held, linear to 0 at row 32 (4 s)
// ... then ramp from 0 at row 40 up to 1 at row 48.
// flash.green: step 0.25 until row 24 (3 s), then 1.
// trails.strength: linear 0.2 at row 0 to 1.0 at row 32.
constexpr const char* kTracks = R"(<?xml version="1.0" encoding="utf-8"?>
<sync rows="64">
    <tracks>
        <track name="flash.alpha">
            <key row="0" value="0" interpolation="2"/>
            <key row="16" value="0.8" interpolation="1"/>
            <key row="32" value="0" interpolation="0"/>
            <key row="40" value="0" interpolation="3"/>
            <key row="48" value="1" interpolation="0"/>
        </track>
        <track name="flash.green">
            <key row="0" value="0.25" interpolation="0"/>
            <key row="24" value="1" interpolation="0"/>
        </track>
        <track name="trails.strength">
            <key row="0" value="0.2" interpolation="1"/>
            <key row="32" value="1" interpolation="0"/>
        </track>
    </tracks>
</sync>
)";

// The layer shows its picture with (GL_SRC_ALPHA, GL_ZERO): picture x strength. Its blur of
// 1 with (GL_SRC_ALPHA, GL_SRC_ALPHA) keeps the picture as it is from frame to frame.
constexpr const char* kScript = R"(<demoproject>
  <engineDEMO name="tracks" v="1" h="1" bpm="120" rowsperbeat="4" tracks="sync.xml"/>
  <engine2D>
    <object class="flash" name="pulse" alpha="@flash.alpha" blendfunc="0"><color r="1" g="@flash.green" b="0.5"/></object>
    <object class="layer" name="trails"><layer z="0" xres="64" yres="64" blenda="4" blendb="0" blendc="4" blendd="4" blur="1" strenght="@trails.strength"/></object>
  </engine2D>
</demoproject>)";

const RGBA kLayerPicture{0.2f, 0.6f, 0.4f, 1.0f};

double Smooth(double t) { return t * t * (3 - 2 * t); }

float FlashAlpha(double seconds)
{
    const double row = seconds * kRowsPerSecond;
    if (row <= 0) return 0.0f;
    if (row < 16) return float(0.8 * Smooth(row / 16));
    if (row < 32) return float(0.8 - 0.8 * (row - 16) / 16);
    if (row < 40) return 0.0f;
    if (row < 48) return float(std::pow((row - 40) / 8, 2));
    return 1.0f;
}

float FlashGreen(double seconds) { return seconds * kRowsPerSecond < 24 ? 0.25f : 1.0f; }

float Strength(double seconds)
{
    const double row = seconds * kRowsPerSecond;
    return row >= 32 ? 1.0f : float(0.2 + 0.8 * row / 32);
}

// The band's colour at a show time: the layer's picture at its strength, the flash added on it.
RGBA Expected(double seconds)
{
    const float alpha = FlashAlpha(seconds);
    const RGBA flash{1.0f * alpha, FlashGreen(seconds) * alpha, 0.5f * alpha};
    return gltest::Clamp(kLayerPicture * Strength(seconds) + flash);
}

class TrackShow : public TrackShowTest {
protected:
    void SetUp() override
    {
        TrackShowTest::SetUp();
        OpenShow(kScript, kTracks);
        ShowLayer();
    }

    // The layer on, its surface holding the picture as if its scene had drawn it.
    void ShowLayer()
    {
        Object2D& layer = demo.layers[0];
        layer.SetSceneName("scene");
        layer.SetCameraName("camera");
        if (!layer.Target().active) layer.ToggleLayer();
        layer.Start();
        ASSERT_TRUE(layer.Begin());
        glClearColor(kLayerPicture.r, kLayerPicture.g, kLayerPicture.b, kLayerPicture.a);
        glClear(GL_COLOR_BUFFER_BIT);
        layer.End();
        demo.layersMode = true;
    }
};

const float kSampledTimes[] = {0.5f, 1.0f, 1.75f, 2.0f, 2.5f, 3.0f, 3.5f, 4.5f, 5.25f, 5.5f, 5.875f, 7.0f};

TEST_F(TrackShow, TheBandIsWhatTheTracksGiveAtEachTime)
{
    ASSERT_EQ(demo.valueTracks.Count(), 3u);
    for (const float seconds : kSampledTimes) {
        const gltest::Pixel pixel = FrameAt(seconds);
        EXPECT_TRUE(Near(pixel, Expected(seconds), 3)) << "at " << seconds << " s";
    }
    // Outside the band nothing is drawn.
    EXPECT_TRUE(Near(ReadPixel(400, 50), {0, 0, 0}));
}

// Played backwards, and after the show was rewound to its start as a jump does: the same
// picture at the same time.
TEST_F(TrackShow, TheSamePictureAtTheSameTimeAfterJumps)
{
    for (auto it = std::rbegin(kSampledTimes); it != std::rend(kSampledTimes); ++it)
        EXPECT_TRUE(Near(FrameAt(*it), Expected(*it), 3)) << "backwards at " << *it << " s";
    demo.RewindShow();
    ShowLayer();
    for (const float seconds : {5.5f, 1.0f, 3.5f})
        EXPECT_TRUE(Near(FrameAt(seconds), Expected(seconds), 3)) << "after the rewind at " << seconds << " s";
}

// A key set while the show plays (as an editor sets it) shows on the next frame.
TEST_F(TrackShow, AKeySetWhilePlayingShowsOnTheNextFrame)
{
    const int strength = demo.valueTracks.TrackIndex("trails.strength");
    ASSERT_NE(strength, tracks::TrackStore::kNoTrack);
    demo.valueTracks.SetKey(strength, 32, 0.5f, tracks::Interpolation::step);
    const float alpha = FlashAlpha(4.5);
    const RGBA flash{alpha, FlashGreen(4.5) * alpha, 0.5f * alpha};
    EXPECT_TRUE(Near(FrameAt(4.5f), gltest::Clamp(kLayerPicture * 0.5f + flash), 3));
}

// The tracks file without "flash.green", which the flash's colour names.
std::string TracksWithoutGreen()
{
    std::string tracks = kTracks;
    const std::size_t from = tracks.find("        <track name=\"flash.green\">");
    const std::size_t to = tracks.find("        <track name=\"trails.strength\">");
    return tracks.erase(from, to - from);
}

class TrackShowWithoutGreen : public TrackShow {
protected:
    void SetUp() override
    {
        TrackShowTest::SetUp();
        OpenShow(kScript, TracksWithoutGreen());
        ShowLayer();
    }
    RGBA ExpectedWithGreen(double seconds, float green) const
    {
        const float alpha = FlashAlpha(seconds);
        return gltest::Clamp(kLayerPicture * Strength(seconds) + RGBA{alpha, green * alpha, 0.5f * alpha});
    }
};

// A value naming a track the file lacks has a lane without keys in the editor and reads 0;
// the first key set there makes the track, and the running show follows it from the next
// frame; undone, the value is 0 again and nothing is left to save; saved, the file gains
// the new track's lines alone.
TEST_F(TrackShowWithoutGreen, AValueWhoseTrackIsMissingFollowsItFromItsFirstKey)
{
    TrackLanes lanes;
    lanes.Tracks().Attach(demo.valueTracks, demo.valueTrackFile, demo.tracksFile);
    const int green = demo.valueTracks.TrackIndex("flash.green");
    ASSERT_NE(green, tracks::TrackStore::kNoTrack) << "the bound name has a track (and so a lane)";
    EXPECT_TRUE(demo.valueTracks.At(green).Keys().empty());
    EXPECT_TRUE(lanes.Shown());
    EXPECT_EQ(lanes.Height(), TrackLanes::kToolbarHeight + TrackLanes::kMostLanesShown * TrackLanes::kLaneHeight);
    EXPECT_FALSE(lanes.Tracks().Modified()) << "a track made for a bound value is no edit";

    constexpr double kAt = 2.5;
    EXPECT_TRUE(Near(FrameAt(float(kAt)), ExpectedWithGreen(kAt, 0.0f), 3)) << "without keys the value is 0";
    TrackEdit& edit = lanes.Tracks().Edit();
    ASSERT_TRUE(edit.AddKey(green, 0, 0.75f));
    EXPECT_TRUE(Near(FrameAt(float(kAt)), ExpectedWithGreen(kAt, 0.75f), 3)) << "the first key is followed at once";
    EXPECT_TRUE(lanes.Tracks().Modified());

    ASSERT_TRUE(edit.Undo());
    EXPECT_TRUE(Near(FrameAt(float(kAt)), ExpectedWithGreen(kAt, 0.0f), 3)) << "undone, the value is 0 again";
    EXPECT_FALSE(lanes.Tracks().Modified()) << "undone, nothing is left to save";

    ASSERT_TRUE(edit.Redo());
    std::string error;
    ASSERT_TRUE(lanes.Tracks().Save(error)) << error;
    std::string expected = TracksWithoutGreen();
    // The sheet grows to the least a written file has, 128 rows.
    expected.replace(expected.find("rows=\"64\""), 9, "rows=\"128\"");
    expected.insert(expected.find("    </tracks>"), "        <track name=\"flash.green\">\n"
                                                 "            <key row=\"0\" value=\"0.75\" interpolation=\"0\"/>\n"
                                                 "        </track>\n");
    EXPECT_EQ(dir.read("sync.xml"), expected);
}

// Events bind too: a layer event's strenght and a radial event's alphamax name tracks. From
// the event on the values follow them; a rewind (as a jump makes) takes the event's hold
// back, and the script's own binding holds again until the event fires again.
TEST_F(TrackShow, EventsBindTheirLayersValuesUntilTheShowIsRewound)
{
    std::string script = kScript;
    const std::string project = R"(tracks="sync.xml"/>)";
    script.replace(script.find(project), project.size(),
                   R"(tracks="sync.xml" loadactions="1">)"
                   R"(<FX type="2d" class="layer" name="trails" start="1" blur="0.5" strenght="@flash.green"/>)"
                   R"(<FX type="2d" class="radial" name="trails" start="2" alphamax="@flash.alpha" alphamin="0.1" passes="4"/>)"
                   R"(</engineDEMO>)");
    demo.actionsLoad = demo.actionsFire = true;
    ASSERT_TRUE(demo.LoadEffectsText(script));
    ASSERT_EQ(demo.events.Count(), 2);
    RenderTarget& target = demo.layers[0].Target();

    auto at = [&](float seconds) {
        demo.sound.SeekSeconds(seconds);
        demo.UpdateFrame();
        demo.ApplyValueTracks(seconds);
    };
    at(0.5f);
    EXPECT_FLOAT_EQ(target.strength, Strength(0.5)) << "before the event: the script's track";
    at(1.5f);
    EXPECT_FLOAT_EQ(target.strength, FlashGreen(1.5)) << "the event's track";
    EXPECT_FLOAT_EQ(target.blur, 0.5f);
    at(2.5f);
    EXPECT_EQ(target.radial.passes, 4);
    EXPECT_FLOAT_EQ(target.radial.alphaStep, (FlashAlpha(2.5) - 0.1f) / 4);
    at(3.0f);
    EXPECT_FLOAT_EQ(target.radial.alphaStep, (FlashAlpha(3.0) - 0.1f) / 4);
    EXPECT_FLOAT_EQ(target.strength, FlashGreen(3.0));

    demo.RewindShow();
    demo.ApplyValueTracks(1.5);
    EXPECT_FLOAT_EQ(target.strength, Strength(1.5)) << "rewound: the script's track again";
    const float step = target.radial.alphaStep;
    demo.ApplyValueTracks(0.5);
    EXPECT_EQ(target.radial.alphaStep, step) << "rewound: the radial event's hold is gone";
}

// A shader object's own float uniform follows a track: each frame draws the track's value
// at its show time.
constexpr const char* kShaderTracks = R"(<sync rows="64"><tracks><track name="shader.level">
<key row="0" value="0" interpolation="1"/><key row="32" value="1" interpolation="0"/></track></tracks></sync>)";
constexpr const char* kShaderScript = R"(<demoproject>
  <engineDEMO name="tracks" v="1" h="1" bpm="120" rowsperbeat="4" tracks="sync.xml"/>
  <engine2D>
    <object class="shader" name="level" z="3" file="level.glsl" alpha="1" blendfunc="3" level="@shader.level"/>
  </engine2D>
</demoproject>)";
constexpr const char* kLevelShader =
    "uniform float level;\nvoid mainImage(out vec4 fragColor, in vec2 fragCoord) { fragColor = vec4(level, 0.0, 0.0, 1.0); }\n";

class TrackShader : public TrackShowTest {
protected:
    void SetUp() override
    {
        TrackShowTest::SetUp();
        dir.write("level.glsl", kLevelShader);
        OpenShow(kShaderScript, kShaderTracks);
    }
};

TEST_F(TrackShader, AUniformNamingATrackTakesItsValueAtEachFramesTime)
{
    // Backwards too: the value is the time's, not the frames'.
    for (const float seconds : {0.5f, 2.0f, 3.0f, 4.5f, 1.0f}) {
        const float level = std::min(1.0f, seconds * float(kRowsPerSecond) / 32.0f);
        EXPECT_TRUE(Near(FrameAt(seconds), RGBA{level, 0.0f, 0.0f}, 3)) << "at " << seconds << " s";
    }
}

}  // namespace
