// The vekscene command-line tool, run as a user runs it.
#include "SceneFixtures.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

// Result of one tool run: the exit code and everything the tool wrote to either stream, so a test
// can check messages and status together.
struct ToolRun {
    int status;
    std::string output;
};

// Runs the built tool and waits for it to end. The status stays -1 when the pipe cannot be opened
// or the process ends without an exit code, and -1 matches none of the codes 0, 1 and 2 the tests
// expect.
ToolRun Vekscene(const std::string& arguments)
{
    // Appending 2>&1 merges the tool's error stream into the pipe, so usage and problem messages
    // land in output along with the normal lines. The arguments go to the shell as they are.
    const std::string command = std::string(VEK_TEST_BIN_DIR) + "/vekscene " + arguments + " 2>&1";
    ToolRun run{-1, {}};
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    // Reads 4096-byte chunks until fread returns 0 at the end of the stream, appending exactly the
    // bytes read each time, so a short last chunk is kept whole.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, got);
    // pclose waits for the process and returns a wait status, not the exit code. WEXITSTATUS takes
    // the code only when WIFEXITED says the process exited rather than being ended by a signal.
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Each test gets its own TempDir. Write stores fixture bytes there and returns the full path to
// put on the command line.
class VeksceneTool : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        // The bytes become a std::string one char each, so zero bytes inside the scene are kept.
        folder.write(name, std::string(bytes.begin(), bytes.end()));
        return (folder / name).string();
    }
    TempDir folder;
};

// Expected lines are matched as substrings, so other lines and the order of the output do not fail
// a test.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST_F(VeksceneTool, InfoListsEveryRecordWithItsCounts)
{
    const ToolRun run = Vekscene("info " + Write("full.bin", fixtures::Bytes(fixtures::FullScene())));
    EXPECT_EQ(run.status, 0) << run.output;
    // Lines that end in a newline must appear complete. The object 3 line has none, so only its
    // start, up to the parent's name, is checked.
    for (const char* line : {
             "header: 4 objects, 2 materials, 2 cameras, 2 lights\n",
             "frames: last frame 3 (4 frames), 30 frames per second, 160 ticks per frame\n",
             "object 0 \"Animated\": parent \"\", 3 vertices, 1 faces, 3 texture vertices, material 1\n",
             "  tracks: position yes (4 keys), rotation yes (3 keys), scale yes (2 keys), morph frames 4\n",
             "object 3 \"Grandchild\": parent \"Child\"",
             "material 0 \"Plain\": index 0, bitmap \"wall.jpg\"\n",
             "material 1 \"Multi\": index 1, multi, 3 sub-materials\n",
             "  sub-material 2 \"Multi_sub2\": bitmap \"sub2.jpg\"\n",
             "camera 0 \"Camera01\": FOV keys 4, node keys yes (2 position, 2 rotation), target keys yes (3)\n",
             "light 0 \"Spot01\": target, position keys yes (2), target keys yes (1)\n",
             "light 1 \"Omni01\": omni, position keys yes (3)\n",
         })
        EXPECT_TRUE(Contains(run.output, line)) << line << "\n" << run.output;
}

TEST_F(VeksceneTool, CheckPassesOnlyWellFormedFilesAndNamesTheFirstProblem)
{
    const std::vector<std::uint8_t> good = fixtures::Bytes(fixtures::FullScene());
    std::vector<std::uint8_t> trailing = good;
    trailing.push_back(0);
    // Cut inside the first object's texture vertices, which start at byte 156.
    const std::vector<std::uint8_t> cut(good.begin(), good.begin() + 160);
    struct Case {
        const char* file;
        std::vector<std::uint8_t> bytes;
        int status;
        std::vector<std::string> expected;
    };
    // Only the good file exits 0. The trailing byte is reported at offset good.size(), the first
    // byte after the last record, and still exits 1 while noting that the engine would load it.
    // The cut file is reported at byte 156, where the texture vertices start, not at 160 where the
    // file ends.
    const Case cases[] = {
        {"good.bin", good, 0, {"good.bin: well-formed scene file (" + std::to_string(good.size()) + " bytes)\n"}},
        {"trailing.bin", trailing, 1,
         {"trailing.bin: byte " + std::to_string(good.size()) + ": 1 bytes follow the last record\n",
          "trailing.bin: the engine loads it all the same\n"}},
        {"cut.bin", cut, 1,
         {"cut.bin: byte 156: object 0 \"Animated\": texture vertices (3) run past the end of the file\n"}},
    };
    for (const Case& c : cases) {
        const ToolRun run = Vekscene("check " + Write(c.file, c.bytes));
        EXPECT_EQ(run.status, c.status) << c.file << "\n" << run.output;
        for (const std::string& line : c.expected)
            EXPECT_TRUE(Contains(run.output, line)) << c.file << "\n" << run.output << "expected: " << line;
        // A cut file is no more loadable than it is well-formed.
        if (std::string(c.file) == "cut.bin") {
            EXPECT_FALSE(Contains(run.output, "engine loads")) << run.output;
        }
    }
}

TEST_F(VeksceneTool, InfoStopsAtTheFirstProblemAndUsageErrorsAreReported)
{
    const std::vector<std::uint8_t> good = fixtures::Bytes(fixtures::FullScene());
    // The same 160-byte cut as in the check test, so the problem is again at byte 156.
    const ToolRun cut = Vekscene("info " + Write("cut.bin", {good.begin(), good.begin() + 160}));
    EXPECT_EQ(cut.status, 1);
    // info prints the header before it reaches the bad object, so the header line appears next to
    // the error and the exit code is 1.
    EXPECT_TRUE(Contains(cut.output, "header: 4 objects")) << cut.output;
    EXPECT_TRUE(Contains(cut.output, "cut.bin: byte 156: object 0")) << cut.output;

    // absent.bin is never written, so opening it fails. A missing file exits 1, like a damaged
    // one.
    const ToolRun missing = Vekscene("check " + (folder / "absent.bin").string());
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(Contains(missing.output, "cannot open")) << missing.output;
    // No arguments at all, and an unknown command, are usage errors with code 2. This keeps them
    // apart from code 1, which is used for file problems.
    EXPECT_EQ(Vekscene("").status, 2);
    EXPECT_EQ(Vekscene("list x.bin").status, 2);
}

namespace {
// A show folder with a project script whose engine3D section is body and the full scene
// at escena/s.vek; returns the script's path.
std::string WriteShow(const TempDir& folder, const std::string& body)
{
    const std::vector<std::uint8_t> scene = fixtures::Bytes(fixtures::FullScene());
    folder.write("show/escena/s.vek", std::string(scene.begin(), scene.end()));
    // The body goes between the engine3D tags of a script at show/demotest.xml. The scene file
    // sits at show/escena/s.vek, so file="escena/s.vek" only resolves from the script's folder.
    folder.write("show/demotest.xml", "<demoproject><engine3D>" + body + "</engine3D></demoproject>");
    return (folder / "show/demotest.xml").string();
}
}  // namespace

TEST_F(VeksceneTool, ScriptShowsWhatItSetsOnEveryRecordAndWhatItLogged)
{
    // Run from another folder: the scene file is found beside the script. The second
    // element named S only applies its script again, to the scene of the first.
    const std::string script = WriteShow(folder, R"(
        <scene name="S" file="escena/s.vek" fps="50">
            <camera name="Camera02" current="" fov="40"/>
            <camera name="Nope" fov="1"/>
            <light name="Omni01" attenuation="0.3" attenuationmode="3"><ambient r="1" g="0.5"/></light>
            <light name="Spot01" glowstep="2"/>
            <material name="Multi" shiny="9" use="2"><submaterial name="Multi_sub2" opacity="0.25"/></material>
            <object name="Animated" impostor="0" S="x"><animregion name="spin" start="1" end="3" nloops="2"/></object>
        </scene>
        <scene name="Other" file="other.vek"/>
        <scene name="S" file="ignored.vek"><camera name="Camera01" fov="55"/></scene>)");
    // The tool runs in the test's working folder, not in show, so it succeeds only if escena/s.vek
    // is resolved against the script's folder.
    const ToolRun run = Vekscene("script " + script + " S");
    EXPECT_EQ(run.status, 0) << run.output;
    // The whole output is compared at once, so both the order and every line matter. Camera01 gets
    // fov 55 from the last S element. Omni01's ambient lacks b and is missing from that light's
    // lines. The non-numeric S="x" shows as 0. The scene Other, whose file does not exist, is not
    // needed to show S.
    const std::string expected =
        "scene \"S\" from escena/s.vek\n"
        "  fps 50\n"
        "camera \"Camera01\"\n"
        "  fov 55\n"
        "camera \"Camera02\" (active)\n"
        "  current the active camera\n"
        "  fov 40\n"
        "light \"Omni01\"\n"
        "  attenuation 0.3\n"
        "  attenuationmode 3\n"
        "light \"Spot01\": a target light, which the script cannot set\n"
        "material \"Plain\": not set by the script\n"
        "material \"Multi\"\n"
        "  shiny 9\n"
        "  use 2\n"
        "  sub-material \"Multi_sub1\": not set by the script\n"
        "  sub-material \"Multi_sub2\"\n"
        "    opacity 0.25\n"
        "object \"Animated\"\n"
        "  impostor on\n"
        "  S 0\n"
        "  animregion \"spin\" frames 1..3, 2 loops, forward\n"
        "object \"Root\": not set by the script\n"
        "object \"Child\": not set by the script\n"
        "object \"Grandchild\": not set by the script\n"
        "script log: 3 lines\n"
        "  scene \"S\": <camera name=\"Nope\"> names no camera of the scene; skipped.\n"
        "  scene \"S\": <ambient> of light Omni01 lacks the required attribute \"b\"; the field keeps its value.\n"
        "  scene \"S\": <light name=\"Spot01\"> names no omni light of the scene; skipped.\n";
    EXPECT_EQ(run.output, expected);
}

TEST_F(VeksceneTool, ScriptAddsTheCamerasOfTheScenesCameraFileFromTheScriptsFolder)
{
    const std::string script = WriteShow(folder, R"(<scene name="S" file="escena/s.vek">)"
                                                 R"(<camerafile file="escena/s.cameras.vek"/><camera name="Rec01" fov="30"/>)"
                                                 R"(</scene>)");
    scenefile::SceneRecords cameras;
    scenefile::CameraRecord recorded = fixtures::StillCamera("Rec01");
    // Both key flags are set, to go with the two position keys and two target keys below.
    recorded.hasNodeKeys = recorded.hasTargetKeys = true;
    recorded.positionKeys = {{0, -100, 20}, {0, -90, 20}};
    recorded.targetKeys = {{0, 0, 20}, {0, 10, 20}};
    cameras.cameras.push_back(recorded);
    // The serialized set holds only this camera. It is written beside the scene, at the path the
    // script's camerafile names.
    const std::vector<std::uint8_t> bytes = scenefile::WriteScene(cameras);
    folder.write("show/escena/s.cameras.vek", std::string(bytes.begin(), bytes.end()));
    const ToolRun run = Vekscene("script " + script + " S");
    EXPECT_EQ(run.status, 0) << run.output;
    // The camerafile line shows the path joined to the script's folder. Rec01 exists only in the
    // camera file and still takes fov 30, with nothing logged.
    EXPECT_TRUE(Contains(run.output, "  camerafile " + (folder / "show/escena/s.cameras.vek").string() + "\n"))
        << run.output;
    EXPECT_TRUE(Contains(run.output, "camera \"Rec01\"\n  fov 30\n")) << run.output;
    EXPECT_TRUE(Contains(run.output, "script log: no lines")) << run.output;
}

TEST_F(VeksceneTool, ScriptRefusesWhatItCannotReadWithOneLine)
{
    // Three scenes: S with its file, Other whose file is absent until the end of the test, and
    // NoFile with no file attribute.
    const std::string script = WriteShow(folder, R"(<scene name="S" file="escena/s.vek"/><scene name="Other" file="other.vek"/>)"
                                                 R"(<scene name="NoFile"/>)");
    folder.write("show/import.xml", R"(<demoproject><engine3D><scene name="S" file="escena/s.vek" ASE="s.ase" import="1"/>)"
                                    R"(</engine3D></demoproject>)");
    // broken.xml stops before its closing tags, so it cannot be parsed.
    folder.write("show/broken.xml", "<demoproject><engine3D>");
    folder.write("show/no3d.xml", "<demoproject><engine2D/></demoproject>");
    const std::string show = (folder / "show").string();
    struct Case {
        std::string arguments;
        int status;
        std::string expected;
    };
    // Script and lookup problems exit 1 with one line each. The import script still exits 0 and
    // says it shows the scene file as it is now. A missing scene argument is a usage error with
    // code 2, and --help prints the usage with code 0.
    const Case cases[] = {
        {"script " + show + "/broken.xml S", 1, "broken.xml: not a readable project script: "},
        {"script " + show + "/no3d.xml S", 1, "no3d.xml: no demoproject/engine3D section\n"},
        {"script " + script + " X", 1, "no scene named \"X\" in engine3D (scenes: \"S\", \"Other\", \"NoFile\")\n"},
        {"script " + script + " NoFile", 1, "scene \"NoFile\" names no file\n"},
        {"script " + script + " Other", 1, "scene \"Other\": cannot open its file " + show + "/other.vek\n"},
        {"script " + show + "/import.xml S", 0, "(import=\"1\": the engine first converts s.ase into escena/s.vek; "
                                                "shown is escena/s.vek as it is now)\n"},
        {"script " + script, 2, "usage: vekscene info FILE"},
        {"--help", 0, "vekscene script SCRIPT SCENE"},
    };
    for (const Case& c : cases) {
        const ToolRun run = Vekscene(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.output;
        EXPECT_TRUE(Contains(run.output, c.expected)) << c.arguments << "\n" << run.output;
    }
    // A damaged scene file: the engine's own message, then the tool's.
    const std::vector<std::uint8_t> good = fixtures::Bytes(fixtures::FullScene());
    // other.vek is written only now, after the cases that expected it to be missing. It is cut at
    // 160 bytes, so loading it fails at byte 156.
    folder.write("show/other.vek", std::string(good.begin(), good.begin() + 160));
    const ToolRun damaged = Vekscene("script " + script + " Other");
    EXPECT_EQ(damaged.status, 1) << damaged.output;
    // The merged output holds both the engine loader's line and the tool's line naming the path
    // and the byte.
    EXPECT_TRUE(Contains(damaged.output, "[K3D Loading ERROR]")) << damaged.output;
    EXPECT_TRUE(Contains(damaged.output, "scene \"Other\": its file " + show + "/other.vek is damaged at byte 156: object 0"))
        << damaged.output;
}
