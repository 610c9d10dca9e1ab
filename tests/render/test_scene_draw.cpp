// A scene file loaded with the renderer's hooks: textures decoded from Data/ while the
// materials are read, the preparation steps, and the objects step of a frame.
#include "../engine/SceneFixtures.h"
#include "RenderFixtures.h"
#include "VEK_FileReports.h"
#include "VEK_JpegWriter.h"
#include "VEK_Scene.h"
#include "VEK_SceneDraw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
using namespace render;

void WriteSolidJpeg(const std::filesystem::path& path, unsigned char r, unsigned char g, unsigned char b)
{
    std::vector<unsigned char> rgb(8 * 8 * 3);
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = r;
        rgb[i + 1] = g;
        rgb[i + 2] = b;
    }
    std::filesystem::create_directories(path.parent_path());
    JpegWriteOptions options;
    options.quality = 100;
    ASSERT_TRUE(WriteJpegFile(path.string(), rgb.data(), 8, 8, options));
}

// A quad facing the viewer once loaded: the file is z-up, so it stands in the file's x-z
// plane, its normals along -y.
scenefile::ObjectRecord Panel(const std::string& name, float x0, float x1, std::uint16_t material)
{
    scenefile::ObjectRecord object;
    object.name = name;
    object.vertices = {{x0, 0, -0.5f}, {x1, 0, -0.5f}, {x1, 0, 0.5f}, {x0, 0, 0.5f}};
    object.faces = {{0, 1, 2, 1}, {0, 2, 3, 2}};
    object.textureVertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    object.textureFaces = {{0, 1, 2}, {0, 2, 3}};
    object.faceNormals = {{0, -1, 0}, {0, -1, 0}};
    object.vertexNormals = {{0, -1, 0}, {0, -1, 0}, {0, -1, 0}, {0, -1, 0}};
    object.material = material;
    return object;
}

class SceneDraw : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        chdir_ = std::make_unique<ScopedChdir>(dir.path());
        WriteSolidJpeg(dir / "Data/wall.jpg", 200, 120, 40);
        WriteSolidJpeg(dir / "Data/sub0.jpg", 128, 128, 255);
        WriteSolidJpeg(dir / "Data/sub1.jpg", 40, 200, 90);
    }
    void TearDown() override
    {
        chdir_.reset();
        RenderTest::TearDown();
    }

    std::unique_ptr<Scene> Load(bool withOmni01)
    {
        scenefile::SceneRecords records;
        records.objects.push_back(Panel("Plain", -0.9f, -0.1f, 0));
        records.objects.push_back(Panel("Multi", 0.1f, 0.9f, 1));
        records.materials.push_back(fixtures::PlainMaterial(0, "Plain", "wall.jpg"));
        records.materials.push_back(fixtures::MultiMaterial(1, "Multi", 3));
        records.cameras.push_back(fixtures::StillCamera("Camera01"));
        records.lights.push_back(fixtures::Omni(withOmni01 ? "Omni01" : "Omni02"));
        const std::vector<std::uint8_t> bytes = fixtures::Bytes(records);
        dir.write("scene.vek", std::string(bytes.begin(), bytes.end()));
        return LoadSceneFile("scene.vek", "scene");
    }

    TempDir dir;
    std::unique_ptr<ScopedChdir> chdir_;
};

TEST_F(SceneDraw, LoadedSceneIsPreparedAndDrawn)
{
    Messages messages;
    auto scene = Load(true);
    ASSERT_TRUE(scene);
    // The glow images are missing: one message each per light, white textures instead.
    CreateSceneGlowTextures(*scene);
    BindObjectMaterials(*scene);
    UploadSceneTextures(*scene);
    EXPECT_EQ(messages.all().size(), 2u + 1u) << "raw1.bin, raw2.bin and sub2.jpg are missing";
    const OmniLight* light = scene->findOmniLight("Omni01");
    ASSERT_TRUE(light);
    EXPECT_NE(light->glowTexture1, 0u);

    SceneObject* plain = scene->findObject("Plain");
    SceneObject* multi = scene->findObject("Multi");
    Material* plainMaterial = scene->findMaterial("Plain");
    ASSERT_TRUE(plain && multi && plainMaterial);
    EXPECT_EQ(plain->material, plainMaterial);
    EXPECT_FALSE(plain->multiMaterial);
    EXPECT_TRUE(multi->multiMaterial);
    ASSERT_TRUE(plainMaterial->image.loaded);
    EXPECT_NE(plainMaterial->textureName, 0u);

    scene->findMaterial("Multi")->bump = true;
    const RGBA lightAmbient{0.4f, 0.4f, 0.4f, 1}, lightDiffuse{0.5f, 0.5f, 0.5f, 1};
    UseLight(lightAmbient, lightDiffuse);
    DrawSceneObjects(*scene, Vector3(0, 0, 5));
    DumpFrame("loaded_scene");
    // The bump panel, drawn first (the newest object heads the list), switches lighting
    // off and back on; the plain panel is lit with the colours the file gave (stored as 1 - value).
    const RGBA lit = FromColour(plainMaterial->colours.ambient) * lightAmbient +
                     FromColour(plainMaterial->colours.diffuse) * lightDiffuse;
    EXPECT_FLOAT_EQ(plainMaterial->colours.ambient[0], 0.9f);
    EXPECT_TRUE(Near(ReadPixel(220, 300), Bytes(200, 120, 40) * lit, 4)) << "the plain panel shows its texture, lit";
    // The light is behind the bump panel: its first triangle is black; the second, of a
    // translucent sub-material, adds that black to the background.
    EXPECT_TRUE(Near(ReadPixel(700, 200), {0, 0, 0, 1})) << "the bump panel is drawn";
    EXPECT_NE(multi->vertices[0].colour[0], 1.0f) << "the light vectors were written";
}

// The engine's preparation, as a tool runs it after settling the scene: a camera made
// active before it stays active and the glows are sized for it (a light's glowMax is the
// camera's distance); a light whose glow was turned off reads no glow images (the glow
// files are missing here: only lights with glow say so and get textures).
TEST_F(SceneDraw, PreparationKeepsAChosenCameraAndSkipsGlowsThatAreOff)
{
    scenefile::SceneRecords records;
    records.objects.push_back(Panel("Plain", -0.9f, -0.1f, 0));
    records.materials.push_back(fixtures::PlainMaterial(0, "Plain", "wall.jpg"));
    records.cameras.push_back(fixtures::StillCamera("Camera01"));
    records.cameras.push_back(fixtures::StillCamera("Camera02"));
    records.lights.push_back(fixtures::Omni("Omni01"));
    records.lights.push_back(fixtures::Omni("Omni02"));
    const std::vector<std::uint8_t> bytes = fixtures::Bytes(records);
    dir.write("two.vek", std::string(bytes.begin(), bytes.end()));
    const struct {
        const char* what;
        const char* chosenCamera;   // null: none chosen before preparing
        bool glowOn[2];             // Omni01, Omni02
    } cases[] = {
        {"as loaded", nullptr, {true, true}},
        {"second camera chosen, one glow off", "Camera02", {false, true}},
        {"first camera chosen, both glows off", "Camera01", {false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto scene = LoadSceneFile("two.vek", "two");
        ASSERT_TRUE(scene);
        for (Camera* camera : scene->cameras.each<Camera>()) camera->distance = camera->name == "Camera01" ? 10.0f : 20.0f;
        Camera* expected = c.chosenCamera ? scene->findCamera(c.chosenCamera) : scene->cameras.atAs<Camera>(0);
        ASSERT_TRUE(expected);
        if (c.chosenCamera) scene->activeCamera = expected;
        OmniLight* lights[2] = {scene->findOmniLight("Omni01"), scene->findOmniLight("Omni02")};
        ASSERT_TRUE(lights[0] && lights[1]);
        for (int i = 0; i < 2; ++i) lights[i]->glowEnabled = c.glowOn[i];

        filereports::Forget();   // each case reports the missing glow files afresh
        Messages messages;
        scene->prepare();
        EXPECT_EQ(scene->activeCamera, expected);
        int glowMessages = 0;
        for (const auto& message : messages.all())
            glowMessages += message.text.find("raw1.bin") != std::string::npos ? 1 : 0;
        EXPECT_EQ(glowMessages > 0, c.glowOn[0] || c.glowOn[1]);
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(lights[i]->name);
            EXPECT_EQ(lights[i]->glowMax, expected->distance);
            EXPECT_EQ(lights[i]->glowTexture1 != 0, c.glowOn[i]);
        }
    }
}

TEST_F(SceneDraw, BumpObjectsKeepTheirColoursWithoutOmni01)
{
    auto scene = Load(false);
    ASSERT_TRUE(scene);
    BindObjectMaterials(*scene);
    UploadSceneTextures(*scene);
    scene->findMaterial("Multi")->bump = true;
    DrawSceneObjects(*scene, Vector3(0, 0, 5));
    const SceneObject* multi = scene->findObject("Multi");
    for (const MeshVertex& vertex : multi->vertices) EXPECT_EQ(vertex.colour[0], 1.0f);
}

}  // namespace

namespace {
// A sphere of radius 1 at the origin, 32 segments by 16 rings, faces outward.
scenefile::ObjectRecord Sphere()
{
    constexpr int kRings = 16, kSegments = 32;
    constexpr float kPi = 3.14159265f;
    scenefile::ObjectRecord sphere;
    sphere.name = "Ball";
    for (int ring = 0; ring <= kRings; ++ring)
        for (int segment = 0; segment <= kSegments; ++segment) {
            const float theta = kPi * float(ring) / kRings, phi = 2 * kPi * float(segment) / kSegments;
            const scenefile::Vec3 p{std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
            sphere.vertices.push_back(p);
            sphere.vertexNormals.push_back(p);
        }
    auto at = [](int ring, int segment) { return std::uint16_t(ring * (kSegments + 1) + segment); };
    for (int ring = 0; ring < kRings; ++ring)
        for (int segment = 0; segment < kSegments; ++segment) {
            const std::uint16_t a = at(ring, segment), b = at(ring + 1, segment), c = at(ring + 1, segment + 1),
                                d = at(ring, segment + 1);
            sphere.faces.push_back({a, b, c, 0});
            sphere.faces.push_back({a, c, d, 0});
        }
    sphere.textureVertices = {{0, 0, 0}};
    sphere.textureFaces.assign(sphere.faces.size(), {0, 0, 0});
    for (const scenefile::Face& face : sphere.faces) sphere.faceNormals.push_back(sphere.vertices[face.a]);
    return sphere;
}

struct Extent {
    int width = 0, height = 0;
};

// The size of what differs from the background in the rows from y0 to y1 (exclusive).
Extent DrawnExtent(int y0, int y1, const Pixel& background)
{
    std::vector<unsigned char> rgb(std::size_t(kWidth) * std::size_t(y1 - y0) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, y0, kWidth, y1 - y0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    int left = kWidth, right = -1, bottom = y1, top = -1;
    for (int y = 0; y < y1 - y0; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const unsigned char* p = &rgb[(std::size_t(y) * kWidth + std::size_t(x)) * 3];
            if (std::abs(p[0] - background.r) + std::abs(p[1] - background.g) + std::abs(p[2] - background.b) < 12)
                continue;
            left = std::min(left, x), right = std::max(right, x), bottom = std::min(bottom, y), top = std::max(top, y);
        }
    return right < 0 ? Extent{} : Extent{right - left + 1, top - bottom + 1};
}
}  // namespace

// A ball of radius 1 seen from 10 units away through a 45 degree field of view, drawn into
// the 800 x 400 band. With the true view the field of view spans the band's width and the
// projection takes its aspect (2): the ball is round, 2 * 400 * tan(asin(0.1)) / tan(22.5°)
// pixels across. A plain file keeps the fixed aspect 1.33333 with the field of view taken
// as vertical, so the same ball is 1.5 times wider than high; the script's fixedaspect
// gives that back for a file with the true view. Rendered with the picture's aspect (as a
// preview is), every file is round, whatever aspect the view rectangle was given: the
// plain model's field of view still spans the band's height.
TEST_F(SceneDraw, ABallIsRoundWithTheTrueViewOrThePicturesAspect)
{
    constexpr double kPi = 3.14159265358979;
    const double silhouette = std::tan(std::asin(0.1));
    const double roundWidth = 2 * 400 * silhouette / std::tan(kPi / 8);
    struct Case {
        const char* what;
        std::uint16_t features;
        bool fixedAspect;
        float viewAspect;        // given with the view rectangle
        double pictureAspect;    // given to the render cycle; 0: none
        double width, height;
    };
    const double plainHeight = 2 * 200 * silhouette / std::tan(kPi / 8);
    const std::uint16_t trueView = scenefile::feature::kTrueView;
    for (const Case& c : {Case{"true view", trueView, false, 2.0f, 0.0, roundWidth, roundWidth},
                          Case{"plain file", 0, false, 2.0f, 0.0, plainHeight * 1.5, plainHeight},
                          Case{"true view, fixed aspect", trueView, true, 2.0f, 0.0, plainHeight * 1.5, plainHeight},
                          Case{"true view, picture's aspect", trueView, false, 1.0f, 2.0, roundWidth, roundWidth},
                          Case{"plain file, picture's aspect", 0, false, 1.0f, 2.0, plainHeight, plainHeight},
                          Case{"true view, fixed aspect, picture's aspect", trueView, true, 1.0f, 2.0, plainHeight,
                               plainHeight}}) {
        SCOPED_TRACE(c.what);
        scenefile::SceneRecords records;
        records.header.features = c.features;
        records.objects.push_back(Sphere());
        records.materials.push_back(fixtures::PlainMaterial(0, "Ball", ""));
        scenefile::CameraRecord camera = fixtures::StillCamera("Camera01");
        camera.position = {0, -10, 0};
        camera.target = {0, 0, 0};
        camera.fieldOfView = float(kPi / 4);
        records.cameras.push_back(camera);
        const std::vector<std::uint8_t> bytes = fixtures::Bytes(records);
        dir.write("ball.vek", std::string(bytes.begin(), bytes.end()));
        auto scene = LoadSceneFile("ball.vek", "ball");
        ASSERT_TRUE(scene);
        scene->fixedAspect = c.fixedAspect;
        scene->showFps = false;
        scene->prepareRecords();
        Clear(background);
        scene->defineViewRect(0, 100, 800, 400, c.viewAspect);
        scene->render(c.pictureAspect);
        DumpFrame(std::string("ball_") + (c.features ? "true_view" : "plain") + (c.fixedAspect ? "_fixed" : "") +
                  (c.pictureAspect > 0 ? "_picture" : ""));
        const Extent drawn = DrawnExtent(100, 500, ReadPixel(5, 105));
        EXPECT_NEAR(drawn.width, c.width, 3.0);
        EXPECT_NEAR(drawn.height, c.height, 3.0);
    }
}
