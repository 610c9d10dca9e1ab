// By hand (VEK_FRAMING_MODELS=1; skipped otherwise, as it takes minutes): every glTF, FBX
// and OBJ model of the assimp test models is converted once, drawn by vekview in a picture of
// 800 x 400 and by a one-scene show in its band of 800 x 400, and the lit pixels' boxes are
// compared. Models without a camera go through the preview camera in both and must agree
// within 3 pixels on every side; the others are counted. One line per model is printed:
//   model  view: left top right bottom  show: left top right bottom  worst difference
#include "DemoRun.h"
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

bool HasNoCamera(const std::string& output) { return output.find("has no camera") != std::string::npos; }

}  // namespace

TEST(FramingOfTheTestModels, VekviewAndTheShowDrawEveryCameralessModelInTheSameBox)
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
        const DemoRun viewed = RunTool(show, "vekview", "escena/model.vek --size 800x400 --out model.png");
        if (!HasNoCamera(viewed.output)) {
            ++withCamera;
            continue;
        }
        dir.write("show/demotest.xml", R"(<?xml version="1.0" ?>
<demoproject>
    <engineDEMO name="model" version="1" mp3="1" mp3name="music.ogg" v="0" h="0" loadactions="1" starttime="0">
        <FX type="3d" name="model" start="0"/>
    </engineDEMO>
    <engine3D>
        <scene name="model" file="escena/model.vek" showfps="0"/>
    </engine3D>
</demoproject>
)");
        const DemoRun played = RunDemo(show, "--no-dialog --batch --fixed-fps 25 --frames 3 --capture cap --capture-every 1");
        int width = 0, height = 0;
        std::vector<unsigned char> picture;
        const Frame frame = ReadPpm(show / "cap" / "frame000001.ppm");
        if (played.exitCode != 0 || viewed.exitCode != 0 || !ReadPngRgb(show / "model.png", width, height, picture) ||
            frame.height != 600) {
            ++notDrawn;
            ADD_FAILURE() << "not drawn: " << viewed.output << played.output;
            continue;
        }
        const Box inView = LitBox(picture, width, 0, height), inShow = LitBox(frame.rgb, frame.width, kBandTop, kBandHeight);
        if (inView.empty() || inShow.empty()) {
            // A file with nothing to draw (a scene without nodes) draws nothing in both.
            std::printf("%-70s view: %s  show: %s\n", name.c_str(), inView.empty() ? "nothing lit" : "lit",
                        inShow.empty() ? "nothing lit" : "lit");
            EXPECT_EQ(inView.empty(), inShow.empty());
            continue;
        }
        const int worst = std::max({std::abs(inView.left - inShow.left), std::abs(inView.top - inShow.top),
                                    std::abs(inView.right - inShow.right), std::abs(inView.bottom - inShow.bottom)});
        ++compared;
        agreeing += worst <= 3 ? 1 : 0;
        std::printf("%-70s view: %4d %4d %4d %4d  show: %4d %4d %4d %4d  worst %d\n", name.c_str(), inView.left,
                    inView.top, inView.right, inView.bottom, inShow.left, inShow.top, inShow.right, inShow.bottom, worst);
        EXPECT_LE(worst, 3);
    }
    std::printf("%d camera-less models compared, %d agree within 3 pixels; %d with a camera, %d not converted\n",
                compared, agreeing, withCamera, notConverted);
    EXPECT_EQ(notDrawn, 0);
}
