// Benchmark: camera files of 2,048 to 65,535 one-key cameras (the most a file's header
// can count), each added to a freshly loaded scene as <camerafile> does, and in the same
// run the same file's records read alone, which takes time in proportion to the file.
// Target: the add over the read at 65,535 cameras within 2 x the add over the read at
// 2,048, so the add grows as the file does (a look-up by name per camera made it 32 x,
// and 70 s for the largest file).
//
// Then a seek as `demo --start 52` runs it: the scene's updates of 52 s of show time at
// 35 a second on the virtual clock, drawn through the scene's own camera, and one more
// second after a recorded camera becomes active, with a file of 65,535 cameras against a
// file of 1. Target: within 1.5 x, so the cameras that are not active cost an update
// nothing (stepping all their controllers at each update made it about 28 s).
//
//   bench_camera_file [repeats]     (default 5)
#include "VEK_CameraFile.h"
#include "VEK_RecordedCameras.h"
#include "VEK_Scene.h"
#include "VEK_SceneFile.h"
#include "vekPlatform.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr double kTargetGrowth = 2.0;
constexpr int kCounts[] = {2048, 8192, 32768, 65535};
constexpr double kTargetSeekRatio = 1.5;
constexpr int kSeekCounts[] = {1, 65535};
constexpr double kSeekSeconds = 52.0;
constexpr double kUpdatesPerSecond = 35.0;   // a scene's default update rate

scenefile::CameraRecord OneKeyCamera(int number)
{
    scenefile::CameraRecord camera;
    char name[16];
    std::snprintf(name, sizeof name, "R%05d", number);
    camera.name = name;
    camera.position = {float(number % 1000), 0, 100};
    camera.fieldOfView = 0.7854f;
    camera.hasNodeKeys = camera.hasTargetKeys = true;
    camera.positionKeys = {camera.position};
    camera.targetKeys = {camera.target};
    return camera;
}

bool WriteScene(const std::string& path, const scenefile::SceneRecords& records)
{
    return scenefile::WriteFileAtomically(path, scenefile::WriteScene(records));
}

// The scene the cameras are added to: one triangle, one material, one camera.
scenefile::SceneRecords SmallScene()
{
    scenefile::SceneRecords scene;
    scenefile::ObjectRecord object;
    object.name = "Tri";
    object.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    object.faces = {{0, 1, 2, 0}};
    object.textureVertices = object.vertices;
    object.textureFaces = {{0, 1, 2}};
    object.faceNormals = {{0, 0, 1}};
    object.vertexNormals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    scene.objects.push_back(object);
    scenefile::MaterialRecord material;
    material.name = "Mat";
    scene.materials.push_back(material);
    scene.cameras.push_back(OneKeyCamera(0));
    scene.cameras.back().name = "Camera01";
    return scene;
}

template <typename Work>
double Seconds(Work work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Timing {
    double add = 1e30, read = 1e30;   // best of the repeats
};

Timing Measure(int count, int repeats, bool& complete)
{
    scenefile::SceneRecords cameras;
    for (int i = 0; i < count; ++i) cameras.cameras.push_back(OneKeyCamera(i));
    const std::string path = "bench.cameras.vek";
    complete &= WriteScene(path, cameras);
    Timing best;
    for (int round = 0; round < repeats; ++round) {
        best.read = std::min(best.read, Seconds([&] {
            scenefile::SceneRecords records;
            std::string problem;
            complete &= camerafile::ReadCameraFile(path, records, problem);
        }));
        std::unique_ptr<Scene> scene = LoadSceneFile("bench.vek", "bench");
        if (!scene) {
            complete = false;
            return best;
        }
        const std::uint32_t before = scene->cameras.count();
        best.add = std::min(best.add, Seconds([&] { AddCameraFile(*scene, path); }));
        complete &= scene->cameras.count() == before + std::uint32_t(count);
    }
    return best;
}

// One seek's updates on a scene with the camera file of count cameras at path.
double MeasureSeek(int count, int repeats, bool& complete)
{
    scenefile::SceneRecords cameras;
    for (int i = 0; i < count; ++i) cameras.cameras.push_back(OneKeyCamera(i));
    const std::string path = "seek.cameras.vek";
    complete &= WriteScene(path, cameras);
    // A little over a period, so that every pass is due on the whole-millisecond clock.
    const auto updateMicros = std::uint64_t(1e6 / kUpdatesPerSecond) + 1000;
    const int updates = int(kSeekSeconds * kUpdatesPerSecond);
    double best = 1e30;
    for (int round = 0; round < repeats; ++round) {
        std::unique_ptr<Scene> scene = LoadSceneFile("bench.vek", "bench");
        if (!scene) {
            complete = false;
            return best;
        }
        AddCameraFile(*scene, path);
        complete &= scene->cameras.count() == 1 + std::uint32_t(count);
        scene->setActiveCamera("Camera01");
        best = std::min(best, Seconds([&] {
            for (int i = 0; i < updates; ++i) {
                plat::AdvanceClock(updateMicros);
                scene->update();
            }
            scene->setActiveCamera(OneKeyCamera(count - 1).name);
            for (int i = 0; i < int(kUpdatesPerSecond); ++i) {
                plat::AdvanceClock(updateMicros);
                scene->update();
            }
        }));
        // Every pass was an update of the animation.
        complete &= scene->animationFrame == std::uint32_t(updates + int(kUpdatesPerSecond));
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    plat::SetBatchMode(true);

    // Work in a folder of its own: the loader writes "Loader.LOG" where it runs.
    std::string folder = (std::filesystem::temp_directory_path() / "vekbench-XXXXXX").string();
    if (!mkdtemp(folder.data())) return 1;
    std::filesystem::current_path(folder);
    bool complete = WriteScene("bench.vek", SmallScene());
    std::vector<Timing> timings;
    for (int count : kCounts) timings.push_back(Measure(count, repeats, complete));
    plat::UseVirtualClock(true);
    std::vector<double> seeks;
    for (int count : kSeekCounts) seeks.push_back(MeasureSeek(count, repeats, complete));
    std::filesystem::current_path("/");
    std::filesystem::remove_all(folder);
    if (!complete) {
        std::printf("a camera file did not load whole\n");
        return 1;
    }

    const double firstPerCamera = timings.front().add / kCounts[0];
    std::printf("cameras   add (s)   read (s)   add / read   per camera / per camera at %d\n", kCounts[0]);
    for (std::size_t i = 0; i < timings.size(); ++i)
        std::printf("%7d   %7.4f   %8.4f   %10.2f   %.2f\n", kCounts[i], timings[i].add, timings[i].read,
                    timings[i].add / timings[i].read, timings[i].add / kCounts[i] / firstPerCamera);
    const double growth = (timings.back().add / timings.back().read) / (timings.front().add / timings.front().read);
    const bool met = growth <= kTargetGrowth;
    std::printf("target: add / read within %.1f x from %d to %d cameras (%.2f): %s\n", kTargetGrowth, kCounts[0],
                kCounts[std::size(kCounts) - 1], growth, met ? "met" : "MISSED");

    std::printf("\ncameras   seek to %.0f s (s)\n", kSeekSeconds);
    for (std::size_t i = 0; i < seeks.size(); ++i) std::printf("%7d   %.4f\n", kSeekCounts[i], seeks[i]);
    const double seekRatio = seeks.back() / seeks.front();
    const bool seekMet = seekRatio <= kTargetSeekRatio;
    std::printf("target: seek to %.0f s with %d cameras within %.1f x the seek with %d (%.2f): %s\n", kSeekSeconds,
                kSeekCounts[1], kTargetSeekRatio, kSeekCounts[0], seekRatio, seekMet ? "met" : "MISSED");
    return met && seekMet ? 0 : 1;
}
