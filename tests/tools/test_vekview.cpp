// vekview renders a scene file into a PNG: the sample show's scene with its textured
// objects where the camera projects them, every real model that converts, and the exit
// status of bad command lines and damaged files.
#include "PngPicture.h"
#include "TempDir.h"
#include "VEK_Scene.h"
#include "VEK_SceneFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

const std::string kBin = VEK_TEST_BIN_DIR;

std::string Quote(const std::string& text) { return "'" + text + "'"; }

struct ToolRun {
    int status = -1;
    std::string errors;   // standard error
};

// Runs a program of the build with arguments (already quoted), standard error captured.
ToolRun RunTool(const std::string& tool, const std::string& arguments, const fs::path& work)
{
    const fs::path errors = work / "stderr.txt";
    const std::string command = "SDL_VIDEODRIVER=offscreen " + Quote(kBin + "/" + tool) + " " + arguments + " >/dev/null 2>" +
                                Quote(errors.string());
    const int raw = std::system(command.c_str());
    ToolRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream in(errors);
    std::stringstream text;
    text << in.rdbuf();
    run.errors = text.str();
    return run;
}

int Occurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;   // top row first

    bool Background(int x, int y) const
    {
        const unsigned char* p = &rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
        return p[0] == 0 && p[1] == 0 && p[2] == 0;
    }
    double Coverage() const
    {
        int covered = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) covered += Background(x, y) ? 0 : 1;
        return double(covered) / double(width * height);
    }
    // Mean red, green and blue over the (2r+1)^2 square around x, y (top-down rows).
    std::vector<double> Mean(int x, int y, int r) const
    {
        std::vector<double> sum(3, 0.0);
        int n = 0;
        for (int j = y - r; j <= y + r; ++j)
            for (int i = x - r; i <= x + r; ++i) {
                if (i < 0 || j < 0 || i >= width || j >= height) continue;
                for (int c = 0; c < 3; ++c) sum[std::size_t(c)] += rgb[(std::size_t(j) * std::size_t(width) + std::size_t(i)) * 3 + std::size_t(c)];
                ++n;
            }
        for (double& v : sum) v /= n > 0 ? n : 1;
        return sum;
    }
};

bool ReadPicture(const fs::path& path, Picture& picture)
{
    return ReadPngRgb(path, picture.width, picture.height, picture.rgb);
}

// Where gluLookAt and gluPerspective put a point, in picture pixels (top-down rows). The
// camera's field of view spans the picture's height, or its width in a scene with the true
// view.
bool Project(const Camera& camera, bool trueView, const Vector3& point, int width, int height, int& x, int& y)
{
    const Vector3 forward = normalize(subtract(camera.target, camera.eye));
    const Vector3 side = normalize(cross(forward, Vector3(0, 1, 0)));
    const Vector3 up = cross(side, forward);
    const Vector3 d = subtract(point, camera.eye);
    const float depth = dot(d, forward);
    if (depth <= 0) return false;
    const float focal = 1.0f / std::tan(camera.fov * 3.14159265f / 360.0f);
    const float aspect = float(width) / float(height);
    const float focalX = trueView ? focal : focal / aspect, focalY = trueView ? focal * aspect : focal;
    const float ndcX = focalX * dot(d, side) / depth, ndcY = focalY * dot(d, up) / depth;
    x = int((ndcX + 1) * 0.5f * float(width));
    y = height - 1 - int((ndcY + 1) * 0.5f * float(height));
    return x >= 0 && y >= 0 && x < width && y < height;
}

Vector3 Centre(const SceneObject& object)
{
    Vector3 sum;
    for (const MeshVertex& vertex : object.vertices) sum = add(sum, vertex.position);
    return scale(sum, 1.0f / float(object.vertices.empty() ? 1 : object.vertices.size()));
}

// The sample show made by the content generator, its scene converted as play.sh does. The
// generator writes the whole show, music and all, which costs more than the tests here:
// it is made once for them, and each test works on a copy of its own.
class SampleScene : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        made_ = std::make_unique<TempDir>();
        const fs::path show = made_->path() / "show";
        generated_ = std::system((Quote(kBin + "/vekcontent") + " " + Quote(show.string()) + " >/dev/null").c_str());
        const std::string convert = "cd " + Quote(show.string()) + " && " + Quote(kBin + "/ase2vek") +
                                    " escena/sample.ase escena/sample.vek >/dev/null";
        converted_ = generated_ == 0 ? std::system(convert.c_str()) : -1;
    }
    static void TearDownTestSuite() { made_.reset(); }

    void SetUp() override
    {
        ASSERT_EQ(generated_, 0) << "vekcontent";
        ASSERT_EQ(converted_, 0) << "ase2vek";
        show = dir / "show";
        fs::copy(made_->path() / "show", show, fs::copy_options::recursive);
        scene = (show / "escena/sample.vek").string();
    }

    ToolRun View(const std::string& arguments) { return RunTool("vekview", Quote(scene) + " " + arguments, dir.path()); }

    TempDir dir;
    fs::path show;
    std::string scene;

private:
    static inline std::unique_ptr<TempDir> made_;
    static inline int generated_ = -1, converted_ = -1;
};

TEST_F(SampleScene, TexturedObjectsAppearWhereTheCameraProjectsThem)
{
    const fs::path textured = dir / "textured.png", bare = dir / "bare.png";
    ASSERT_EQ(View("--out " + Quote(textured.string())).status, 0);
    Picture withTextures;
    ASSERT_TRUE(ReadPicture(textured, withTextures));
    ASSERT_EQ(withTextures.width, 800);
    ASSERT_EQ(withTextures.height, 600);
    EXPECT_GT(withTextures.Coverage(), 0.3) << "the floor, crate and flag fill much of the picture";

    // The same picture without the crate's and flag's textures: one message each, and the
    // pixels at those objects' projected centres change; nothing else is textured there.
    for (const char* file : {"escena1_crate.jpg", "escena1_flag.jpg"}) fs::rename(show / "Data" / file, dir / file);
    const ToolRun run = View("--out " + Quote(bare.string()));
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(Occurrences(run.errors, "Cannont Find texture bitmap file Data/escena1_crate.jpg"), 1) << run.errors;
    EXPECT_EQ(Occurrences(run.errors, "Cannont Find texture bitmap file Data/escena1_flag.jpg"), 1) << run.errors;
    Picture withoutTextures;
    ASSERT_TRUE(ReadPicture(bare, withoutTextures));

    const ScopedChdir work(dir.path());   // the loader writes its log in the working folder
    std::unique_ptr<Scene> loaded = LoadSceneFile(scene, "sample");
    ASSERT_TRUE(loaded);
    ASSERT_FALSE(loaded->cameras.empty());
    const Camera& camera = *loaded->cameras.atAs<Camera>(0);
    for (const char* name : {"Crate", "Flag"}) {
        SCOPED_TRACE(name);
        const SceneObject* object = loaded->findObject(name);
        ASSERT_TRUE(object);
        int x = 0, y = 0;
        ASSERT_TRUE(Project(camera, loaded->trueView(), Centre(*object), 800, 600, x, y));
        EXPECT_FALSE(withTextures.Background(x, y)) << "at " << x << ", " << y;
        // Over the rectangle the object's vertices project to (a highlight may wash out
        // its very centre), the texture changes the picture.
        int left = 800, right = 0, top = 600, bottom = 0;
        for (const MeshVertex& vertex : object->vertices) {
            int vx = 0, vy = 0;
            if (!Project(camera, loaded->trueView(), vertex.position, 800, 600, vx, vy)) continue;
            left = std::min(left, vx), right = std::max(right, vx), top = std::min(top, vy), bottom = std::max(bottom, vy);
        }
        ASSERT_TRUE(left <= x && x <= right && top <= y && y <= bottom);
        const int r = std::min(right - left, bottom - top) / 2;
        const std::vector<double> a = withTextures.Mean((left + right) / 2, (top + bottom) / 2, r);
        const std::vector<double> b = withoutTextures.Mean((left + right) / 2, (top + bottom) / 2, r);
        const double change = std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
        EXPECT_GT(change, 10.0) << "the texture shows around " << x << ", " << y;
    }
}

// The crate moves along its position keys: stepped to another frame, the picture around
// where it stood changes; the same frame asked twice gives the same picture.
TEST_F(SampleScene, FrameStepsTheAnimation)
{
    const fs::path first = dir / "first.png", again = dir / "again.png", later = dir / "later.png";
    ASSERT_EQ(View("--size 320x240 --out " + Quote(first.string())).status, 0);
    ASSERT_EQ(View("--size 320x240 --frame 0 --out " + Quote(again.string())).status, 0);
    ASSERT_EQ(View("--size 320x240 --frame 150 --out " + Quote(later.string())).status, 0);
    Picture a, b, c;
    ASSERT_TRUE(ReadPicture(first, a) && ReadPicture(again, b) && ReadPicture(later, c));
    EXPECT_EQ(a.rgb, b.rgb);
    std::size_t changed = 0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i) changed += a.rgb[i] != c.rgb[i] ? 1 : 0;
    EXPECT_GT(changed, a.rgb.size() / 100) << "frame 150 looks like frame 0";
}

TEST_F(SampleScene, BadCommandLinesExitWithTwo)
{
    const std::vector<std::string> cases = {
        "--size 0x600", "--size 800", "--size 80x60x2", "--frame -1", "--frame ten", "--camera", "--out", "--bogus",
        Quote(scene),   // a second scene file
    };
    for (const std::string& arguments : cases) {
        const ToolRun run = View(arguments);
        EXPECT_EQ(run.status, 2) << arguments;
        EXPECT_NE(run.errors.find("usage: vekview"), std::string::npos) << arguments;
    }
    EXPECT_EQ(RunTool("vekview", "", dir.path()).status, 2) << "no scene file";
    EXPECT_EQ(RunTool("vekview", "--help", dir.path()).status, 0);
}

TEST_F(SampleScene, ScenesThatDoNotLoadExitWithOneAndSayWhy)
{
    std::ifstream in(scene, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 200u);
    dir.write("escena/truncated.vek", bytes.substr(0, bytes.size() / 3));
    std::string garbled = bytes;
    for (std::size_t i = 8; i < garbled.size(); i += 7) garbled[i] = char(0xff);
    dir.write("escena/garbled.vek", garbled);
    const struct {
        std::string file, arguments, reason;
    } cases[] = {
        {(dir / "escena/truncated.vek").string(), "", "cannot load"},
        {(dir / "escena/garbled.vek").string(), "", "cannot load"},
        {(dir / "escena/missing.vek").string(), "", "no such file"},
        {scene, "--camera NoSuchCamera", "NoSuchCamera"},
    };
    for (const auto& c : cases) {
        const ToolRun run = RunTool("vekview", Quote(c.file) + " " + c.arguments + " --out " + Quote((dir / "x.png").string()), dir.path());
        EXPECT_EQ(run.status, 1) << c.file << " " << c.arguments;
        EXPECT_NE(run.errors.find(c.reason), std::string::npos) << run.errors;
    }
}

// --frame steps rotation keys too, as drawn frames do: a panel of a plain scene file that
// turns about the vertical by 0.1 radians a frame is narrower at frame 10 (turned 57
// degrees) than at frame 0.
TEST(VekviewFrames, FrameStepsRotationKeys)
{
    TempDir dir;
    scenefile::SceneRecords records;
    records.header.lastFrame = 20;
    scenefile::ObjectRecord panel;
    panel.name = "Panel";
    panel.vertices = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
    panel.faces = {{0, 1, 2, 0}, {0, 2, 3, 0}};
    panel.textureVertices = {{0, 0, 0}};
    panel.textureFaces = {{0, 0, 0}, {0, 0, 0}};
    panel.faceNormals = {{0, -1, 0}, {0, -1, 0}};
    panel.vertexNormals.assign(4, {0, -1, 0});
    panel.hasRotationKeys = true;
    panel.rotationKeys.assign(21, {0, 0, 1, 0.1f});
    records.objects.push_back(panel);
    scenefile::MaterialRecord material;
    material.name = "Plain";
    material.ambient = material.diffuse = {0.2f, 0.2f, 0.2f};
    records.materials.push_back(material);
    scenefile::CameraRecord camera;
    camera.name = "Front";
    camera.position = {0, -10, 0};
    camera.fieldOfView = 0.7854f;
    records.cameras.push_back(camera);
    const std::vector<std::uint8_t> bytes = scenefile::WriteScene(records);
    dir.write("panel.vek", std::string(bytes.begin(), bytes.end()));
    double coverage[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        const fs::path png = dir / ("frame" + std::to_string(i) + ".png");
        const ToolRun run = RunTool("vekview", Quote((dir / "panel.vek").string()) + " --size 320x240 --frame " +
                                                   (i == 0 ? "0" : "10") + " --out " + Quote(png.string()),
                                    dir.path());
        ASSERT_EQ(run.status, 0) << run.errors;
        Picture picture;
        ASSERT_TRUE(ReadPicture(png, picture));
        coverage[i] = picture.Coverage();
    }
    ASSERT_GT(coverage[0], 0.01);
    EXPECT_NEAR(coverage[1] / coverage[0], std::cos(1.0), 0.1) << "the panel turned by 57 degrees";
}

// Without --camera vekview looks through the file's first camera (the loader keeps the
// cameras last first, so the engine's own choice would be the last). A panel faces the
// camera "First"; "Second" stands beside it looking away, so through it the picture is
// empty.
TEST(VekviewCameras, TheFilesFirstCameraIsTheDefault)
{
    TempDir dir;
    scenefile::SceneRecords records;
    scenefile::ObjectRecord panel;
    panel.name = "Panel";
    panel.vertices = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
    panel.faces = {{0, 1, 2, 0}, {0, 2, 3, 0}};
    panel.textureVertices = {{0, 0, 0}};
    panel.textureFaces = {{0, 0, 0}, {0, 0, 0}};
    panel.faceNormals = {{0, -1, 0}, {0, -1, 0}};
    panel.vertexNormals.assign(4, {0, -1, 0});
    records.objects.push_back(panel);
    scenefile::MaterialRecord material;
    material.name = "Plain";
    material.ambient = material.diffuse = {0.2f, 0.2f, 0.2f};
    records.materials.push_back(material);
    scenefile::CameraRecord first;
    first.name = "First";
    first.position = {0, -10, 0};
    first.fieldOfView = 0.7854f;
    scenefile::CameraRecord second = first;
    second.name = "Second";
    second.target = {0, -20, 0};
    records.cameras = {first, second};
    const std::vector<std::uint8_t> bytes = scenefile::WriteScene(records);
    dir.write("two.vek", std::string(bytes.begin(), bytes.end()));
    struct Case {
        const char* option;
        bool panelSeen;
    };
    for (const Case& c : {Case{"", true}, Case{"--camera First", true}, Case{"--camera Second", false}}) {
        SCOPED_TRACE(c.option);
        const fs::path png = dir / "view.png";
        const ToolRun run = RunTool("vekview", Quote((dir / "two.vek").string()) + " --size 320x240 " + c.option +
                                                   " --out " + Quote(png.string()),
                                    dir.path());
        ASSERT_EQ(run.status, 0) << run.errors;
        Picture picture;
        ASSERT_TRUE(ReadPicture(png, picture));
        EXPECT_EQ(!picture.Background(160, 120), c.panelSeen);
        // The 2 x 2 panel 10 away, the field of view vertical (a plain file): its share of
        // the picture's height, squared, over the picture's aspect.
        const double share = 2.0 / (2 * 10 * std::tan(first.fieldOfView / 2));
        EXPECT_NEAR(picture.Coverage(), c.panelSeen ? share * share / (320.0 / 240.0) : 0.0, 0.005);
    }
}

// Every real model that converts can be looked at: no crash, and the preview camera and
// default light (or the file's own) show the model, not a speck. The preview camera frames
// the whole animation, so one frame of a figure that walks across a room (motion capture)
// covers less than a still model framed alone: a part of the picture, not most of it.
TEST(VekviewCorpus, EveryConvertedModelIsRendered)
{
    const fs::path corpus = VEK_ASE_CORPUS;
    if (!fs::is_directory(corpus)) GTEST_SKIP() << "no ASE corpus at " << corpus;
    TempDir dir;
    int rendered = 0;
    for (const auto& entry : fs::directory_iterator(corpus)) {
        std::string extension = entry.path().extension().string();
        for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (extension != ".ase") continue;
        const std::string stem = entry.path().stem().string();
        const fs::path vek = dir / (stem + ".vek"), png = dir / (stem + ".png");
        if (RunTool("ase2vek", Quote(entry.path().string()) + " " + Quote(vek.string()), dir.path()).status != 0) continue;
        SCOPED_TRACE(stem);
        const ToolRun run = RunTool("vekview", Quote(vek.string()) + " --size 320x240 --out " + Quote(png.string()), dir.path());
        ASSERT_EQ(run.status, 0) << run.errors;
        Picture picture;
        ASSERT_TRUE(ReadPicture(png, picture));
        EXPECT_GT(picture.Coverage(), 0.01);
        ++rendered;
    }
    EXPECT_GT(rendered, 0) << "no file of " << corpus << " converted";
}

// Max's ThreeCubesGreen: three cubes with diffuse colours orange, olive and yellow-green,
// specular level 0, and a black ambient light. Under the white preview light the lighting
// equation gives each lit pixel diffuse * k for one factor k (no ambient term, no
// highlight), so every covered pixel has the chromaticity of one cube's diffuse colour,
// each cube shows, and its sides in view differ in brightness with their angle to the
// light (each side is flat: the file's smoothing groups keep its edges hard).
TEST(VekviewCorpus, ThreeCubesShowTheirDiffuseColoursShaded)
{
    const fs::path file = fs::path(VEK_ASE_CORPUS) / "models__ASE__ThreeCubesGreen.ASE";
    if (!fs::exists(file)) GTEST_SKIP() << "no " << file;
    TempDir dir;
    const fs::path vek = dir / "cubes.vek", png = dir / "cubes.png";
    ASSERT_EQ(RunTool("ase2vek", Quote(file.string()) + " " + Quote(vek.string()), dir.path()).status, 0);
    const ToolRun run = RunTool("vekview", Quote(vek.string()) + " --size 320x240 --out " + Quote(png.string()), dir.path());
    ASSERT_EQ(run.status, 0) << run.errors;
    Picture picture;
    ASSERT_TRUE(ReadPicture(png, picture));

    const double diffuse[3][3] = {{0.6510, 0.2902, 0.0}, {0.4431, 0.4588, 0.0}, {0.4000, 0.6314, 0.0}};
    int matched[3] = {0, 0, 0}, unmatched = 0;
    double darkest[3] = {1e9, 1e9, 1e9}, brightest[3] = {0, 0, 0};
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const unsigned char* p = &picture.rgb[(std::size_t(y) * std::size_t(picture.width) + std::size_t(x)) * 3];
            const double sum = double(p[0]) + p[1] + p[2];
            if (sum < 90) continue;   // too dark for its chromaticity to be measured
            int best = -1;
            for (int cube = 0; cube < 3; ++cube) {
                const double* d = diffuse[cube];
                const double dSum = d[0] + d[1] + d[2];
                double error = 0;
                for (int c = 0; c < 3; ++c) error = std::max(error, std::abs(p[c] / sum - d[c] / dSum));
                if (error < 0.03) best = cube;
            }
            if (best < 0) {
                ++unmatched;
                continue;
            }
            ++matched[best];
            darkest[best] = std::min(darkest[best], sum);
            brightest[best] = std::max(brightest[best], sum);
        }
    const int total = matched[0] + matched[1] + matched[2];
    EXPECT_LT(unmatched, total / 50 + 1) << "pixels of no cube's colour (highlights, inverted colours)";
    for (int cube = 0; cube < 3; ++cube) {
        SCOPED_TRACE("cube " + std::to_string(cube));
        EXPECT_GT(matched[cube], 200);
        EXPECT_GT(brightest[cube], 1.1 * darkest[cube]) << "one brightness over every side";
    }
}

// An ASE sphere as 3ds Max exports one: radius 40 about the origin, vertex normals
// pointing out, one blue Standard material with Max's default specular level 0.
std::string AseSphere()
{
    constexpr int kRings = 12, kSegments = 24;
    constexpr double kPi = 3.14159265358979;
    std::ostringstream vertices, faces, normals;
    std::vector<std::array<double, 3>> directions;
    for (int ring = 0; ring <= kRings; ++ring)
        for (int segment = 0; segment < kSegments; ++segment) {
            const double polar = kPi * ring / kRings, azimuth = 2 * kPi * segment / kSegments;
            directions.push_back({std::sin(polar) * std::cos(azimuth), std::sin(polar) * std::sin(azimuth), std::cos(polar)});
        }
    for (std::size_t i = 0; i < directions.size(); ++i)
        vertices << "*MESH_VERTEX " << i << " " << 40 * directions[i][0] << " " << 40 * directions[i][1] << " "
                 << 40 * directions[i][2] << "\n";
    int face = 0;
    const auto add = [&](int a, int b, int c) {
        faces << "*MESH_FACE " << face << ": A: " << a << " B: " << b << " C: " << c
              << " AB: 1 BC: 1 CA: 1 *MESH_SMOOTHING 1 *MESH_MTLID 0\n";
        normals << "*MESH_FACENORMAL " << face << " 0 0 0\n";
        for (const int v : {a, b, c})
            normals << "*MESH_VERTEXNORMAL " << v << " " << directions[std::size_t(v)][0] << " "
                    << directions[std::size_t(v)][1] << " " << directions[std::size_t(v)][2] << "\n";
        ++face;
    };
    for (int ring = 0; ring < kRings; ++ring)
        for (int segment = 0; segment < kSegments; ++segment) {
            const int a = ring * kSegments + segment, b = ring * kSegments + (segment + 1) % kSegments;
            const int c = a + kSegments, d = b + kSegments;
            add(a, c, d);   // counter-clockwise seen from outside
            add(a, d, b);
        }
    std::ostringstream ase;
    ase << "*3DSMAX_ASCIIEXPORT 200\n*SCENE {\n*SCENE_FIRSTFRAME 0\n*SCENE_LASTFRAME 0\n*SCENE_FRAMESPEED 30\n"
           "*SCENE_TICKSPERFRAME 160\n*SCENE_AMBIENT_STATIC 0.0 0.0 0.0\n}\n"
           "*MATERIAL_LIST {\n*MATERIAL_COUNT 1\n*MATERIAL 0 {\n*MATERIAL_NAME \"Blue\"\n*MATERIAL_CLASS \"Standard\"\n"
           "*MATERIAL_AMBIENT 0.1 0.2 0.4\n*MATERIAL_DIFFUSE 0.2 0.4 0.8\n*MATERIAL_SPECULAR 0.9 0.9 0.9\n"
           "*MATERIAL_SHINE 0.1\n*MATERIAL_SHINESTRENGTH 0.0\n*MATERIAL_TRANSPARENCY 0.0\n}\n}\n"
           "*GEOMOBJECT {\n*NODE_NAME \"Sphere01\"\n*NODE_TM {\n*NODE_NAME \"Sphere01\"\n*TM_ROW0 1 0 0\n*TM_ROW1 0 1 0\n"
           "*TM_ROW2 0 0 1\n*TM_ROW3 0 0 0\n*TM_POS 0 0 0\n}\n*MESH {\n*TIMEVALUE 0\n*MESH_NUMVERTEX "
        << directions.size() << "\n*MESH_NUMFACES " << face << "\n*MESH_VERTEX_LIST {\n"
        << vertices.str() << "}\n*MESH_FACE_LIST {\n" << faces.str() << "}\n*MESH_NUMTVERTEX 0\n*MESH_NORMALS {\n"
        << normals.str() << "}\n}\n*MATERIAL_REF 0\n}\n";
    return ase.str();
}

// A Max sphere in a wide picture: round (as wide as high, whatever the picture's shape),
// every lit pixel of its diffuse blue's chromaticity (no white highlight with specular level
// 0), and shaded: bright towards the light, dark away from it.
TEST(VekviewShading, ASphereIsRoundAndShadedInItsColour)
{
    TempDir dir;
    dir.write("sphere.ase", AseSphere());
    const fs::path vek = dir / "sphere.vek", png = dir / "sphere.png";
    const ToolRun convert = RunTool("ase2vek", Quote((dir / "sphere.ase").string()) + " " + Quote(vek.string()), dir.path());
    ASSERT_EQ(convert.status, 0) << convert.errors;
    const ToolRun run = RunTool("vekview", Quote(vek.string()) + " --size 480x240 --out " + Quote(png.string()), dir.path());
    ASSERT_EQ(run.status, 0) << run.errors;
    Picture picture;
    ASSERT_TRUE(ReadPicture(png, picture));

    const double expected[3] = {0.2 / 1.4, 0.4 / 1.4, 0.8 / 1.4};   // the diffuse colour's chromaticity
    int left = picture.width, right = -1, top = picture.height, bottom = -1, lit = 0, offColour = 0;
    double darkest = 1e9, brightest = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            if (picture.Background(x, y)) continue;
            left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
            const unsigned char* p = &picture.rgb[(std::size_t(y) * std::size_t(picture.width) + std::size_t(x)) * 3];
            const double sum = double(p[0]) + p[1] + p[2];
            if (sum < 60) continue;   // too dark for its chromaticity to be measured
            ++lit;
            darkest = std::min(darkest, sum), brightest = std::max(brightest, sum);
            for (int c = 0; c < 3; ++c)
                if (std::abs(p[c] / sum - expected[c]) > 0.04) {
                    ++offColour;
                    break;
                }
        }
    ASSERT_GT(right, left);
    const double width = right - left + 1, height = bottom - top + 1;
    EXPECT_NEAR(width / height, 1.0, 0.04) << width << " x " << height << " pixels";
    EXPECT_GT(lit, 1000);
    EXPECT_LT(offColour, lit / 50 + 1) << "pixels not of the diffuse colour (highlight, inverted colours)";
    EXPECT_GT(brightest, 2 * darkest) << "flat, unshaded";
}

// A 64 x 64 PNG in quadrants: top left red, top right green, bottom left blue, bottom right white.
void WriteQuadrantPng(const fs::path& path)
{
    std::vector<unsigned char> rgb(64 * 64 * 3);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            unsigned char* p = &rgb[std::size_t(y * 64 + x) * 3];
            const bool top = y < 32, left = x < 32;
            p[0] = (top && left) || (!top && !left) ? 255 : 0;
            p[1] = (top && !left) || (!top && !left) ? 255 : 0;
            p[2] = (!top) ? 255 : 0;
        }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = image.height = 64;
    image.format = PNG_FORMAT_RGB;
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr));
}

// Which quadrant colour a pixel shows: 'r', 'g', 'b', 'w', or '?'.
char QuadrantColour(const std::vector<double>& rgb)
{
    const bool r = rgb[0] > 60, g = rgb[1] > 60, b = rgb[2] > 60;
    if (r && g && b) return 'w';
    if (r && !g && !b) return 'r';
    if (g && !r && !b) return 'g';
    if (b && !r && !g) return 'b';
    return '?';
}

// Where a point (s, t) of the unit square falls in the picture when the square's corners
// show at nearLeft (0, 0), nearRight (1, 0), farRight (1, 1) and farLeft (0, 1): the
// projective mapping of a square onto a quadrilateral, as a perspective camera shows a
// flat square.
struct Quad {
    double x[4], y[4];   // near left, near right, far right, far left
};

void SquareToPicture(const Quad& q, double s, double t, double& x, double& y)
{
    const double dx1 = q.x[1] - q.x[2], dx2 = q.x[3] - q.x[2], dx3 = q.x[0] - q.x[1] + q.x[2] - q.x[3];
    const double dy1 = q.y[1] - q.y[2], dy2 = q.y[3] - q.y[2], dy3 = q.y[0] - q.y[1] + q.y[2] - q.y[3];
    const double det = dx1 * dy2 - dx2 * dy1;
    const double g = (dx3 * dy2 - dx2 * dy3) / det, h = (dx1 * dy3 - dx3 * dy1) / det;
    const double a = q.x[1] - q.x[0] + g * q.x[1], b = q.x[3] - q.x[0] + h * q.x[3];
    const double d = q.y[1] - q.y[0] + g * q.y[1], e = q.y[3] - q.y[0] + h * q.y[3];
    const double w = g * s + h * t + 1;
    x = (a * s + b * t + q.x[0]) / w;
    y = (d * s + e * t + q.y[0]) / w;
}

// The corners of a flat square seen from the front and above: the ends of the first and
// last covered rows.
Quad CoveredQuad(const Picture& picture)
{
    int top = picture.height, bottom = -1;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (!picture.Background(x, y)) top = std::min(top, y), bottom = std::max(bottom, y);
    const auto ends = [&](int y, double& left, double& right) {
        left = picture.width, right = -1;
        for (int x = 0; x < picture.width; ++x)
            if (!picture.Background(x, y)) left = std::min(left, double(x)), right = std::max(right, double(x));
    };
    Quad quad{};
    ends(bottom, quad.x[0], quad.x[1]);
    ends(top, quad.x[3], quad.x[2]);
    quad.y[0] = quad.y[1] = bottom;
    quad.y[2] = quad.y[3] = top;
    return quad;
}

// A number the file gives after key in its diffuse map, or fallback.
double MapValue(const std::string& text, const std::string& key, double fallback)
{
    const std::size_t at = text.find(key + " ");
    return at == std::string::npos ? fallback : std::atof(text.c_str() + at + key.size() + 1);
}

// The UV test planes of Max, each with the quadrant picture as its bitmap, in PNG beside
// the ASE file (converted at import). Their texture coordinates run from 0 to 1 across the
// plane, left to right and near to far. At points over the plane the picture must show the
// quadrant that 3ds Max's map placement gives: the coordinates turned by *UVW_ANGLE about
// the map's centre, tiled by *UVW_*_TILING about it, moved back by *UVW_*_OFFSET, repeated
// outside 0..1, with v running up the picture. Points whose placed coordinates lie near a
// quadrant's edge are not judged (filtering and JPEG blur them).
TEST(VekviewCorpus, TexturesShowUprightAndPlacedAsTheMapSays)
{
    const char* files[] = {
        "models__ASE__TestUVTransform__UVTransform_Normal.ASE",
        "models__ASE__TestUVTransform__UVTransform_ScaleUV2x.ASE",
        "models__ASE__TestUVTransform__UVTransform_ScaleUV2x_Rotate45.ASE",
        "models__ASE__TestUVTransform__UVTransform_ScaleUV1-2_OffsetUV0-0.9_Rotate-72_mirrorU.ase",
    };
    for (const char* name : files) {
        const fs::path file = fs::path(VEK_ASE_CORPUS) / name;
        if (!fs::exists(file)) GTEST_SKIP() << "no " << file;
        SCOPED_TRACE(name);
        TempDir dir;
        fs::copy_file(file, dir / "plane.ase");
        WriteQuadrantPng(dir / "UVTransformTestImg.png");
        fs::create_directories(dir / "out");
        const fs::path vek = dir / "out/plane.vek", png = dir / "plane.png";
        ASSERT_EQ(RunTool("ase2vek", Quote((dir / "plane.ase").string()) + " " + Quote(vek.string()), dir.path()).status, 0);
        EXPECT_TRUE(fs::exists(dir / "out/Data/UVTransformTestImg.png.jpg"));
        const ToolRun run = RunTool("vekview", Quote(vek.string()) + " --size 480x360 --out " + Quote(png.string()), dir.path());
        ASSERT_EQ(run.status, 0) << run.errors;
        Picture picture;
        ASSERT_TRUE(ReadPicture(png, picture));

        const std::string text = TempDir::ReadFile((dir / "plane.ase").string());
        const double angle = MapValue(text, "*UVW_ANGLE", 0);
        const double uTiling = MapValue(text, "*UVW_U_TILING", 1), vTiling = MapValue(text, "*UVW_V_TILING", 1);
        const double uOffset = MapValue(text, "*UVW_U_OFFSET", 0), vOffset = MapValue(text, "*UVW_V_OFFSET", 0);
        const Quad quad = CoveredQuad(picture);
        int judged = 0, wrong = 0;
        std::string misses;
        for (int i = 1; i < 12; ++i)
            for (int j = 1; j < 12; ++j) {
                const double u = i / 12.0, v = j / 12.0;
                const double cu = u - 0.5, cv = v - 0.5;
                double pu = (std::cos(angle) * cu - std::sin(angle) * cv) * uTiling + 0.5 - uOffset;
                double pv = (std::sin(angle) * cu + std::cos(angle) * cv) * vTiling + 0.5 - vOffset;
                pu -= std::floor(pu);
                pv -= std::floor(pv);
                const auto nearEdge = [](double c) { return std::min({std::abs(c - 0.5), c, 1 - c}) < 0.07; };
                if (nearEdge(pu) || nearEdge(pv)) continue;
                const bool top = pv > 0.5, left = pu < 0.5;
                const char expected = top ? (left ? 'r' : 'g') : (left ? 'b' : 'w');
                double x = 0, y = 0;
                SquareToPicture(quad, u, v, x, y);
                const char shown = QuadrantColour(picture.Mean(int(std::lround(x)), int(std::lround(y)), 1));
                ++judged;
                if (shown != expected) {
                    ++wrong;
                    misses += " (" + std::to_string(i) + "," + std::to_string(j) + ")" + expected + "/" + shown;
                }
            }
        EXPECT_GT(judged, 40);
        EXPECT_LE(wrong, judged / 20) << "expected/shown at (u, v) in twelfths:" << misses;
    }
}

// A square of 80 x 80 standing in the XZ plane, facing a target camera 150 units away on
// -Y, texture coordinates 0..1 across it (u to the right, v up), two-sided; its material
// is white with the colour map and opacity map given (empty: none).
std::string AseCutoutPlane(const std::string& colourMap, const std::string& opacityMap)
{
    const auto map = [](const char* kind, const std::string& bitmap) {
        return bitmap.empty() ? std::string()
                              : std::string("*") + kind + " {\n*MAP_NAME \"" + kind + "\"\n*MAP_CLASS \"Bitmap\"\n*BITMAP \"" +
                                    bitmap + "\"\n*UVW_U_TILING 1.0\n*UVW_V_TILING 1.0\n}\n";
    };
    const auto node = [](const char* name, const char* row3, const char* axis, const char* angle) {
        return std::string("*NODE_TM {\n*NODE_NAME \"") + name + "\"\n*TM_ROW0 1 0 0\n*TM_ROW1 0 1 0\n*TM_ROW2 0 0 1\n*TM_ROW3 " +
               row3 + "\n*TM_POS " + row3 + "\n*TM_ROTAXIS " + axis + "\n*TM_ROTANGLE " + angle + "\n}\n";
    };
    return "*3DSMAX_ASCIIEXPORT 200\n*SCENE {\n*SCENE_FIRSTFRAME 0\n*SCENE_LASTFRAME 0\n*SCENE_FRAMESPEED 30\n"
           "*SCENE_TICKSPERFRAME 160\n*SCENE_AMBIENT_STATIC 0.0 0.0 0.0\n}\n"
           "*MATERIAL_LIST {\n*MATERIAL_COUNT 1\n*MATERIAL 0 {\n*MATERIAL_NAME \"Leaf\"\n*MATERIAL_CLASS \"Standard\"\n"
           "*MATERIAL_AMBIENT 1 1 1\n*MATERIAL_DIFFUSE 1 1 1\n*MATERIAL_SPECULAR 0 0 0\n*MATERIAL_SHINE 0.1\n"
           "*MATERIAL_SHINESTRENGTH 0.0\n*MATERIAL_TRANSPARENCY 0.0\n*MATERIAL_TWOSIDED\n" +
           map("MAP_DIFFUSE", colourMap) + map("MAP_OPACITY", opacityMap) +
           "}\n}\n*GEOMOBJECT {\n*NODE_NAME \"Plane01\"\n" + node("Plane01", "0 0 0", "0 0 1", "0") +
           "*MESH {\n*TIMEVALUE 0\n*MESH_NUMVERTEX 4\n*MESH_NUMFACES 2\n*MESH_VERTEX_LIST {\n"
           "*MESH_VERTEX 0 -40 0 -40\n*MESH_VERTEX 1 40 0 -40\n*MESH_VERTEX 2 40 0 40\n*MESH_VERTEX 3 -40 0 40\n}\n"
           "*MESH_FACE_LIST {\n*MESH_FACE 0: A: 0 B: 1 C: 2 AB: 1 BC: 1 CA: 0 *MESH_SMOOTHING 1 *MESH_MTLID 0\n"
           "*MESH_FACE 1: A: 0 B: 2 C: 3 AB: 0 BC: 1 CA: 1 *MESH_SMOOTHING 1 *MESH_MTLID 0\n}\n"
           "*MESH_NUMTVERTEX 4\n*MESH_TVERTLIST {\n*MESH_TVERT 0 0 0 0\n*MESH_TVERT 1 1 0 0\n*MESH_TVERT 2 1 1 0\n"
           "*MESH_TVERT 3 0 1 0\n}\n*MESH_NUMTVFACES 2\n*MESH_TFACELIST {\n*MESH_TFACE 0 0 1 2\n*MESH_TFACE 1 0 2 3\n}\n"
           "*MESH_NORMALS {\n*MESH_FACENORMAL 0 0 -1 0\n*MESH_VERTEXNORMAL 0 0 -1 0\n*MESH_VERTEXNORMAL 1 0 -1 0\n"
           "*MESH_VERTEXNORMAL 2 0 -1 0\n*MESH_FACENORMAL 1 0 -1 0\n*MESH_VERTEXNORMAL 0 0 -1 0\n"
           "*MESH_VERTEXNORMAL 2 0 -1 0\n*MESH_VERTEXNORMAL 3 0 -1 0\n}\n}\n*MATERIAL_REF 0\n}\n"
           "*CAMERAOBJECT {\n*NODE_NAME \"Camera01\"\n*CAMERA_TYPE Target\n" +
           node("Camera01", "0 -150 0", "1 0 0", "1.5708") + node("Camera01.Target", "0 0 0", "0 0 1", "0") +
           "*CAMERA_SETTINGS {\n*TIMEVALUE 0\n*CAMERA_NEAR 0\n*CAMERA_FAR 1000\n*CAMERA_FOV 0.7854\n*CAMERA_TDIST 150\n}\n}\n";
}

// A 64 x 64 RGBA PNG: every pixel colour, alpha 0 in the left half and 255 in the right.
void WriteHalfPng(const fs::path& path, const unsigned char (&colour)[3], bool withAlpha)
{
    std::vector<unsigned char> pixels(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            unsigned char* p = &pixels[std::size_t(y * 64 + x) * 4];
            std::copy(colour, colour + 3, p);
            p[3] = withAlpha && x < 32 ? 0 : 255;
        }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = image.height = 64;
    image.format = PNG_FORMAT_RGBA;
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr));
}

// A material with an opacity map is cut out by it: the opacity bitmap's alpha when it has
// one, its brightness when it has none; where the opacity is under half the plane is not
// drawn (the left half of the texture: the plane's left half in the picture), elsewhere it
// shows its colour map. Without an opacity map, or when it is missing, nothing is cut.
TEST(VekviewCutouts, OpacityMapsCutTheSurfaceByTheirAlphaOrBrightness)
{
    const unsigned char red[3] = {255, 40, 40}, white[3] = {255, 255, 255}, black[3] = {0, 0, 0};
    struct Case {
        const char* name;
        std::string colour, opacity;
        double coveredShare;   // of the uncut plane's pixels
    } cases[] = {
        {"alpha of its own", "leaf.png", "leaf.png", 0.5},
        {"brightness of a grey map", "red.png", "mask.png", 0.5},
        {"no colour map", "", "leaf.png", 0.5},
        {"opacity map missing", "red.png", "absent.png", 1.0},
    };
    TempDir dir;
    WriteHalfPng(dir / "leaf.png", red, true);
    WriteHalfPng(dir / "red.png", red, false);
    {   // grey: black on the left, white on the right, no alpha
        std::vector<unsigned char> grey(64 * 64);
        for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = i % 64 < 32 ? black[0] : white[0];
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = image.height = 64;
        image.format = PNG_FORMAT_GRAY;
        ASSERT_TRUE(png_image_write_to_file(&image, (dir / "mask.png").c_str(), 0, grey.data(), 0, nullptr));
    }
    const auto render = [&](const std::string& name, const std::string& colour, const std::string& opacity, Picture& picture) {
        dir.write(name + ".ase", AseCutoutPlane(colour, opacity));
        fs::create_directories(dir / "out");
        const fs::path vek = dir / "out" / (name + ".vek"), png = dir / (name + ".png");
        const ToolRun convert = RunTool("ase2vek", Quote((dir / (name + ".ase")).string()) + " " + Quote(vek.string()), dir.path());
        ASSERT_EQ(convert.status, 0) << convert.errors;
        const ToolRun run = RunTool("vekview", Quote(vek.string()) + " --size 320x240 --out " + Quote(png.string()), dir.path());
        ASSERT_EQ(run.status, 0) << run.errors;
        ASSERT_TRUE(ReadPicture(png, picture));
    };
    Picture uncut;
    render("uncut", "red.png", "", uncut);
    const double uncutCoverage = uncut.Coverage();
    ASSERT_GT(uncutCoverage, 0.1);
    double uncutMeanX = 0;
    int uncutCount = 0;
    for (int y = 0; y < uncut.height; ++y)
        for (int x = 0; x < uncut.width; ++x)
            if (!uncut.Background(x, y)) uncutMeanX += x, ++uncutCount;
    uncutMeanX /= uncutCount;

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        Picture picture;
        render("case" + std::to_string(i), c.colour, c.opacity, picture);
        EXPECT_NEAR(picture.Coverage() / uncutCoverage, c.coveredShare, 0.05);
        double meanX = 0, redness = 0;
        int count = 0;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                if (picture.Background(x, y)) continue;
                const unsigned char* p = &picture.rgb[(std::size_t(y) * std::size_t(picture.width) + std::size_t(x)) * 3];
                meanX += x, ++count;
                redness += p[0] > 2 * std::max(p[1], p[2]) ? 1 : 0;
            }
        ASSERT_GT(count, 0);
        if (c.coveredShare < 1) {
            EXPECT_GT(meanX / count, uncutMeanX + 0.1 * uncut.width) << "the wrong half was cut";
        }
        if (!c.colour.empty()) {
            EXPECT_GT(redness / count, 0.95) << "the colour map does not show";
        }
    }
}

}  // namespace
