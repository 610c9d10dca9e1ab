// The scene loader: records from a file, the conversions, "Loader.LOG", damaged files.
#include "SceneFixtures.h"
#include "TempDir.h"
#include "VEK_ShowFiles.h"
#include "VEK_Scene.h"
#include "vekPlatform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <unistd.h>

using scenefile::SceneRecords;

namespace {

// One message caught by the platform message hook: its caption and its text. Tests count these and
// search their text.
struct Message {
    std::string caption, text;
};

// Each test works in its own folder (the loader writes "Loader.LOG" to the working
// directory) with the virtual clock, so logged times are repeatable, and collects the
// messages shown.
class SceneLoading : public ::testing::Test {
protected:
    // The virtual clock makes every logged duration print as 0.000, so whole log lines can be
    // compared exactly. The hook gets the address of `messages` as user data and appends each
    // shown message to it.
    void SetUp() override
    {
        plat::UseVirtualClock(true);
        // The lambda captures nothing, so it can be passed as a plain callback. The vector is
        // reached only through the user pointer.
        plat::SetMessageHook(
            [](const char* caption, const char* text, void* user) {
                static_cast<std::vector<Message>*>(user)->push_back({caption, text});
            },
            &messages);
    }
    void TearDown() override
    {
        // The hook is cleared before the fixture's members are destroyed. Otherwise a later
        // message would be pushed into a vector that no longer exists.
        plat::SetMessageHook(nullptr, nullptr);
        plat::UseVirtualClock(false);
    }

    // Serialises the records with fixtures::Bytes and loads them, so each test describes a scene
    // as records rather than as raw bytes.
    std::unique_ptr<Scene> Load(const SceneRecords& records, const std::string& file = "scene.bin")
    {
        return LoadBytes(fixtures::Bytes(records), file);
    }
    // The file is written into the temporary folder, which is also the working directory, so the
    // bare relative name reaches it. A null result means the load failed.
    std::unique_ptr<Scene> LoadBytes(const std::vector<std::uint8_t>& bytes, const std::string& file = "scene.bin")
    {
        folder.write(file, std::string(bytes.begin(), bytes.end()));
        return LoadSceneFile(file, "test");
    }
    // getline drops each newline and yields no extra entry after a final newline. The leading ""
    // in the expected lists therefore means the log itself begins with an empty line.
    std::vector<std::string> LogLines() const
    {
        std::vector<std::string> lines;
        std::istringstream log(folder.read("Loader.LOG"));
        for (std::string line; std::getline(log, line);) lines.push_back(line);
        return lines;
    }

    // Declared before `into`, so the folder exists when `into` is built from its path. Members are
    // destroyed in reverse order, so `into` goes before the folder.
    TempDir folder;
    ScopedChdir into{folder.path()};
    std::vector<Message> messages;
};

// Compares x, y and z within 1e-4 and ignores w, which callers check separately when it matters.
// `what` labels the failing vector.
void ExpectVector(const Vector3& actual, float x, float y, float z, const char* what)
{
    EXPECT_NEAR(actual.x, x, 1e-4) << what;
    EXPECT_NEAR(actual.y, y, 1e-4) << what;
    EXPECT_NEAR(actual.z, z, 1e-4) << what;
}

constexpr float kDegreesPerRadian = 180.0f / 3.1415927f;

}  // namespace

// A header with lastFrame 9 gives frameCount 10 (frames 0 to 9) while the last frame itself is
// copied as 9. With no records at all, every one of the four sections is still opened, logged and
// timed.
TEST_F(SceneLoading, EmptySceneLoadsAndLogsEverySection)
{
    SceneRecords empty;
    empty.header.lastFrame = 9;
    auto scene = Load(empty);
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->type, kThingScene);
    EXPECT_EQ(scene->loader.frameCount, 10u);
    EXPECT_EQ(scene->loader.lastFrameCopy, 9u);
    EXPECT_TRUE(scene->objects.empty() && scene->cameras.empty() && scene->materials.empty());
    // Compared word for word, including the trailing space after "Processing Materials" and the
    // blank line before each section.
    const std::vector<std::string> expected = {"",
                                               "----Opened Scene File scene.bin",
                                               "**** Processing Objects",
                                               "Loaded Objects in 0.000 seconds",
                                               "",
                                               "**** Processing Materials ",
                                               "Loaded Materials in 0.000 seconds",
                                               "",
                                               "**** Processing Cameras",
                                               "Loaded Cameras in 0.000 seconds",
                                               "",
                                               "**** Processing Lights",
                                               "Loaded Lights in 0.000 seconds",
                                               "",
                                               "Loaded Scene in 0.000 seconds"};
    EXPECT_EQ(LogLines(), expected);
    EXPECT_TRUE(messages.empty());
}

// A chain C -> B -> A. After the object lines, the log holds one " \t" line per ancestor link,
// nearest link first, followed by the line "A ".
TEST_F(SceneLoading, SmallSceneLogsRecordsParentsAndTheAncestorChain)
{
    SceneRecords records;
    records.objects = {fixtures::Triangle("A"), fixtures::Triangle("B", "A"), fixtures::Triangle("C", "B")};
    records.materials = {fixtures::PlainMaterial(0, "M", "m.jpg")};
    records.cameras = {fixtures::StillCamera("Cam")};
    records.lights = {fixtures::Omni("L")};
    auto scene = Load(records);
    ASSERT_TRUE(scene);
    const std::vector<std::string> expected = {"",
                                               "----Opened Scene File scene.bin",
                                               "**** Processing Objects",
                                               "Processing Object A",
                                               "Processing Object B",
                                               "Object B parent's :A",
                                               "Processing Object C",
                                               "Object C parent's :B",
                                               " \tC <- B",
                                               " \tC <- A",
                                               " \tB <- A",
                                               "A ",
                                               "Loaded Objects in 0.000 seconds",
                                               "",
                                               "**** Processing Materials ",
                                               "Processing Material M",
                                               "Loaded Materials in 0.000 seconds",
                                               "",
                                               "**** Processing Cameras",
                                               "Processing Camera Cam",
                                               "Loaded Cameras in 0.000 seconds",
                                               "",
                                               "**** Processing Lights",
                                               "Processing Light L",
                                               "Loaded Lights in 0.000 seconds",
                                               "",
                                               "Loaded Scene in 0.000 seconds"};
    EXPECT_EQ(LogLines(), expected);

    SceneObject* c = scene->findObject("C");
    ASSERT_TRUE(c);
    // Ancestors are stored nearest first: index 0 is the parent B, index 1 is the grandparent A.
    // The root A has none.
    ASSERT_EQ(c->ancestorCount, 2u);
    EXPECT_EQ(c->ancestors[0], scene->findObject("B"));
    EXPECT_EQ(c->ancestors[1], scene->findObject("A"));
    EXPECT_EQ(scene->findObject("A")->ancestorCount, 0u);
    // hasParent is set only on objects whose record names a parent.
    EXPECT_TRUE(c->hasParent);
    EXPECT_FALSE(scene->findObject("A")->hasParent);
}

// Three walks that must end. Orphan's parent is absent from the scene. P and Q name each other.
// Self names itself.
TEST_F(SceneLoading, AncestorWalkStopsAtMissingParentsAndCycles)
{
    SceneRecords records;
    records.objects = {fixtures::Triangle("Orphan", "Nobody"), fixtures::Triangle("P", "Q"),
                       fixtures::Triangle("Q", "P"), fixtures::Triangle("Self", "Self")};
    auto scene = Load(records);
    ASSERT_TRUE(scene);
    // A parent that is not in the scene gives no ancestors at all, rather than a null entry.
    EXPECT_EQ(scene->findObject("Orphan")->ancestorCount, 0u);
    EXPECT_EQ(scene->findObject("Self")->ancestorCount, 0u);
    SceneObject* p = scene->findObject("P");
    // The walk from P reaches Q, then stops when it comes back to P, so the cycle adds just one
    // ancestor.
    ASSERT_EQ(p->ancestorCount, 1u);
    EXPECT_EQ(p->ancestors[0], scene->findObject("Q"));
    // The missing parent leaves no ancestor line in the log.
    for (const std::string& line : LogLines()) EXPECT_EQ(line.find("Orphan <-"), std::string::npos) << line;
}

// FullScene has four objects with one face each. Ids follow the asserted values: Animated is 1 and
// Grandchild is 4.
TEST_F(SceneLoading, ObjectsGetConvertedGeometryAndTracks)
{
    auto scene = Load(fixtures::FullScene());
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->objects.count(), 4u);
    EXPECT_EQ(scene->loader.faceTotal, 4u);
    SceneObject* object = scene->findObject("Animated");
    ASSERT_TRUE(object);
    EXPECT_EQ(object->type, kThingObject);
    EXPECT_EQ(object->id, 1);
    EXPECT_EQ(scene->findObject("Grandchild")->id, 4);
    // (x, y, z) in the file is (x, z, -y) in the engine.
    ExpectVector(object->transformPosition, 1, 3, -2, "transform");
    // The converted transform position is a point, so its w is 1.
    EXPECT_EQ(object->transformPosition.w, 1.0f);
    ExpectVector(object->origin, 1, 3, -2, "origin");
    // For this fixture, the impostor position is the converted origin multiplied by -2: (1, 3, -2)
    // becomes (-2, -6, 4).
    ExpectVector(object->position, -2, -6, 4, "impostor position");
    EXPECT_NEAR(object->rotation.y, 1, 1e-6);
    // The rotation angle is stored in degrees: 0.5 rad becomes about 28.648.
    EXPECT_NEAR(object->rotation.angle, 0.5f * kDegreesPerRadian, 1e-4);
    ASSERT_EQ(object->vertexCount, 3u);
    ExpectVector(object->vertices[2].position, 0, 0, -1, "vertex");
    ExpectVector(object->vertices[0].normal, 0, 1, 0, "vertex normal");
    ExpectVector(object->faces[0].normal, 0, 1, 0, "face normal");
    // Each face's hit value starts at 999999.0.
    EXPECT_EQ(object->faces[0].hit, 999999.0f);
    // Vertex colour alpha is 1.
    EXPECT_EQ(object->vertices[0].colour[3], 1.0f);
    EXPECT_EQ(object->textureVertexCount, 3u);
    EXPECT_EQ(object->textureVertices[1][2], 1.0f);   // v of texture vertex 2
    EXPECT_EQ(object->textureFaces[2][0], 2u);        // corner c of face 0
    EXPECT_EQ(object->materialRef, 1);

    // The controller is registered under the object's own name, so a lookup by name returns the
    // same pointer as the object holds.
    AnimController* controller = object->controller;
    ASSERT_TRUE(controller);
    EXPECT_EQ(scene->findController("Animated"), controller);
    EXPECT_TRUE(object->hasPositionKeys && object->hasRotationKeys && object->hasScaleKeys && object->hasVertexSets);
    // Position keys are relative to the converted transform position.
    ExpectVector(controller->positionKeys()[1], 1, 0, 0, "position key");
    // The first rotation key is a copy of the second.
    ASSERT_EQ(controller->rotationCount(), 3u);
    // Key 0 (a copy of key 1) holds 0.1 rad, about 5.730 degrees. Key 2 holds 0.2 rad, about
    // 11.459 degrees.
    EXPECT_NEAR(controller->rotationKeys()[0].angle, 0.1f * kDegreesPerRadian, 1e-4);
    EXPECT_NEAR(controller->rotationKeys()[2].angle, 0.2f * kDegreesPerRadian, 1e-4);
    // Scale keys swap y and z and keep their signs.
    ExpectVector(controller->scaleKeys()[1], 2, 4, 3, "scale key");
    // Morph frames: one per frame of the scene, as the file has them.
    ASSERT_EQ(controller->vertexSetCount(), 4u);
    // The vertex set is compared as a scenefile::Vec3, that is, with the file's own axes and no
    // axis swap.
    EXPECT_EQ(controller->vertexSets()[2][1], (scenefile::Vec3{1, 2, 0}));

    // An object without keys gets no controller at all.
    EXPECT_FALSE(scene->findObject("Root")->controller);
}

// A file with vertex colours gives its coloured objects one colour per vertex, as written;
// the others, and every object of a file without them, have none.
TEST_F(SceneLoading, VertexColoursComeWithTheirObjects)
{
    // The coloured fixture and the plain FullScene are checked with the same loop. The header's
    // feature bit only labels the trace.
    const SceneRecords coloured = fixtures::ColouredScene();
    for (const SceneRecords& records : {coloured, fixtures::FullScene()}) {
        const bool withColours = records.header.has(scenefile::feature::kVertexColours);
        SCOPED_TRACE(withColours ? "coloured" : "plain");
        auto scene = Load(records);
        ASSERT_TRUE(scene);
        for (const scenefile::ObjectRecord& record : records.objects) {
            const SceneObject* object = scene->findObject(record.name);
            ASSERT_TRUE(object);
            // The counts must match exactly, so objects with no colours in their record must load
            // with zero colours, not with defaults.
            ASSERT_EQ(object->vertexColours.size(), record.vertexColours.size()) << record.name;
            for (std::size_t v = 0; v < record.vertexColours.size(); ++v) {
                const scenefile::Rgba& c = record.vertexColours[v];
                EXPECT_EQ(object->vertexColours[v], (Colour{c.r, c.g, c.b, c.a})) << record.name << " " << v;
            }
        }
    }
    // Guards against a loop that passes without testing anything: the coloured fixture must really
    // carry colours on its first object.
    EXPECT_FALSE(coloured.objects[0].vertexColours.empty());
}

// Each case pairs a shine strength and a transparency with the shiny and opacity values the loader
// must produce. Shine strength 0.5 gives 50, while 1.5 and 0 both give 0. Transparency 0 gives
// opacity 1, 0.4 gives 0.4, and 1 gives 1.
TEST_F(SceneLoading, MaterialsInvertColoursAndMapShineAndTransparency)
{
    SceneRecords records;
    struct Case {
        float shineStrength, transparency, shiny, opacity;
    };
    const Case cases[] = {{0.5f, 0.0f, 50.0f, 1.0f}, {1.5f, 0.4f, 0.0f, 0.4f}, {0.0f, 1.0f, 0.0f, 1.0f}};
    // Material i is named "M" followed by i, so the results can be found again by name.
    for (std::uint32_t i = 0; i < std::size(cases); ++i) {
        records.materials.push_back(fixtures::PlainMaterial(i, "M" + std::to_string(i), "t.jpg"));
        records.materials.back().shineStrength = cases[i].shineStrength;
        records.materials.back().transparency = cases[i].transparency;
    }
    auto scene = Load(records);
    ASSERT_TRUE(scene);
    for (std::uint32_t i = 0; i < std::size(cases); ++i) {
        Material* material = scene->findMaterial("M" + std::to_string(i));
        ASSERT_TRUE(material);
        EXPECT_FLOAT_EQ(material->shiny, cases[i].shiny) << i;
        EXPECT_FLOAT_EQ(material->opacity, cases[i].opacity) << i;
    }
    Material* material = scene->findMaterial("M0");
    EXPECT_FLOAT_EQ(material->colours.diffuse[0], 0.75f);
    EXPECT_FLOAT_EQ(material->colours.ambient[2], 0.7f);
    EXPECT_FLOAT_EQ(material->colours.specular[3], 1.0f);
    // baseColours holds the same converted values as colours once loading ends.
    EXPECT_EQ(material->baseColours.diffuse, material->colours.diffuse);
    EXPECT_FLOAT_EQ(material->emission, 0.2f);
    EXPECT_EQ(material->index, 0);
    EXPECT_FALSE(material->hasSubMaterials);
    // A plain material still reports one slot, itself, while hasSubMaterials stays false.
    EXPECT_EQ(material->subMaterialCount, 1u);
    EXPECT_EQ(material->image.fileName, "t.jpg");
    EXPECT_TRUE(material->enabled);
}

// A file whose header asks for true-colour materials (as the converter writes them) marks
// its materials and sub-materials so, and reads the two-sided flag from their shine field;
// without the bit the shine field is ignored as always. Colours are inverted either way.
TEST_F(SceneLoading, TrueMaterialsAreMarkedAndReadTheirTwoSidedFlag)
{
    // Each pass loads FullScene twice over in effect: once with no feature bits, and once with
    // only the true-materials bit.
    for (const bool trueMaterials : {false, true}) {
        SCOPED_TRACE(trueMaterials ? "true materials" : "plain file");
        SceneRecords records = fixtures::FullScene();
        records.header.features = trueMaterials ? scenefile::kTrueMaterials : 0;
        // Its index is the current material count, so the new material takes the next free
        // position.
        records.materials.push_back(fixtures::PlainMaterial(std::uint32_t(records.materials.size()), "TwoSided", ""));
        // A shine of 1.0 is the value read as the two-sided flag.
        records.materials.back().shine = 1.0f;
        records.materials.back().diffuse = {0.25f, 0.5f, 1.0f};
        for (auto& material : records.materials)
            for (auto& sub : material.subMaterials) sub.shine = 1.0f;
        auto scene = Load(records);
        ASSERT_TRUE(scene);
        Material* twoSided = scene->findMaterial("TwoSided");
        ASSERT_TRUE(twoSided);
        EXPECT_EQ(twoSided->trueColours, trueMaterials);
        EXPECT_EQ(twoSided->twoside, trueMaterials);
        // Inversion works as 1 - x: diffuse 0.25 becomes 0.75, and 1.0 becomes 0.0. This holds
        // with or without the bit.
        EXPECT_FLOAT_EQ(twoSided->colours.diffuse[0], 0.75f);
        EXPECT_FLOAT_EQ(twoSided->colours.diffuse[2], 0.0f);
        Material* multi = scene->findMaterial("Multi");
        ASSERT_TRUE(multi);
        EXPECT_EQ(multi->trueColours, trueMaterials);
        // Starts at 1 because slot 0 is the multi-material itself.
        for (std::uint32_t j = 1; j < multi->subMaterialCount; ++j) {
            const Material* sub = multi->slot(j);
            ASSERT_TRUE(sub) << j;
            EXPECT_EQ(sub->trueColours, trueMaterials) << sub->name;
            EXPECT_EQ(sub->twoside, trueMaterials) << sub->name;
        }
    }
}

// The mirror flags of the shine field (u 4, v 8) count only in a file with mirrored
// tiling and true materials: a file without the bit, whatever its shine holds, tiles by
// repeating as always.
TEST_F(SceneLoading, MirrorFlagsCountOnlyWithMirroredTiling)
{
    // In the cases below, a shine of 13 is 1 + 4 + 8: two-sided, mirror u and mirror v. A shine of
    // 8 is the v bit alone.
    const std::uint16_t trueMaterials = scenefile::kTrueMaterials, mirrored = scenefile::feature::kMirroredTiling;
    const struct {
        const char* what;
        std::uint16_t features;
        float shine;
        bool u, v, twoSided;
    } cases[] = {
        {"plain file", 0, 13, false, false, false},
        {"true materials without the bit", trueMaterials, 13, false, false, true},
        {"mirrored along u and v, two-sided", std::uint16_t(trueMaterials | mirrored), 13, true, true, true},
        {"mirrored along v", std::uint16_t(trueMaterials | mirrored), 8, false, true, false},
    };
    // Each case builds a fresh FullScene, so the feature bits of one case never carry into the
    // next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SceneRecords records = fixtures::FullScene();
        records.header.features = c.features;
        records.materials.push_back(fixtures::PlainMaterial(std::uint32_t(records.materials.size()), "Tiled", "t.jpg"));
        records.materials.back().shine = c.shine;
        auto scene = Load(records);
        ASSERT_TRUE(scene);
        const Material* tiled = scene->findMaterial("Tiled");
        ASSERT_TRUE(tiled);
        EXPECT_EQ(tiled->mirrorU, c.u);
        EXPECT_EQ(tiled->mirrorV, c.v);
        EXPECT_EQ(tiled->twoside, c.twoSided);
    }
}

// Multi has three slots and no emission. Slot 0 returns the material itself.
TEST_F(SceneLoading, MultiMaterialFillsItsSlots)
{
    auto scene = Load(fixtures::FullScene());
    ASSERT_TRUE(scene);
    Material* multi = scene->findMaterial("Multi");
    ASSERT_TRUE(multi);
    EXPECT_TRUE(multi->hasSubMaterials);
    EXPECT_EQ(multi->subMaterialCount, 3u);
    EXPECT_EQ(multi->emission, 0.0f);
    EXPECT_EQ(multi->slot(0), multi);
    // Sub-material 0's own record stands for the material itself; its bitmap is kept.
    EXPECT_EQ(multi->image.fileName, "sub0.jpg");
    // Sub-materials 1 and 2 are named after the parent with "_sub" and their slot number. Each
    // carries its slot as its index, opacity 0.5, and shiny 10 times the slot number.
    for (std::uint32_t j = 1; j < 3; ++j) {
        Material* sub = multi->slot(j);
        ASSERT_TRUE(sub) << j;
        EXPECT_EQ(sub->name, "Multi_sub" + std::to_string(j));
        EXPECT_EQ(sub->index, std::int32_t(j));
        EXPECT_EQ(sub->image.fileName, "sub" + std::to_string(j) + ".jpg");
        EXPECT_FLOAT_EQ(sub->opacity, 0.5f);
        EXPECT_NEAR(sub->shiny, 10.0f * float(j), 1e-4);
        EXPECT_FLOAT_EQ(sub->colours.ambient[0], 0.5f);
    }
    // A slot past the count returns null rather than failing.
    EXPECT_EQ(multi->slot(3), nullptr);
}

// Eye (0, 20, 100) and target (0, 20, 0) in engine axes.
TEST_F(SceneLoading, CamerasConvertAnglesAndShareOneControllerForFovAndNodeKeys)
{
    auto scene = Load(fixtures::FullScene());
    ASSERT_TRUE(scene);
    Camera* camera = scene->findCamera("Camera01");
    ASSERT_TRUE(camera);
    EXPECT_EQ(camera->type, kThingCamera);
    ExpectVector(camera->eye, 0, 20, 100, "eye");
    ExpectVector(camera->target, 0, 20, 0, "target");
    // The field of view is stored in degrees.
    EXPECT_NEAR(camera->fov, 45.0f, 1e-4);   // 0.7854 rad
    EXPECT_NEAR(camera->rotation.angle, 1.5f * kDegreesPerRadian, 1e-3);
    EXPECT_FLOAT_EQ(camera->distance, 10.0f);   // sqrt(|0| + |0| + |100|)
    // The start height is the eye's y, 20.
    EXPECT_FLOAT_EQ(camera->startHeight, 20.0f);

    ASSERT_TRUE(camera->hasFovKeys && camera->hasNodeKeys && camera->hasTargetKeys);
    // Field-of-view keys and node keys live on one controller, registered under the camera's name
    // plus "_FOV". No "_Pivot" controller is registered, and the target has its own "_Target"
    // controller.
    EXPECT_EQ(camera->nodeController, camera->fovController);
    EXPECT_EQ(scene->findController("Camera01_FOV"), camera->fovController);
    EXPECT_EQ(scene->findController("Camera01_Pivot"), nullptr);
    EXPECT_EQ(scene->findController("Camera01_Target"), camera->targetController);
    // Animated, Camera01_FOV, Camera01_Target and three light controllers, each once.
    EXPECT_EQ(scene->controllers.count(), 6u);

    AnimController* node = camera->nodeController;
    ASSERT_EQ(node->fovCount(), 4u);
    // A file value of 0.5 is scaled by 45 / 0.7854, the same ratio that made 0.7854 into 45, which
    // gives about 28.65.
    EXPECT_NEAR(node->fovKeys()[0], 0.5f * 45.0f / 0.7854f, 1e-4);
    // A node position key, converted to engine axes.
    ExpectVector(node->positionKeys()[1], 0, 20, 90, "node position key");
    // 6.5 radians is 372.4 degrees, stored as 12.4; key 0 copies key 1.
    ASSERT_EQ(node->rotationCount(), 2u);
    EXPECT_NEAR(node->rotationKeys()[1].angle, 6.5f * kDegreesPerRadian - 360.0f, 1e-3);
    EXPECT_NEAR(node->rotationKeys()[1].angle, 12.42f, 0.01f);
    EXPECT_NEAR(node->rotationKeys()[0].angle, node->rotationKeys()[1].angle, 1e-6);
    // Target position keys are converted to engine axes too.
    ExpectVector(camera->targetController->positionKeys()[2], 0, 20, -2, "target key");

    Camera* still = scene->findCamera("Camera02");
    ASSERT_TRUE(still);
    // A camera without keys sets none of the three flags.
    EXPECT_FALSE(still->hasFovKeys || still->hasNodeKeys || still->hasTargetKeys);
}

TEST_F(SceneLoading, CameraSectionIsFoundWhateverTheNamesSpell)
{
    // Neither the camera's name begins with "Camera" nor is an earlier "Camera" text the
    // section's start: the section still follows the materials.
    SceneRecords records;
    // "Camera" appears as an object name prefix, a material name and a texture file name before
    // the camera section begins.
    records.objects = {fixtures::Triangle("CameraRig")};
    records.materials = {fixtures::PlainMaterial(0, "Camera", "Camera.jpg")};
    records.cameras = {fixtures::StillCamera("Viewpoint")};
    records.lights = {fixtures::Omni("Omni01")};
    auto scene = Load(records);
    ASSERT_TRUE(scene);
    Camera* camera = scene->findCamera("Viewpoint");
    ASSERT_TRUE(camera);
    ExpectVector(camera->eye, 0, 20, 100, "eye");
    // The light section after the cameras is also read correctly.
    ASSERT_TRUE(scene->findOmniLight("Omni01"));
}

// A camera whose eye and target lie absurdly far apart (one lying value in the file)
// loads, and is reported once, naming the file and the camera.
TEST_F(SceneLoading, ACameraWithAbsurdDistancesIsReportedOnce)
{
    // Three cameras: one sound, one with a target y of about -2.1e9, and one with a NaN eye x.
    SceneRecords records;
    records.objects = {fixtures::Triangle("Box")};
    records.materials = {fixtures::PlainMaterial(0, "Mat", "none.jpg")};
    records.cameras = {fixtures::StillCamera("Near"), fixtures::StillCamera("Far"), fixtures::StillCamera("Lost")};
    records.cameras[1].target.y = -2147483649.0f;
    records.cameras[2].position.x = std::nanf("");
    records.lights = {fixtures::Omni("Omni01")};
    auto scene = Load(records);
    ASSERT_TRUE(scene);
    ASSERT_TRUE(scene->findCamera("Far"));
    // The load still succeeds. Exactly one message is shown for each bad camera and none for
    // "Near".
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].text.find("scene file scene.bin: camera 'Far' has its eye and target absurdly far apart"),
              std::string::npos)
        << messages[0].text;
    EXPECT_NE(messages[1].text.find("camera 'Lost'"), std::string::npos) << messages[1].text;
}

// FullScene's two lights plus seven extra omnis give eight omni lights and one target light.
TEST_F(SceneLoading, LightsTakeColoursAttenuationAndTheirGLLight)
{
    SceneRecords records = fixtures::FullScene();
    for (int i = 2; i < 9; ++i) records.lights.push_back(fixtures::Omni("Extra" + std::to_string(i)));
    auto scene = Load(records);
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->omniLights.count(), 8u);
    EXPECT_EQ(scene->targetLights.count(), 1u);
    // Light numbers follow the asserted values. Spot01 takes GL_LIGHT0, Omni01 takes GL_LIGHT0 +
    // 1, and Extra8 takes GL_LIGHT0 + 8.
    EXPECT_EQ(scene->findOmniLight("Extra8")->glLight, GL_LIGHT0 + 8);

    auto* spot = scene->targetLights.findAs<TargetLight>("Spot01");
    ASSERT_TRUE(spot);
    EXPECT_EQ(spot->glLight, GL_LIGHT0);
    // A target light's point is its target, while its position is the light itself.
    ExpectVector(spot->point, 1, 3, -2, "target light point (its target)");
    ExpectVector(spot->position, 10, 30, -20, "target light position");
    ASSERT_TRUE(spot->hasPositionKeys && spot->hasTargetKeys);
    ExpectVector(spot->positionController->positionKeys()[1], 11, 31, -21, "light key");
    EXPECT_EQ(spot->targetController->positionCount(), 1u);

    OmniLight* omni = scene->findOmniLight("Omni01");
    ASSERT_TRUE(omni);
    EXPECT_EQ(omni->glLight, GL_LIGHT0 + 1);
    EXPECT_TRUE(omni->enabled);
    ExpectVector(omni->point, 10, 30, -20, "omni point");
    EXPECT_EQ(omni->point.w, 1.0f);
    EXPECT_FLOAT_EQ(omni->colours.ambient[1], 0.4f);
    // Diffuse is the ambient value scaled by 1.15 (0.4 gives 0.46). Specular is scaled by 1.25
    // (0.8 gives 1.0).
    EXPECT_FLOAT_EQ(omni->colours.diffuse[1], 0.4f * 1.15f);
    EXPECT_FLOAT_EQ(omni->colours.specular[2], 0.8f * 1.25f);
    EXPECT_FLOAT_EQ(omni->colours.diffuse[3], 1.0f);
    EXPECT_FLOAT_EQ(omni->baseAttenuation, 0.5f);   // |1 - 1.5|
    // Omni01 carries three position keys. An extra omni, built with no keys, has none.
    EXPECT_EQ(omni->positionController->positionCount(), 3u);
    EXPECT_FALSE(omni->hasTargetKeys);
    EXPECT_FALSE(scene->findOmniLight("Extra2")->hasPositionKeys);
}

TEST_F(SceneLoading, GLHooksRunForEveryMaterialAndTexture)
{
    // Static so that the captureless lambdas can reach them. They are reset because statics
    // outlive a single run of the test.
    static int checks;
    static std::vector<std::string> textures;
    checks = 0;
    textures.clear();
    GLHooks().checkCapabilities = [](Material&) { ++checks; };
    GLHooks().loadTexture = [](TextureImage& image, const std::string& file) {
        textures.push_back(file);
        image.loaded = true;
    };
    auto scene = Load(fixtures::FullScene());
    // The default hooks are restored before the first ASSERT that could return early, so no later
    // test runs with these lambdas.
    GLHooks() = RecordGLHooks{};
    ASSERT_TRUE(scene);
    EXPECT_EQ(checks, 5);   // two materials and three sub-materials
    // Textures load in material order: wall.jpg, then Multi's sub0.jpg to sub2.jpg.
    EXPECT_EQ(textures, (std::vector<std::string>{"wall.jpg", "sub0.jpg", "sub1.jpg", "sub2.jpg"}));
    EXPECT_TRUE(scene->findMaterial("Multi")->slot(2)->image.loaded);
}

// Building a Scene straight from a missing file marks it failed but not rejected. It empties the
// old log and shows no message.
TEST_F(SceneLoading, MissingFileFailsSilentlyWithAnEmptyLog)
{
    folder.write("Loader.LOG", "old contents");
    Scene scene("absent.bin", "test");
    EXPECT_TRUE(scene.loader.failed);
    EXPECT_FALSE(scene.loader.rejected());
    EXPECT_EQ(folder.read("Loader.LOG"), "");
    // The factory returns null for the same missing file.
    EXPECT_FALSE(LoadSceneFile("absent.bin", "test"));
    EXPECT_TRUE(messages.empty());
}

// The cut point is measured by writing the same header, scene info, objects and first material,
// then adding 80 bytes. That ends inside Multi's sub-materials. The scene-info values must match
// the fixture's for the size to line up.
TEST_F(SceneLoading, TruncatedFileIsRejectedOnceAndTheLogSaysWhere)
{
    const scenefile::SceneRecords records = fixtures::FullScene();
    const std::vector<std::uint8_t> bytes = fixtures::Bytes(records);
    // Cut inside the multi-material's sub-materials.
    scenefile::ByteWriter before;
    scenefile::WriteHeaderStart(before);
    scenefile::WriteSceneInfo(before, 3, 30, 160);
    for (const auto& object : records.objects) scenefile::WriteObject(before, object);
    scenefile::WriteMaterial(before, records.materials[0]);
    // The prefix is taken from the real file, so the only damage is its length.
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(before.size() + 80));
    ASSERT_FALSE(LoadBytes(cut, "cut.bin"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "K3D Loading ERROR");
    EXPECT_NE(messages[0].text.find("cut.bin"), std::string::npos) << messages[0].text;
    EXPECT_NE(messages[0].text.find("material 1 \"Multi\""), std::string::npos) << messages[0].text;
    const std::vector<std::string> lines = LogLines();
    ASSERT_GE(lines.size(), 2u);
    // The last material begun is logged, then the rejection with its byte offset, and the scene is
    // never reported as loaded.
    EXPECT_EQ(lines[lines.size() - 2], "Processing Material Multi");
    EXPECT_EQ(lines.back().rfind("Scene file rejected at byte ", 0), 0u) << lines.back();
    for (const std::string& line : lines) EXPECT_EQ(line.find("Loaded Scene"), std::string::npos);
}

// Another program cuts the file short in place (a copy over it while a jump reloads the
// scenes) while the loader reads it, before its first read or between the header and an
// object's arrays: the loader uses what it finds, reports the file once and goes on.
TEST_F(SceneLoading, AFileCutShortWhileItLoadsIsReported)
{
    // The small file is cut before reading starts. The large one is cut only once its first
    // megabyte has been read.
    const std::vector<std::uint8_t> small = fixtures::Bytes(fixtures::FullScene());
    // One object of 50,000 vertices: its vertex normals end past the first megabyte, which
    // the loader reads before it reads on.
    SceneRecords bigScene;
    bigScene.objects.push_back(fixtures::Triangle("Big"));
    scenefile::ObjectRecord& big = bigScene.objects[0];
    big.vertices.resize(50000, {1, 2, 3});
    big.vertexNormals.resize(50000, {0, 0, 1});
    const std::vector<std::uint8_t> large = fixtures::Bytes(bigScene);
    constexpr std::size_t kMB = std::size_t(1) << 20;
    // Ensures the large file is longer than the size it is cut to, so the truncation really
    // shortens it.
    ASSERT_GT(large.size(), kMB + 4096);

    // The first object of the small file, "Animated": name 2 + 8, parent 2, flags 6,
    // transform 28, counts 6, then its 3 vertices.
    const std::size_t insideVertices = scenefile::kHeaderSize + 10 + 2 + 6 + 28 + 6 + 20;
    struct Cut {
        const std::vector<std::uint8_t>* bytes;
        std::size_t when;     // the read offset at which the file is cut
        std::size_t size;     // what is left of it
        const char* problem;
        int done = 0;
    };
    Cut cuts[] = {{&small, 0, 0, "the header needs 56 bytes, the file has 0"},
                  {&small, 0, 30, "the header needs 56 bytes, the file has 30"},
                  {&small, 0, insideVertices, "object 0 \"Animated\": vertices (3) run past the end of the file"},
                  {&large, kMB, kMB + 4096, "object 0 \"Big\": vertex normals (50000) run past the end of the file"}};
    // The hook is called on each read with the path and the read offset. It truncates the file
    // once, when the offset equals `when`.
    for (Cut& cut : cuts) {
        SCOPED_TRACE(cut.problem);
        messages.clear();
        folder.write("cut.bin", std::string(cut.bytes->begin(), cut.bytes->end()));
        showfiles::SetReadHook(
            [](const std::string& path, std::size_t offset, void* user) {
                auto* cutting = static_cast<Cut*>(user);
                // truncate returns 0 on success, so `done` counts successful cuts. It is expected
                // to reach exactly 1.
                if (offset == cutting->when) cutting->done += truncate(path.c_str(), off_t(cutting->size)) == 0;
            },
            &cut);
        auto loaded = LoadSceneFile("cut.bin", "test");
        // Cleared right after loading, because the hook holds the address of a loop variable.
        showfiles::SetReadHook(nullptr, nullptr);
        EXPECT_EQ(cut.done, 1);
        EXPECT_FALSE(loaded);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].caption, "K3D Loading ERROR");
        EXPECT_NE(messages[0].text.find("cut.bin"), std::string::npos) << messages[0].text;
        EXPECT_NE(messages[0].text.find(cut.problem), std::string::npos) << messages[0].text;
    }
}

TEST_F(SceneLoading, DamagedHeaderAndValuesAreRejected)
{
    // 40 bytes, shorter than the 56-byte header.
    std::vector<std::uint8_t> shortHeader(40, ' ');
    std::vector<std::uint8_t> badFace = fixtures::Bytes(fixtures::FullScene());
    std::vector<std::uint8_t> badKind = badFace;
    // First object "Animated": name 2 + 8, parent 2, flags 6, transform 28, counts 6,
    // vertices 36, then face 0's corner c.
    badFace[56 + 10 + 2 + 6 + 28 + 6 + 36 + 4] = 200;
    // Omni01 is last: kind, position 12, colour 12, intensity 4, key flag 1, key block 40.
    badKind[badKind.size() - 40 - 1 - 4 - 12 - 12 - 1] = 9;
    struct Case {
        const char* what;
        const std::vector<std::uint8_t>* bytes;
        const char* problem;
    };
    const Case cases[] = {{"short header", &shortHeader, "the header needs 56 bytes"},
                          {"face index", &badFace, "face 0 uses vertex 200 of 3"},
                          {"light kind", &badKind, "light 1 \"Omni01\": the kind is 9"}};
    // Each case loads separately with the messages cleared, so exactly one message is expected per
    // case.
    for (const Case& c : cases) {
        messages.clear();
        folder.write("x.bin", std::string(c.bytes->begin(), c.bytes->end()));
        auto loaded = LoadSceneFile("x.bin", "test");
        EXPECT_FALSE(loaded) << c.what;
        ASSERT_EQ(messages.size(), 1u) << c.what;
        EXPECT_NE(messages[0].text.find(c.problem), std::string::npos) << c.what << ": " << messages[0].text;
    }
}

// A flag is set when it is not 0: a flag byte above 1 loads as set, with one log line.
TEST_F(SceneLoading, FlagBytesAboveOneLoadAsSetWithOneLogLine)
{
    // A single omni light "L" with one position key.
    SceneRecords scene;
    scene.lights.push_back(fixtures::Omni("L"));
    scene.lights[0].hasPositionKeys = true;
    scene.lights[0].positionKeys = {{1, 2, 3}};
    std::vector<std::uint8_t> bytes = fixtures::Bytes(scene);
    // The header, then "L" (2 + 1), kind 1, position 12, colour 12 and intensity 4. The ASSERT
    // below checks that the offset really holds the flag.
    const std::size_t flagAt = scenefile::kHeaderSize + 3 + 1 + 12 + 12 + 4;   // name, kind, position, colour, intensity
    ASSERT_EQ(bytes.at(flagAt), 1);
    // 7 is a nonzero value other than 1.
    bytes[flagAt] = 7;
    auto loaded = LoadBytes(bytes);
    ASSERT_TRUE(loaded);
    // A flag value above 1 loads with no message shown.
    EXPECT_TRUE(messages.empty());
    const Light* light = loaded->omniLights.findAs<Light>("L");
    ASSERT_TRUE(light);
    ASSERT_TRUE(light->positionController);
    // The key (1, 2, 3) is converted to (1, 3, -2), which proves the keys after the flag were
    // read.
    ExpectVector(light->positionController->position(), 1, 3, -2, "the key");
    std::size_t noted = 0;
    // Exactly one log line must note the flag, giving both its value and its byte offset.
    for (const std::string& line : LogLines())
        if (line.find("taken as set") != std::string::npos) {
            ++noted;
            EXPECT_NE(line.find("the position key flag is 7"), std::string::npos) << line;
            EXPECT_NE(line.find("byte " + std::to_string(flagAt)), std::string::npos) << line;
        }
    EXPECT_EQ(noted, 1u);
}

TEST_F(SceneLoading, PrefixesOfAFileAreRejectedAndNothingLeaks)
{
    // Every prefix goes through the same reader in the format tests; here a spread of
    // them (each section, the header's edges, the last bytes) goes through the loader,
    // which files and logs each one.
    const std::vector<std::uint8_t> bytes = fixtures::Bytes(fixtures::FullScene());
    // Sizes around the 56-byte header, the empty and one-byte files, and the two sizes just short
    // of the whole file.
    std::vector<std::size_t> sizes = {0, 1, 55, 56, 57, bytes.size() - 2, bytes.size() - 1};
    // Every 23 bytes from 60, which lands in each section.
    for (std::size_t size = 60; size < bytes.size(); size += 23) sizes.push_back(size);
    for (std::size_t size : sizes) {
        std::vector<std::uint8_t> prefix(bytes.begin(), bytes.begin() + std::ptrdiff_t(size));
        ASSERT_FALSE(LoadBytes(prefix)) << size;
    }
    // Every rejected prefix shows exactly one message.
    EXPECT_EQ(messages.size(), sizes.size());
    // The whole file still loads, so the prefixes failed only because of their length.
    ASSERT_TRUE(LoadBytes(bytes));
}
