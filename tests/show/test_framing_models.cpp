// By hand (VEK_FRAMING_MODELS=1; skipped otherwise, as it takes minutes): every glTF, FBX
// and OBJ model of the assimp test models is converted once, drawn by vekview in a picture of
// 800 x 400 and by a one-scene show in its band of 800 x 400, and the lit pixels' boxes are
// compared (vekview's of the first animation frames nearest the show's first drawn frame):
// they must agree within 3 pixels on every side. Models without a camera go
// through the preview camera in both; the others through the camera the show starts with
// (vekview --camera). One line per model is printed:
//   model  view: left top right bottom  show: left top right bottom  worst difference
#include "DemoRun.h"
#include "OneSceneShow.h"
#include "PngPicture.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
const fs::path kModels = "/usr/share/assimp/models";
constexpr int kBandTop = 100, kBandHeight = 400;

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool empty() const { return right < 0; }
};

Box LitBox(const std::vector<unsigned char>& rgb, int width, int top, int height)
{
    Box box;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = &rgb[(std::size_t(top + y) * std::size_t(width) + std::size_t(x)) * 3];
            if (std::max({p[0], p[1], p[2]}) <= 24) continue;
            box.left = std::min(box.left, x), box.right = std::max(box.right, x);
            box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
        }
    return box;
}

std::vector<fs::path> Models()
{
    std::vector<fs::path> models;
    for (const char* folder : {"glTF2", "FBX", "OBJ"})
        for (const auto& entry : fs::recursive_directory_iterator(kModels / folder)) {
            std::string extension = entry.path().extension().string();
            std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            if (entry.is_regular_file() && (extension == ".gltf" || extension == ".glb" || extension == ".fbx" || extension == ".obj"))
                models.push_back(entry.path());
        }
    std::sort(models.begin(), models.end());
    return models;
}

constexpr int kFramesTried = 4;

// The largest difference between two boxes' sides, in pixels (an empty box against a lit
// one counts as far apart; two empty ones agree).
int Difference(const Box& a, const Box& b)
{
    if (a.empty() || b.empty()) return a.empty() == b.empty() ? 0 : 1 << 20;
    return std::max({std::abs(a.left - b.left), std::abs(a.top - b.top), std::abs(a.right - b.right),
                     std::abs(a.bottom - b.bottom)});
}

// The camera a show starts a scene with: the file's last (the front of the engine's list),
// from the lines 'camera N "NAME": …' of vekscene info. Empty for a file without cameras.
std::string ShowsCamera(const std::string& info)
{
    std::string name;
    for (std::size_t at = info.find("\ncamera "); at != std::string::npos; at = info.find("\ncamera ", at + 1)) {
        const std::size_t open = info.find('"', at), close = open == std::string::npos ? open : info.find("\":", open + 1);
        if (close != std::string::npos) name = info.substr(open + 1, close - open - 1);
    }
    return name;
}

}  // namespace

TEST(FramingOfTheTestModels, VekviewAndTheShowDrawEveryModelInTheSameBox)
{
    if (!std::getenv("VEK_FRAMING_MODELS")) GTEST_SKIP() << "by hand: VEK_FRAMING_MODELS=1 (takes minutes)";
    if (!fs::is_directory(kModels)) GTEST_SKIP() << "no test models at " << kModels << " (package assimp-testmodels)";
    TempDir dir;
    const DemoRun made = RunTool(dir.path(), "vekcontent", "--new show");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    const fs::path show = dir / "show";
    int compared = 0, agreeing = 0, withCamera = 0, notConverted = 0, notDrawn = 0;
    for (const fs::path& model : Models()) {
        const std::string name = fs::relative(model, kModels).string();
        SCOPED_TRACE(name);
        fs::remove(show / "escena/model.vek");
        fs::remove_all(show / "cap");
        const DemoRun converted = RunTool(show, "vekimport", "'" + model.string() + "' escena/model.vek");
        if (converted.exitCode != 0) {
            ++notConverted;
            continue;
        }
        // With cameras, vekview looks through the one the show starts with.
        const std::string camera = ShowsCamera(RunTool(show, "vekscene", "info escena/model.vek").output);
        withCamera += camera.empty() ? 0 : 1;
        dir.write("show/demotest.xml", OneSceneScript("model"));
        const DemoRun played = RunDemo(show, "--no-dialog --batch --fixed-fps 25 --frames 3 --capture cap --capture-every 1");
        const Frame frame = ReadPpm(show / "cap" / "frame000001.ppm");
        if (played.exitCode != 0 || frame.height != 600) {
            ++notDrawn;
            ADD_FAILURE() << "not played: " << played.output;
            continue;
        }
        const Box inShow = LitBox(frame.rgb, frame.width, kBandTop, kBandHeight);
        // The show's first drawn frame may be an animation update or two in: vekview draws
        // the first frames and the nearest is compared.
        Box inView;
        int worst = 1 << 30, atFrame = 0;
        for (int step = 0; step < kFramesTried; ++step) {
            const DemoRun viewed = RunTool(show, "vekview", "escena/model.vek --size 800x400 --out model.png --frame " +
                                                                std::to_string(step) +
                                                                (camera.empty() ? "" : " --camera '" + camera + "'"));
            int width = 0, height = 0;
            std::vector<unsigned char> picture;
            if (viewed.exitCode != 0 || !ReadPngRgb(show / "model.png", width, height, picture)) {
                ADD_FAILURE() << "not viewed: " << viewed.output;
                break;
            }
            const Box box = LitBox(picture, width, 0, height);
            const int difference = Difference(box, inShow);
            if (difference < worst) worst = difference, inView = box, atFrame = step;
        }
        if (inView.empty() || inShow.empty()) {
            // A file with nothing to draw (a scene without nodes) draws nothing in both.
            std::printf("%-70s view: %s  show: %s\n", name.c_str(), inView.empty() ? "nothing lit" : "lit",
                        inShow.empty() ? "nothing lit" : "lit");
            EXPECT_EQ(inView.empty(), inShow.empty());
            continue;
        }
        ++compared;
        agreeing += worst <= 3 ? 1 : 0;
        std::printf("%-70s view (frame %d): %4d %4d %4d %4d  show: %4d %4d %4d %4d  worst %d\n", name.c_str(), atFrame,
                    inView.left, inView.top, inView.right, inView.bottom, inShow.left, inShow.top, inShow.right,
                    inShow.bottom, worst);
        EXPECT_LE(worst, 3);
    }
    std::printf("%d models compared (%d through their own camera), %d agree within 3 pixels; %d not converted\n",
                compared, withCamera, agreeing, notConverted);
    EXPECT_EQ(notDrawn, 0);
}
