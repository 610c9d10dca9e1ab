// The engine library through its exports: scenes loaded from a project script (with the
// real import plug-in), the current scene, the name classification, the frame timer on a
// virtual clock and the engine script's effect on the records.
#include "../engine/SceneFixtures.h"
#include "../import/LidAndBoxGltf.h"
#include "GLTestSupport.h"
#include "TempDir.h"
#include "VEK_SceneFile.h"
#include "vekEngineFW.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {
// Box01 and Tri are still, Spin has its own controller; Camera01 has FOV keys (controller
// "Camera01_FOV"), Omni01 position keys (controller "Omni01"). ownCamera, when given, is
// one more camera that only this scene has.
scenefile::SceneRecords SmallScene(const std::string& ownCamera = "")
{
    scenefile::SceneRecords scene;
    scene.header.lastFrame = 3;
    scene.header.frameSpeed = 30;
    scene.header.ticksPerFrame = 160;
    scene.objects.push_back(fixtures::Triangle("Box01"));
    scene.objects.push_back(fixtures::Triangle("Tri"));
    scenefile::ObjectRecord spin = fixtures::Triangle("Spin");
    spin.hasPositionKeys = true;
    spin.positionKeys = {{0, 0, 0}, {1, 0, 0}};
    scene.objects.push_back(spin);
    scene.materials.push_back(fixtures::PlainMaterial(0, "Mat01", "none.jpg"));
    scenefile::CameraRecord camera = fixtures::StillCamera("Camera01");
    camera.fovKeys = {0.5f, 0.5f, 0.5f, 0.5f};
    scene.cameras.push_back(camera);
    scene.cameras.push_back(fixtures::StillCamera("Camera02"));
    if (!ownCamera.empty()) scene.cameras.push_back(fixtures::StillCamera(ownCamera));
    scenefile::LightRecord omni = fixtures::Omni("Omni01");
    omni.hasPositionKeys = true;
    omni.positionKeys = {{0, 0, 0}};
    scene.lights.push_back(omni);
    return scene;
}

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class EngineApi : public gltest::WindowTest {
protected:
    static void SetUpTestSuite() { OpenWindow("framework tests", 64, 64); }
    static void TearDownTestSuite() { CloseWindow(); }
    void SetUp() override
    {
        gltest::WindowTest::SetUp();
        vekInitFrameWork();
        // The working directory has no Data/font.bin: the framework says so once and
        // goes on without the overlay.
        ASSERT_EQ(messages.all().size(), 1u);
        EXPECT_EQ(messages.all()[0].text, "vek engine: Fatal Error,Cannont Find texture bitmap file Data/font.bin");
        messages.clear();
    }
    void TearDown() override { vekKill(); }
    // A project script whose engine3D section is body.
    void Script(const std::string& body)
    {
        dir.write("demotest.xml", "<demoproject><engine3D>" + body + "</engine3D></demoproject>");
    }
    void Scene(const std::string& file, const std::string& ownCamera = "")
    {
        WriteBytes(dir / file, fixtures::Bytes(SmallScene(ownCamera)));
    }
    int Count(const std::string& caption) const
    {
        int n = 0;
        for (const gltest::Messages::Message& m : messages.all()) n += m.caption == caption;
        return n;
    }

    TempDir dir;
    ScopedChdir inDir{dir.path()};
    gltest::Messages messages;
};

TEST_F(EngineApi, CallsBeforeAnySceneGiveTheirDefaults)
{
    vekEnableScene("A");
    vekSetActiveCamera("Camera01");
    vekDefineViewRect(0, 0, 10, 10, 1.3f);
    vekRender();
    vekUpdate();
    vekEnableAnimRegion("r");
    vekSetFrameSpeed("x", 3);
    vekSetFrameHoop("x", 3);
    vekEnableCameraHit();
    vekEnableEmitter("Box01", 1);
    vekSetMaterialAttr("Mat01", 1, 0);
    vekSetCameraSphere("A", "Camera01", 5.0f);
    vekGravity("A", "Camera01", 1);
    vekWalltest("A", "Camera01", 0);
    vekEnableThing("A", "Camera01", 0);
    float colour[4] = {1, 1, 1, 1};
    vekSetLightProps("A", "Omni01", 10.0f, colour, colour, colour, 0.5f);
    vekPreCacheAll();
    EXPECT_FALSE(vekCameraCollided("Box01", 1000.0f));
    EXPECT_EQ(vekGetObjectDistance("Box01"), 0.0f);
    EXPECT_EQ(vekGetThingType("Camera01"), 0);
    EXPECT_EQ(vekGetThingType("A"), 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_TRUE(vekLoadScene());
    EXPECT_TRUE(messages.all().empty());
}

TEST_F(EngineApi, ThingTypesFollowTheirTable)
{
    Scene("escena/a.vek");
    Script(R"(<scene name="A" file="escena/a.vek"><object name="Box01"><particle maxparts="1"/></object></scene>)"
           R"(<scene name="Camera02" file="escena/a.vek"/>)");
    vekParseXMLScript("demotest.xml");
    vekEnableScene("A");
    const struct {
        const char* name;
        int type;
    } cases[] = {
        {"A", 1},            {"Camera02", 1},     // scene names first, even over a camera of the current scene
        {"Camera01", 2},     {"Omni01", 6},       // an omni light before its own controller
        {"Spin", 5},         {"Camera01_FOV", 5}, // controllers
        {"Box01", 4},        {"Tri", 0},          // an object counts only as an emitter
        {"Mat01", 0},        {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(vekGetThingType(c.name), c.type) << c.name;
}

TEST_F(EngineApi, AnUnknownSceneKeepsTheCurrentOneAndLeavesGLAlone)
{
    Scene("escena/a.vek");
    Script(R"(<scene name="A" file="escena/a.vek"/>)");
    vekParseXMLScript("demotest.xml");
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glDisable(GL_DEPTH_TEST);
    vekEnableScene("nothing");
    float clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[0], 0.25f);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(vekGetThingType("Camera01"), 2);   // A is still current
    vekEnableScene("A");
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[0], 0.0f);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(EngineApi, ANameLoadedTwiceIsNotReadAgainAndPreCacheMakesTheFirstCurrent)
{
    // Each scene has a camera of its own, which tells which scene is current.
    Scene("escena/a.vek", "OnlyInA");
    Scene("escena/b.vek", "OnlyInB");
    Scene("escena/c.vek", "OnlyInC");
    Script(R"(<scene name="A" file="escena/a.vek"/><scene name="B" file="escena/b.vek"/>)"
           R"(<scene name="C" file="escena/c.vek"><camera name="Camera01" fov="33"/></scene>)");
    vekParseXMLScript("demotest.xml");
    EXPECT_EQ(vekGetThingType("OnlyInC"), 2);   // the scene loaded last is current
    std::filesystem::remove(dir / "escena/a.vek");
    dir.write("escena/b.vek", "damaged");
    vekParseXMLScript("demotest.xml");   // keeps A and B, applies the script again
    EXPECT_EQ(vekGetThingType("A"), 1);
    EXPECT_EQ(vekGetThingType("B"), 1);
    vekPreCacheAll();
    EXPECT_EQ(vekGetThingType("OnlyInA"), 2);   // the scene loaded first is current
    EXPECT_EQ(vekGetThingType("OnlyInC"), 0);
    EXPECT_TRUE(dir.read("XMLScriptError.LOG").empty());
}

TEST_F(EngineApi, ImportConvertsAnAseFileThroughThePlugIn)
{
    std::filesystem::path ase;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(VEK_TEST_SOURCE_DIR) /
                                                                             "tests/import/fixtures"))
        if (entry.path().extension() == ".ase" && ase.empty()) ase = entry.path();
    ASSERT_FALSE(ase.empty());
    std::filesystem::copy_file(ase, dir / "in.ase");
    Script(R"(<scene name="S" file="out.vek" ASE="in.ase" import="1"/>)");
    vekParseXMLScript("demotest.xml");
    EXPECT_TRUE(std::filesystem::exists(dir / "out.vek"));
    EXPECT_EQ(vekGetThingType("S"), 1);
}

// A scene element's animation attribute chooses the one animation its conversion keeps;
// without it every animation that drives tracks of its own is kept. The glTF lid lifts in
// a second, sinks in a second, and its box turns in two: the frames show which were kept.
TEST_F(EngineApi, TheSceneElementChoosesTheAnimationItsConversionKeeps)
{
    dir.write("lid.gltf", gltftest::LidAndBoxGltf({"Lift", "Sink", "Turn"}));
    struct Case {
        const char* attribute;
        std::uint16_t lastFrame;
    };
    for (const Case& c : {Case{"", 70}, Case{R"( animation="Sink")", 35}}) {
        SCOPED_TRACE(c.attribute);
        const std::string file = c.lastFrame == 70 ? "all.vek" : "sink.vek";
        Script(R"(<scene name="S)" + file + R"(" file=")" + file + R"(" ASE="lid.gltf" import="1")" + c.attribute + "/>");
        vekParseXMLScript("demotest.xml");
        const std::string bytes = dir.read(file);
        scenefile::SceneRecords records;
        ASSERT_TRUE(scenefile::ReadScene(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), records));
        EXPECT_EQ(records.header.lastFrame, c.lastFrame);
    }
}

// A scene element's up="z" turns a Z-up OBJ file upright in its conversion: the source's
// (0, 0, 1) is written at the scene file's +Z (the engine's +y); without it, or with any
// other value, Y is up and the point lies at -Y.
TEST_F(EngineApi, TheSceneElementsUpAxisStandsAZUpFileUpright)
{
    dir.write("mast.obj", "v 0 0 0\nv 1 0 0\nv 0 0 1\nf 1 2 3\n");
    struct Case {
        const char* attribute;
        float y, z;   // where the source's (0, 0, 1) lands, scene file axes
    };
    for (const Case& c : {Case{"", -100, 0}, Case{R"( up="y")", -100, 0}, Case{R"( up="z")", 0, 100}}) {
        SCOPED_TRACE(c.attribute);
        std::filesystem::remove(dir / "mast.vek");
        Script(std::string(R"(<scene name="S" file="mast.vek" ASE="mast.obj" import="1")") + c.attribute + "/>");
        vekParseXMLScript("demotest.xml");
        const std::string bytes = dir.read("mast.vek");
        scenefile::SceneRecords records;
        ASSERT_TRUE(scenefile::ReadScene(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), records));
        ASSERT_EQ(records.objects.size(), 1u);
        int tops = 0;
        for (const scenefile::Vec3& v : records.objects[0].vertices)
            if (v.x == 0 && (v.y != 0 || v.z != 0)) {
                ++tops;
                EXPECT_NEAR(v.y, c.y, 1e-3f);
                EXPECT_NEAR(v.z, c.z, 1e-3f);
            }
        EXPECT_EQ(tops, 1);
    }
}

TEST_F(EngineApi, AFailedConversionStopsAtTheFirstFailure)
{
    Script(R"(<scene name="S" file="out.vek" ASE="missing.ase" import="1"/>)");
    vekParseXMLScript("demotest.xml");
    EXPECT_EQ(Count("[K3D Import DLL Message]"), 1);   // convertStep called once
    EXPECT_EQ(messages.all().size(), 1u);              // the scene file that is not there is not looked for
    EXPECT_NE(dir.read("XMLScriptError.LOG").find("scene 'S' could not be converted from missing.ase; there is no out.vek to load."),
              std::string::npos);
    EXPECT_EQ(vekGetThingType("S"), 0);
}

// A show one folder down whose scene would be converted into a file outside it: nothing
// is written or converted, one message names the element, and the scene is not loaded.
TEST_F(EngineApi, AConvertedSceneIsNeverWrittenOutsideTheShowsFolder)
{
    std::filesystem::create_directories(dir / "show");
    std::filesystem::create_symlink(dir / "victim.vek", dir / "show/link.vek");
    dir.write("show/in.ase", "*3DSMAX_ASCIIEXPORT 200\n");
    ScopedChdir inShow(dir / "show");
    for (const std::string& file : {std::string("../victim.vek"), std::string("link.vek"), (dir / "victim.vek").string()}) {
        dir.write("victim.vek", "keep me");
        dir.write("show/demotest.xml", R"(<demoproject><engine3D><scene name="S" file=")" + file +
                                           R"(" ASE="in.ase" import="1"/></engine3D></demoproject>)");
        messages.clear();
        vekParseXMLScript("demotest.xml");
        EXPECT_EQ(dir.read("victim.vek"), "keep me") << file;
        ASSERT_EQ(messages.all().size(), 1u) << file;
        EXPECT_NE(messages.all()[0].text.find("scene 'S' is not converted and not loaded: file=\"" + file + "\""),
                  std::string::npos)
            << messages.all()[0].text;
        EXPECT_EQ(vekGetThingType("S"), 0);
    }
}

// A scene file that is a folder or a FIFO is reported, not dropped without a word (nor
// waited for).
TEST_F(EngineApi, ASceneFileThatIsNoFileIsReported)
{
    std::filesystem::create_directory(dir / "folder.vek");
    ASSERT_EQ(mkfifo((dir / "pipe.vek").c_str(), 0600), 0);
    Script(R"(<scene name="A" file="folder.vek"/><scene name="B" file="pipe.vek"/>)");
    vekParseXMLScript("demotest.xml");
    ASSERT_EQ(Count("K3D Loading ERROR"), 2);
    EXPECT_EQ(messages.Count("K3D Loading ERROR", "vek engine: scene 'A' is not loaded: its scene file folder.vek is a folder, not a file."), 1);
    EXPECT_EQ(messages.Count("K3D Loading ERROR", "vek engine: scene 'B' is not loaded: its scene file pipe.vek is not a regular file."), 1);
    EXPECT_EQ(vekGetThingType("A"), 0);
    EXPECT_EQ(vekGetThingType("B"), 0);
}

TEST_F(EngineApi, MissingNameFileOrAseGiveTheirMessages)
{
    Script(R"(<scene/><scene name="x" file="nothere.vek" import="1"/>)");
    vekParseXMLScript("demotest.xml");
    ASSERT_EQ(messages.all().size(), 4u);
    EXPECT_EQ(messages.all()[0].text, "vek engine: Fatal Error,No Logid name supplied, DLL clients may cause errors!");
    EXPECT_EQ(messages.all()[1].text, "vek engine: Fatal Error,No binary Scene file supplied!");
    EXPECT_EQ(messages.all()[2].text, "vek engine: Fatal Error, ASE file does not exist!");
    EXPECT_EQ(messages.all()[3].caption, "K3D Loading ERROR");
    EXPECT_EQ(messages.all()[3].text,
              "vek engine: scene 'x' is not loaded: its scene file nothere.vek cannot be opened (No such file or directory).");
}

TEST_F(EngineApi, ScriptsThatAreNotXmlOrLackTheSectionAreLogged)
{
    dir.write("demotest.xml", "<demoproject><engine3D>");
    vekParseXMLScript("demotest.xml");
    EXPECT_NE(dir.read("XMLScriptError.LOG").find("Could not load test file 'demotest.xml'. Error="),
              std::string::npos);
    dir.write("demotest.xml", "<demoproject><engine2D/></demoproject>");
    vekParseXMLScript("demotest.xml");
    EXPECT_NE(dir.read("XMLScriptError.LOG").find("no demoproject/engine3D section"), std::string::npos);
    EXPECT_TRUE(messages.all().empty());
}

TEST_F(EngineApi, UnknownNamesAndMissingRequiredAttributesAreLoggedOneLineEach)
{
    Scene("escena/a.vek");
    Script(R"(<scene name="A" file="escena/a.vek"><camera name="Nope" fov="1"/>)"
           R"(<camera name="Camera01"><hitcam p="1" q="2"/></camera><light name="Omni01"><ambient r="1"/></light></scene>)");
    vekParseXMLScript("demotest.xml");
    const std::string log = dir.read("XMLScriptError.LOG");
    EXPECT_NE(log.find("<camera name=\"Nope\"> names no camera"), std::string::npos) << log;
    EXPECT_NE(log.find("<hitcam> of camera Camera01 lacks the required attribute \"speed\""), std::string::npos) << log;
    EXPECT_NE(log.find("lacks the required attribute \"g\""), std::string::npos) << log;
    EXPECT_NE(log.find("lacks the required attribute \"b\""), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4);
    EXPECT_EQ(Count("XML parser"), 0);
}
}  // namespace
