// A show with a shader object, played by the player in this process (off-screen, virtual
// clock) and checked by demo --check: the shader sees the show time of each frame, straight
// and after --start, and a typo in it is reported with the line of the maker's file.
#include "DemoRun.h"
#include "PlayerDriver.h"
#include "record/VEK_FrameCapture.h"
#include "shell/VEK_Player.h"
#include "show/VEK_DemoEngine.h"
#include "vekPlatform.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <sstream>
#include <vector>

namespace {

// The shader paints the show time: red its fraction of a second, green its tenth of ten.
constexpr const char* kClockShader =
    "void mainImage(out vec4 fragColor, in vec2 fragCoord)\n"
    "{\n"
    "    fragColor = vec4(fract(iTime), fract(iTime * 0.1), 0.5, 1.0);\n"
    "}\n";

// Builds a script with one 2D shader FX from 0 to 100 s and one shader object at z 20 that reads
// shaderFile; the caller writes the shader and this script into the same TempDir.
std::string ShowScript(const std::string& shaderFile)
{
    return "<demoproject>\n"
           "<engineDEMO name=\"clock\" v=\"1\" h=\"1\" mp3=\"0\" loadactions=\"1\">\n"
           "  <FX type=\"2d\" class=\"shader\" name=\"clock\" start=\"0\" end=\"100\" fadein=\"1\" fadeout=\"1\""
           " blendfunc=\"3\" maxalpha=\"1\"/>\n"
           "</engineDEMO>\n"
           "<engine2D>\n"
           "  <object class=\"shader\" name=\"clock\" z=\"20\" file=\"" + shaderFile + "\"/>\n"
           "</engine2D>\n"
           "</demoproject>\n";
}

// The centre pixel of the frames first shown at or after each wanted time, with that time.
class ClockWatcher : public PlayerObserver {
public:
    // wanted must be in ascending order, because only wanted_[next_] is compared with the show
    // time.
    explicit ClockWatcher(std::vector<double> wanted) : wanted_(std::move(wanted)) {}
    // Takes at most one shot per frame, at the first frame whose sound position reaches the next
    // wanted time; two wanted times within one frame's span are shot on successive frames.
    void FrameReady(const DemoEngine& demo, uint64_t) override
    {
        const double now = demo.sound.Position();
        if (next_ < wanted_.size() && now >= wanted_[next_]) {
            int width = 0, height = 0;
            plat::WindowSize(width, height);
            std::vector<unsigned char> rgb;
            ReadBackBuffer(width, height, rgb);
            // Byte offset of the centre pixel, 3 bytes a pixel: for 640 x 480 it is (240 * 640 +
            // 320) * 3 = 461760.
            const std::size_t at = (std::size_t(height / 2) * std::size_t(width) + std::size_t(width / 2)) * 3;
            shots.push_back({now, rgb[at], rgb[at + 1], rgb[at + 2]});
            ++next_;
        }
        // Quits once every wanted time has its shot, so a run ends well before options.frames;
        // with no wanted times it quits on the first frame.
        if (next_ == wanted_.size()) plat::PostQuit();
    }
    struct Shot {
        double seconds;
        int r, g, b;
    };
    std::vector<Shot> shots;

private:
    std::vector<double> wanted_;
    std::size_t next_ = 0;
};

// Plays the show in this process and returns the watcher's shots; the tests pass -1 for the
// straight run and a positive start for a run after --start.
std::vector<ClockWatcher::Shot> Play(const TempDir& dir, double start, const std::vector<double>& wanted)
{
    PlayerOptions options;
    options.showDialog = false;
    options.window = true;
    options.batch = true;
    options.fixedFps = 30;
    // 1000 frames at a fixed 30 fps bound the run at about 33 s of show time if the watcher never
    // quits.
    options.frames = 1000;
    options.startSeconds = start;
    options.directory = dir.path().string();
    ClockWatcher watcher(wanted);
    PlayerReport report;
    // The player enters the show's folder; the test's own folder is taken back after it.
    const std::filesystem::path folder = std::filesystem::current_path();
    // stderr is captured so that a shader build error, which the player writes there, fails the
    // run below.
    testing::internal::CaptureStderr();
    const int exitCode = RunPlayer(options, &report, &watcher);
    const std::string errors = testing::internal::GetCapturedStderr();
    std::filesystem::current_path(folder);
    EXPECT_EQ(exitCode, 0) << errors;
    EXPECT_EQ(errors.find("[Shader]"), std::string::npos) << errors;
    return watcher.shots;
}

// Recomputes what kClockShader paints from the time of each shot: at 2.55 s red is 0.55 * 255 =
// 140.25, green 0.255 * 255 = 65.03 and blue 0.5 * 255 = 127.5; 2.5 leaves room for 8-bit
// rounding.
void ExpectClockColours(const std::vector<ClockWatcher::Shot>& shots, std::size_t expected, const char* run)
{
    ASSERT_EQ(shots.size(), expected) << run;
    for (const ClockWatcher::Shot& shot : shots) {
        const double t = shot.seconds;
        const double red = t - std::floor(t), green = t * 0.1 - std::floor(t * 0.1);
        EXPECT_NEAR(shot.r, red * 255.0, 2.5) << run << " at " << t << " s";
        EXPECT_NEAR(shot.g, green * 255.0, 2.5) << run << " at " << t << " s";
        EXPECT_NEAR(shot.b, 127.5, 1.5) << run << " at " << t << " s";
    }
}

TEST(ShaderShow, TheShaderPaintsTheShowTimeStraightAndAfterAStart)
{
    TempDir dir;
    dir.write("fx/clock.glsl", kClockShader);
    dir.write("demotest.xml", ShowScript("fx/clock.glsl"));
    ExpectClockColours(Play(dir, -1.0, {1.3, 2.55, 4.7}), 3, "straight");
    // Every wanted time lies after the 3 s start, so the shader must see show time and not time
    // since the start.
    ExpectClockColours(Play(dir, 3.0, {3.4, 4.7, 7.15}), 3, "from 3 s");
}

TEST(ShaderShow, CheckReportsAShaderErrorWithTheLineOfTheMakersFile)
{
    TempDir dir;
    std::string shader = kClockShader;
    // rfind('}') finds the closing brace of mainImage, so both lines go inside the function, just
    // before it.
    shader.insert(shader.rfind('}'), "    fragColor.g = 1.0;\n    fragColor.b = wobble;\n");
    // wobble, named on the file's line 7, is declared nowhere.
    dir.write("fx/clock.glsl", "// the clock\n// mistyped\n" + shader);
    dir.write("demotest.xml", ShowScript("fx/clock.glsl"));
    const DemoRun run = RunDemo(dir.path(), "--check", 60);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    // The line number must be 7, the line in the maker's file, with the two comment lines counted.
    EXPECT_NE(run.output.find("fx/clock.glsl:7: error: "), std::string::npos) << run.output;

    // With the good shader written back, the check must say nothing at all about the file.
    dir.write("fx/clock.glsl", kClockShader);
    const DemoRun clean = RunDemo(dir.path(), "--check", 60);
    EXPECT_EQ(clean.output.find("fx/clock.glsl"), std::string::npos) << clean.output;
}

std::string SolidShader(const char* colour)
{
    return std::string("void mainImage(out vec4 fragColor, in vec2 fragCoord)\n{\n    fragColor = vec4(") + colour +
           ", 1.0);\n}\n";
}

// With --watch a saved shader is built again and shown at the next frame; a save that
// does not build leaves the last good shader on screen and its error in the time bar.
TEST(ShaderShow, ASavedShaderIsBuiltAgainAndABrokenOneKeepsTheLastGood)
{
    TempDir dir;
    dir.write("fx/clock.glsl", SolidShader("1.0, 0.0, 0.0"));
    dir.write("demotest.xml", ShowScript("fx/clock.glsl"));
    PlayerOptions options;
    options.showDialog = false;
    options.window = true;
    options.batch = true;
    options.fixedFps = 30;
    options.frames = 1000;
    options.watch = true;
    options.directory = dir.path().string();
    std::map<uint64_t, std::array<int, 3>> centre;
    std::map<uint64_t, std::string> problem;
    // Runs after each frame: records the centre colour and shaderProblem, then rewrites the shader
    // at frames 30, 60 and 90, and returns true while the frame is below 100.
    PlayerDriver saver([&](const DemoEngine& demo, uint64_t frame) {
        int width = 0, height = 0;
        plat::WindowSize(width, height);
        std::vector<unsigned char> rgb;
        ReadBackBuffer(width, height, rgb);
        const std::size_t at = (std::size_t(height / 2) * std::size_t(width) + std::size_t(width / 2)) * 3;
        centre[frame] = {rgb[at], rgb[at + 1], rgb[at + 2]};
        problem[frame] = demo.shaderProblem;
        // The centre is read before this write, so frame 30 still shows red and frame 31 is the
        // first frame that can show the new shader.
        if (frame == 30) dir.write("fx/clock.glsl", SolidShader("0.0, 1.0, 0.0"));
        // nothing is declared nowhere, so this save does not build and the green shader stays.
        if (frame == 60) dir.write("fx/clock.glsl", SolidShader("0.0, 0.0, nothing"));
        if (frame == 90) dir.write("fx/clock.glsl", SolidShader("0.0, 0.0, 1.0"));
        return frame < 100;
    });
    const std::filesystem::path folder = std::filesystem::current_path();
    testing::internal::CaptureStderr();
    PlayerReport report;
    EXPECT_EQ(RunPlayer(options, &report, &saver), 0);
    const std::string errors = testing::internal::GetCapturedStderr();
    std::filesystem::current_path(folder);
    using RGB = std::array<int, 3>;
    EXPECT_EQ(centre.at(30), (RGB{255, 0, 0}));
    EXPECT_EQ(centre.at(31), (RGB{0, 255, 0})) << "the next frame shows the saved shader";
    EXPECT_EQ(centre.at(61), (RGB{0, 255, 0})) << "a shader that does not build leaves the last good one";
    // rfind with position 0 only tests whether the text starts with the prefix: the time bar's
    // problem starts with the file, its line and the error.
    EXPECT_EQ(problem.at(61).rfind("fx/clock.glsl:3: error: ", 0), 0u) << problem.at(61);
    EXPECT_NE(errors.find("fx/clock.glsl:3: error: "), std::string::npos) << errors;
    EXPECT_EQ(centre.at(91), (RGB{0, 0, 255}));
    EXPECT_EQ(problem.at(91), "") << "a shader that builds again clears the time bar";
    // A rebuild of the whole show would print "read again", so its absence shows that only the
    // shader was built.
    EXPECT_EQ(errors.find("read again"), std::string::npos) << "only the shader was built, not the whole show";
}

// The block of the given language that follows the heading of the shader section.
std::string ReferenceBlock(const std::string& language)
{
    // Searches after the "### Shaders" heading for the first fence of the language, then for the
    // fence that closes it, and returns the text between the two; if any of the three is not found
    // it returns an empty string.
    const std::string doc = TempDir::ReadFile(VEK_TEST_SOURCE_DIR "/docs/script.md");
    const std::size_t heading = doc.find("### Shaders");
    const std::string fence = "```" + language + "\n";
    const std::size_t start = doc.find(fence, heading);
    const std::size_t end = doc.find("```", start + fence.size());
    if (heading == std::string::npos || start == std::string::npos || end == std::string::npos) return "";
    return doc.substr(start + fence.size(), end - start - fence.size());
}

TEST(ShaderShow, TheReferencesMinimalShaderBuildsAndItsElementsCheck)
{
    const std::string shader = ReferenceBlock("glsl"), elements = ReferenceBlock("xml");
    ASSERT_NE(shader.find("mainImage"), std::string::npos);
    ASSERT_NE(elements.find("class=\"shader\""), std::string::npos);
    // The FX line goes into engineDEMO, the object into engine2D.
    std::string events, objects;
    std::istringstream lines(elements);
    // A line that starts with <FX goes to the events; every other line, blank ones included, goes
    // to the objects.
    for (std::string line; std::getline(lines, line);) (line.rfind("<FX", 0) == 0 ? events : objects) += line + "\n";
    TempDir dir;
    dir.write("fx/pulse.glsl", shader);
    dir.write("demotest.xml", "<demoproject><engineDEMO name=\"doc\" v=\"1\" h=\"1\" mp3=\"0\" loadactions=\"1\">" + events +
                                  "</engineDEMO><engine2D>" + objects + "</engine2D></demoproject>");
    const DemoRun check = RunDemo(dir.path(), "--check", 60);
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_EQ(check.output.find(": error:"), std::string::npos) << check.output;
    // The reference's shader must build without any finding that names its pulse object or its
    // file.
    EXPECT_EQ(check.output.find("pulse"), std::string::npos) << check.output;
}

}  // namespace
