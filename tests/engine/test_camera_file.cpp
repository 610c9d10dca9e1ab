// The camera recorder's files: the names of recordings, the flight as keys, the camera file
// (kept as a backup when it changes, never half-written), the line that names it in the
// project script, and a scene reading it (missing or damaged: one message, no camera).
#include "SceneFixtures.h"
#include "TempDir.h"
#include "VEK_CameraFile.h"
#include "VEK_CameraRecorder.h"
#include "VEK_OutputFile.h"
#include "VEK_RecordedCameras.h"
#include "VEK_Scene.h"
#include "VEK_ScriptCameraFile.h"
#include "vekPlatform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace {
using scenefile::Vec3;

// Numbers below 10 get a leading zero: Numbered(1, 99) gives Rec01 to Rec99.
std::vector<std::string> Numbered(int from, int to)
{
    std::vector<std::string> names;
    for (int i = from; i <= to; ++i) names.push_back((i < 10 ? "Rec0" : "Rec") + std::to_string(i));
    return names;
}

// Only an exact "Rec" name with a two-digit number takes a slot. "Rec1", "rec01" and "Rec01x" do
// not, so Rec01 is still free.
TEST(RecordingName, IsTheFirstFreeRecNumber)
{
    const struct {
        std::vector<std::string> taken;
        const char* next;
    } cases[] = {
        {{}, "Rec01"},
        {{"Camera01", "Camera02"}, "Rec01"},
        {{"Rec01"}, "Rec02"},
        {{"Rec01", "Rec03"}, "Rec02"},        // a gap is filled
        {{"Rec1", "rec01", "Rec01x"}, "Rec01"},   // only the exact name counts
        {Numbered(1, 99), "Rec100"},
    };
    for (const auto& c : cases) EXPECT_EQ(camerafile::NextRecordingName(c.taken), c.next) << c.taken.size();
}

// Only the final ".vek" is replaced, so the folder and earlier dots stay: b.c.vek becomes
// b.c.cameras.vek.
TEST(RecordingName, CameraFileSitsBesideTheSceneFile)
{
    EXPECT_EQ(camerafile::CameraFileFor("escena/garden.vek"), "escena/garden.cameras.vek");
    EXPECT_EQ(camerafile::CameraFileFor("garden.vek"), "garden.cameras.vek");
    EXPECT_EQ(camerafile::CameraFileFor("a/b.c.vek"), "a/b.c.cameras.vek");
}

// Samples at frames 3, 4 and 7 give eight keys, for frames 0 to 7. Frames 0 to 2 take the first
// sample. Frames 5 and 6 take the value of the sample at frame 7, the next one, as the eyes list
// below shows.
TEST(RecordedFlight, KeepsAKeyForEveryFrameFromTheScenesStart)
{
    camerafile::RecordedFlight flight;
    EXPECT_TRUE(flight.add(3, {1, 0, 0}, {1, 1, 0}));
    EXPECT_TRUE(flight.add(4, {2, 0, 0}, {2, 1, 0}));
    EXPECT_TRUE(flight.add(7, {5, 0, 0}, {5, 1, 0}));   // a frame speed of 3
    EXPECT_FALSE(flight.add(6, {9, 9, 9}, {9, 9, 9}));   // frames only go forward
    // A frame at kMaxFrames is refused, as is one that does not move forward.
    EXPECT_FALSE(flight.add(camerafile::kMaxFrames, {9, 9, 9}, {9, 9, 9}));
    EXPECT_EQ(flight.samples(), 3u);
    // The record's fixed eye and target are those of key 0, and it has no rotation keys.
    const scenefile::CameraRecord camera = flight.record("Rec01", 0.5f);
    EXPECT_EQ(camera.name, "Rec01");
    EXPECT_EQ(camera.fieldOfView, 0.5f);
    EXPECT_EQ(camera.position, (Vec3{1, 0, 0}));
    EXPECT_EQ(camera.target, (Vec3{1, 1, 0}));
    EXPECT_TRUE(camera.hasNodeKeys);
    EXPECT_TRUE(camera.hasTargetKeys);
    EXPECT_TRUE(camera.rotationKeys.empty());
    const std::vector<Vec3> eyes = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}, {5, 0, 0}, {5, 0, 0}, {5, 0, 0}};
    EXPECT_EQ(camera.positionKeys, eyes);
    ASSERT_EQ(camera.targetKeys.size(), eyes.size());
    EXPECT_EQ(camera.targetKeys[4], (Vec3{2, 1, 0}));
}

TEST(RecordedFlight, FieldOfViewComesBackAsTheLoaderConvertsIt)
{
    // The loader turns the stored radians into degrees by × 45 / 0.7854.
    const auto loaded = [](float radians) { return radians * 45.0f / 0.7854f; };   // the loader's conversion
    for (float degrees : {45.0f, 60.0f, 33.3f, 90.0f, 12.345f}) {
        const float stored = StoredFieldOfView(degrees);
        const float plainInverse = degrees * 0.7854f / 45.0f;
        // StoredFieldOfView must come back at least as close as the plain inverse, within a
        // millionth of the value, and exactly at 45.
        EXPECT_LE(std::fabs(loaded(stored) - degrees), std::fabs(loaded(plainInverse) - degrees)) << degrees;
        EXPECT_NEAR(loaded(stored), degrees, degrees * 1e-6f) << degrees;
    }
    EXPECT_EQ(loaded(StoredFieldOfView(45.0f)), 45.0f);
}

// A flight of frames keys, starting at frame 0: the eye at (i, 2, 3) and the target at (i, 5, 3),
// with field of view 0.7854.
scenefile::CameraRecord Flight(const std::string& name, int frames)
{
    camerafile::RecordedFlight flight;
    for (int i = 0; i < frames; ++i) flight.add(std::uint32_t(i), {float(i), 2, 3}, {float(i), 5, 3});
    return flight.record(name, 0.7854f);
}

// An unreadable file gives an empty list, so a failed read shows up as a list mismatch.
std::vector<std::string> CameraNames(const std::string& path)
{
    scenefile::SceneRecords records;
    std::string problem;
    std::vector<std::string> names;
    if (camerafile::ReadCameraFile(path, records, problem))
        for (const auto& camera : records.cameras) names.push_back(camera.name);
    return names;
}

// Members are built in declaration order, so the temporary folder exists before the test changes
// into it, and the old folder is restored before the temporary one goes away. backup starts true
// so that a call leaving it false shows.
class CameraFileTest : public ::testing::Test {
protected:
    TempDir dir;
    ScopedChdir inDir{dir.path()};
    std::string error;
    bool backup = true;
};

TEST_F(CameraFileTest, TheFirstCameraMakesTheFileAndLaterOnesKeepThePreviousBytes)
{
    std::filesystem::create_directory("escena");
    // A new file has nothing to back up, so backup comes back false and no ~ file appears.
    ASSERT_TRUE(camerafile::AddCamera("escena/g.cameras.vek", Flight("Rec01", 5), error, backup)) << error;
    EXPECT_FALSE(backup);
    EXPECT_FALSE(std::filesystem::exists("escena/g.cameras.vek~"));
    const std::string first = dir.read("escena/g.cameras.vek");
    // Adding to an existing file first copies its previous bytes to the ~ file.
    ASSERT_TRUE(camerafile::AddCamera("escena/g.cameras.vek", Flight("Rec02", 9), error, backup)) << error;
    EXPECT_TRUE(backup);
    EXPECT_EQ(dir.read("escena/g.cameras.vek~"), first);
    EXPECT_EQ(CameraNames("escena/g.cameras.vek"), (std::vector<std::string>{"Rec01", "Rec02"}));

    scenefile::SceneRecords records;
    ASSERT_TRUE(camerafile::ReadCameraFile("escena/g.cameras.vek", records, error)) << error;
    EXPECT_EQ(records.cameras[1], Flight("Rec02", 9));   // every key as written
    EXPECT_TRUE(records.objects.empty());

    // The same flight again (a key track's F8 pressed again on a run from the start) is
    // not added; one key apart, it is.
    const std::string two = dir.read("escena/g.cameras.vek");
    std::string same;
    // Rec03 has the same keys as Rec02, so nothing is written: same names the earlier camera, no
    // backup is made and the file's bytes do not change.
    ASSERT_TRUE(camerafile::AddCamera("escena/g.cameras.vek", Flight("Rec03", 9), error, backup, &same)) << error;
    EXPECT_EQ(same, "Rec02");
    EXPECT_FALSE(backup);
    EXPECT_EQ(dir.read("escena/g.cameras.vek"), two);
    scenefile::CameraRecord longer = Flight("Rec03", 9);
    // One key changed on the last frame is enough for the camera to count as new.
    longer.positionKeys.back().z += 1.0f;
    same.clear();
    ASSERT_TRUE(camerafile::AddCamera("escena/g.cameras.vek", longer, error, backup, &same)) << error;
    EXPECT_EQ(same, "");
    EXPECT_EQ(CameraNames("escena/g.cameras.vek"), (std::vector<std::string>{"Rec01", "Rec02", "Rec03"}));
}

// Each failing write must leave the existing file as it was and report "cannot write".
TEST_F(CameraFileTest, AFileThatCannotBeWrittenLosesNothing)
{
    ASSERT_TRUE(camerafile::AddCamera("g.cameras.vek", Flight("Rec01", 5), error, backup)) << error;
    const std::string before = dir.read("g.cameras.vek");
    dir.write("blocker", "a file, not a folder");
    const struct {
        const char* path;
        const char* why;
    } cases[] = {
        {"missing/g.cameras.vek", "the folder does not exist"},
        {"blocker/g.cameras.vek", "the folder is a file"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(camerafile::AddCamera(c.path, Flight("Rec02", 5), error, backup)) << c.why;
        EXPECT_NE(error.find("cannot write"), std::string::npos) << c.why << ": " << error;
    }
    // The backup cannot be written (a folder has its name): the file stays as it was.
    std::filesystem::create_directory("g.cameras.vek~");
    EXPECT_FALSE(camerafile::AddCamera("g.cameras.vek", Flight("Rec02", 6), error, backup));
    EXPECT_EQ(dir.read("g.cameras.vek"), before);
    // A failed write leaves no other file in the folder named after the camera file.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".g.cameras"), std::string::npos) << entry.path();
}

// Cutting 7 bytes from the end damages the file. AddCamera then refuses before writing, names the
// byte where reading failed, and makes no backup.
TEST_F(CameraFileTest, ADamagedFileIsNotWrittenOver)
{
    std::vector<std::uint8_t> bytes = scenefile::WriteScene({{}, {}, {}, {Flight("Rec01", 4)}, {}});
    bytes.resize(bytes.size() - 7);
    const std::string damaged(bytes.begin(), bytes.end());
    dir.write("g.cameras.vek", damaged);
    EXPECT_FALSE(camerafile::AddCamera("g.cameras.vek", Flight("Rec02", 5), error, backup));
    EXPECT_NE(error.find("cannot be read (byte "), std::string::npos) << error;
    EXPECT_EQ(dir.read("g.cameras.vek"), damaged);
    EXPECT_FALSE(std::filesystem::exists("g.cameras.vek~"));
}

// A folder at the target path is refused outright: no backup is made and the folder stays.
TEST_F(CameraFileTest, OnlyARegularFileIsReplaced)
{
    std::filesystem::create_directory("folder");
    EXPECT_FALSE(outputfile::ReplaceKeepingBackup("folder", "x", 1, error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists("folder~"));
    EXPECT_TRUE(std::filesystem::is_directory("folder"));
}

// ---- the project script -------------------------------------------------------------

TEST(ScriptCameraFile, AddsOneLineAndLeavesEveryOtherByte)
{
    // Each case checks that the line goes in as the scene's first child, with everything else
    // unchanged. A commented-out scene and a scene of another name are skipped. A '>' inside a
    // value does not end the tag. A self-closing scene is opened and closed in place. CRLF line
    // ends are kept. The indentation follows the scene's own: one level deeper, as tabs, or four
    // spaces when the scene has none.
    const std::string line = R"(<camerafile file="escena/g.cameras.vek"/>)";
    const struct {
        const char* why;
        std::string script, expected;
    } cases[] = {
        {"children, spaces",
         "<demoproject>\n  <engine3D>\n    <!-- <scene name=\"arbol\"> -->\n    <scene name=\"hall\" file=\"h.vek\"/>\n"
         "    <scene name=\"arbol\" file=\"g.vek\" >\n        <camera name=\"C\"/>\n    </scene>\n  </engine3D>\n</demoproject>\n",
         "<demoproject>\n  <engine3D>\n    <!-- <scene name=\"arbol\"> -->\n    <scene name=\"hall\" file=\"h.vek\"/>\n"
         "    <scene name=\"arbol\" file=\"g.vek\" >\n        " + line + "\n        <camera name=\"C\"/>\n    </scene>\n"
         "  </engine3D>\n</demoproject>\n"},
        {"self-closing, a '>' in a value, tabs, CRLF",
         "<demoproject>\r\n<engine3D>\r\n\t<scene name=\"arbol\" file=\"a>b.vek\"/>\r\n</engine3D>\r\n</demoproject>\r\n",
         "<demoproject>\r\n<engine3D>\r\n\t<scene name=\"arbol\" file=\"a>b.vek\">\r\n\t\t" + line +
             "\r\n\t</scene>\r\n</engine3D>\r\n</demoproject>\r\n"},
        {"two scenes on one line after UTF-8 text",
         "<demoproject><!-- é ü --><engine3D><scene name=\"x\"/><scene name=\"arbol\" file=\"g.vek\"></scene></engine3D></demoproject>",
         "<demoproject><!-- é ü --><engine3D><scene name=\"x\"/><scene name=\"arbol\" file=\"g.vek\">\n    " + line +
             "</scene></engine3D></demoproject>"},
    };
    for (const auto& c : cases) {
        std::string edited, error;
        ASSERT_TRUE(scriptcamerafile::InsertCameraFile(c.script, "arbol", "escena/g.cameras.vek", edited, error))
            << c.why << ": " << error;
        EXPECT_EQ(edited, c.expected) << c.why;
    }
}

// A scene must sit inside demoproject/engine3D, and the script must parse, before anything is
// inserted.
TEST(ScriptCameraFile, RefusesWhatItCannotPlace)
{
    const struct {
        const char* why;
        const char* script;
        const char* error;
    } cases[] = {
        {"no such scene", "<demoproject><engine3D><scene name=\"x\"/></engine3D></demoproject>", "no scene element"},
        {"outside engine3D", "<demoproject><scene name=\"arbol\"/></demoproject>", "no scene element"},
        {"does not parse", "<demoproject><engine3D><scene name=\"arbol\"></engine3D>", "does not parse"},
    };
    for (const auto& c : cases) {
        std::string edited, error;
        EXPECT_FALSE(scriptcamerafile::InsertCameraFile(c.script, "arbol", "f.vek", edited, error)) << c.why;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.why << ": " << error;
    }
}

// The previous script goes to demotest.xml~ before the new one is written. When the backup cannot
// be written, the script keeps its bytes. A missing script is refused.
TEST_F(CameraFileTest, TheScriptIsWrittenWithItsPreviousBytesKept)
{
    const std::string script = "<demoproject><engine3D><scene name=\"arbol\"/></engine3D></demoproject>";
    dir.write("demotest.xml", script);
    ASSERT_TRUE(scriptcamerafile::AddCameraFileToScript("demotest.xml", "arbol", "g.cameras.vek", error)) << error;
    EXPECT_EQ(dir.read("demotest.xml~"), script);
    EXPECT_NE(dir.read("demotest.xml").find("<camerafile file=\"g.cameras.vek\"/>"), std::string::npos);

    dir.write("demotest.xml", script);
    std::filesystem::remove("demotest.xml~");
    std::filesystem::create_directory("demotest.xml~");   // the backup cannot be written
    EXPECT_FALSE(scriptcamerafile::AddCameraFileToScript("demotest.xml", "arbol", "g.cameras.vek", error));
    EXPECT_EQ(dir.read("demotest.xml"), script);
    EXPECT_FALSE(scriptcamerafile::AddCameraFileToScript("missing.xml", "arbol", "g.cameras.vek", error));
}

// ---- a scene reading its camera file --------------------------------------------------

class SceneCameraFile : public CameraFileTest {
protected:
    // The hook is a plain function, so the fixture reaches it through the self pointer given to
    // SetMessageHook. Each message is kept as "caption: text".
    static void Hook(const char* caption, const char* text, void* self)
    {
        static_cast<SceneCameraFile*>(self)->messages.push_back(std::string(caption) + ": " + text);
    }
    // The scene has one triangle, one material and its own camera, Camera01. It is loaded as "S",
    // so messages name scene 'S'.
    void SetUp() override
    {
        plat::SetMessageHook(Hook, this);
        scenefile::SceneRecords records;
        records.objects.push_back(fixtures::Triangle("Tri"));
        records.materials.push_back(fixtures::PlainMaterial(0, "Mat", ""));
        records.cameras.push_back(fixtures::StillCamera("Camera01"));
        const std::vector<std::uint8_t> bytes = fixtures::Bytes(records);
        dir.write("s.vek", std::string(bytes.begin(), bytes.end()));
        scene = LoadSceneFile("s.vek", "S");
        ASSERT_TRUE(scene);
        scene->prepareRecords();
    }
    // The hook holds this fixture's address, so it is cleared before the fixture is destroyed.
    void TearDown() override { plat::SetMessageHook(nullptr, nullptr); }
    // Names come in the scene's own iteration order.
    std::vector<std::string> CameraList() const
    {
        std::vector<std::string> names;
        for (const Camera* camera : scene->cameras.each<Camera>()) names.push_back(camera->name);
        return names;
    }

    std::unique_ptr<Scene> scene;
    std::vector<std::string> messages;
};

TEST_F(SceneCameraFile, AddsEveryCameraWithItsKeysToTheScene)
{
    ASSERT_TRUE(camerafile::AddCamera("s.cameras.vek", Flight("Rec01", 3), error, backup));
    ASSERT_TRUE(camerafile::AddCamera("s.cameras.vek", Flight("Rec02", 4), error, backup));
    const std::size_t controllers = scene->controllers.count();
    AddCameraFile(*scene, "s.cameras.vek");
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(scene->cameraFile, "s.cameras.vek");
    EXPECT_EQ(scene->activeCamera->name, "Camera01");   // the scene still starts with its own
    // Two recorded cameras, each with an eye controller and a target controller, give four
    // controllers.
    EXPECT_EQ(scene->controllers.count(), controllers + 4);   // eye and target of each
    Camera* recorded = scene->findCamera("Rec02");
    ASSERT_NE(recorded, nullptr);
    // Recorded cameras have wall testing off and hold their last key.
    EXPECT_FALSE(recorded->wallTest);
    ASSERT_TRUE(recorded->nodeController && recorded->targetController);
    EXPECT_EQ(recorded->nodeController->positionCount(), 4u);
    EXPECT_TRUE(recorded->nodeController->holdsLastKey);
    // File axes (x, y, z) become (x, z, -y) as for every scene file.
    EXPECT_EQ(recorded->nodeController->positionKeys()[3].x, 3.0f);
    EXPECT_EQ(recorded->nodeController->positionKeys()[3].y, 3.0f);
    EXPECT_EQ(recorded->nodeController->positionKeys()[3].z, -2.0f);
}

TEST_F(SceneCameraFile, AMissingOrDamagedFileIsOneMessageAndAddsNothing)
{
    std::vector<std::uint8_t> bytes = scenefile::WriteScene({{}, {}, {}, {Flight("Rec01", 4), Flight("Rec02", 4)}, {}});
    // Cutting 5 bytes leaves the first camera whole, yet no camera of the file is added.
    bytes.resize(bytes.size() - 5);   // the second camera is cut short
    dir.write("cut.vek", std::string(bytes.begin(), bytes.end()));
    std::filesystem::create_directory("folder.vek");
    const struct {
        const char* path;
        const char* says;
    } cases[] = {
        {"missing.vek", "camera file missing.vek of scene 'S' does not exist; the scene plays without its cameras."},
        {"cut.vek", "camera file cut.vek of scene 'S' cannot be read (byte "},
        {"folder.vek", "camera file folder.vek of scene 'S' cannot be read ("},
    };
    for (const auto& c : cases) {
        messages.clear();
        AddCameraFile(*scene, c.path);
        // Exactly one message for each file, with the scene's camera list unchanged.
        ASSERT_EQ(messages.size(), 1u) << c.path;
        EXPECT_NE(messages[0].find(c.says), std::string::npos) << messages[0];
        EXPECT_EQ(CameraList(), std::vector<std::string>{"Camera01"}) << c.path;
        EXPECT_EQ(scene->cameraFile, c.path);   // a recording made now would go there
    }
}

// The file's cameras are the ones marked as recorded, every one of them (two of one name
// too), and a camera of the scene's own of the same name is not; names and order are the
// file's, after the scene's own.
TEST_F(SceneCameraFile, EveryCameraOfTheFileIsMarkedAndNoneOfTheScenesOwn)
{
    const std::vector<std::uint8_t> bytes =
        scenefile::WriteScene({{}, {}, {}, {Flight("Camera01", 2), Flight("Rec01", 3), Flight("Rec01", 4)}, {}});
    dir.write("twice.vek", std::string(bytes.begin(), bytes.end()));
    Camera* own = scene->findCamera("Camera01");
    ASSERT_TRUE(own);
    const bool ownWallTest = own->wallTest;
    AddCameraFile(*scene, "twice.vek");
    EXPECT_TRUE(messages.empty());
    // The scene lists the file's cameras in reverse file order, ahead of its own. The file's
    // Camera01 is listed too, beside the scene's own.
    EXPECT_EQ(CameraList(), (std::vector<std::string>{"Rec01", "Rec01", "Camera01", "Camera01"}));
    int marked = 0;
    for (Camera* camera : scene->cameras.each<Camera>()) {
        if (camera == own) continue;
        EXPECT_FALSE(camera->wallTest) << camera->name;
        ASSERT_TRUE(camera->nodeController && camera->targetController) << camera->name;
        EXPECT_TRUE(camera->nodeController->holdsLastKey && camera->targetController->holdsLastKey) << camera->name;
        ++marked;
    }
    // All three cameras of the file are marked, including the one named like the scene's own.
    EXPECT_EQ(marked, 3);
    EXPECT_EQ(own->wallTest, ownWallTest);
}

// A camera that cannot be flown (a value that is not a number, infinite, far beyond any
// scene, or a field of view that shows nothing) is left out; the file is named once with
// the first such camera and how many more there are, and its other cameras load.
TEST_F(SceneCameraFile, CamerasWithValuesThatCannotBeFlownAreLeftOutWithOneMessage)
{
    using Spoil = void (*)(scenefile::CameraRecord&);
    const struct {
        const char* what;
        Spoil spoil;
        const char* says;   // null: the camera is sound and loads
    } cases[] = {
        {"nan key", [](scenefile::CameraRecord& c) { c.positionKeys[2].y = std::nanf(""); }, "its position key 2 is nan"},
        {"inf target key",
         [](scenefile::CameraRecord& c) { c.targetKeys[1].x = std::numeric_limits<float>::infinity(); },
         "its target key 1 is inf"},
        {"huge eye", [](scenefile::CameraRecord& c) { c.position.z = 1e38f; }, "its eye is 1e+38"},
        {"past the bound", [](scenefile::CameraRecord& c) { c.targetKeys[0].z = -2e7f; }, "its target key 0 is -2e+07"},
        {"turn", [](scenefile::CameraRecord& c) { c.rotationAngle = -std::numeric_limits<float>::infinity(); },
         "its turn is -inf"},
        {"no field of view", [](scenefile::CameraRecord& c) { c.fieldOfView = 0; }, "its field of view is 0 radians"},
        {"field of view key", [](scenefile::CameraRecord& c) { c.fovKeys = {0.5f, 4.0f}; },
         "its field of view key 1 is 4 radians"},
        {"at the bound", [](scenefile::CameraRecord& c) { c.positionKeys[0].x = camerafile::kMaxCoordinate; }, nullptr},
        {"field of view keys", [](scenefile::CameraRecord& c) { c.fovKeys = {0.5f, 3.0f}; }, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case loads a fresh scene, so no case sees cameras left by the one before.
        scene = LoadSceneFile("s.vek", "S");
        ASSERT_TRUE(scene);
        scenefile::SceneRecords records;
        records.header.lastFrame = 1;   // two frames, for the field of view keys
        records.cameras = {Flight("Rec01", 3), Flight("Rec02", 3), Flight("Rec03", 3), Flight("Rec04", 3)};
        // Rec02 and Rec03 are spoiled, so the message names Rec02 as the first and counts one
        // more. Rec01 and Rec04 still load.
        c.spoil(records.cameras[1]);
        c.spoil(records.cameras[2]);
        const std::vector<std::uint8_t> bytes = scenefile::WriteScene(records);
        dir.write("c.cameras.vek", std::string(bytes.begin(), bytes.end()));
        messages.clear();
        AddCameraFile(*scene, "c.cameras.vek");
        if (!c.says) {
            EXPECT_TRUE(messages.empty()) << testing::PrintToString(messages);
            EXPECT_EQ(CameraList(), (std::vector<std::string>{"Rec04", "Rec03", "Rec02", "Rec01", "Camera01"}));
            continue;
        }
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], std::string("K3D Loading ERROR: vek engine: camera file c.cameras.vek of scene 'S': "
                                           "camera 'Rec02' is left out, ") +
                                   c.says + "; 1 more camera is left out for such values.");
        EXPECT_EQ(CameraList(), (std::vector<std::string>{"Rec04", "Rec01", "Camera01"}));
        // A camera kept from the file still has wall testing off.
        EXPECT_FALSE(scene->findCamera("Rec01")->wallTest);
    }
}
}  // namespace
