// glTF import benchmark: writes one glTF 2.0 file (JSON and its .bin) of four 50,000-
// triangle height-field meshes, one of them turning for two seconds, then in one run
// converts it with the import plug-in (loaded beside the engine library, as the engine
// loads it), imports it with "assimp info FILE", and loads the converted scene file with
// the engine's loader. Each is run three times; the best times are compared. Targets:
// conversion within 1.5 x assimp's own import, loading at least 10 x faster than converting.
// The processor time of converting and loading is printed beside the clock time: on a
// machine shared with other work it shows the ratio the clock would show on a quiet one.
#include "VEK_ImportPluginLibrary.h"
#include "VEK_Scene.h"
#include "vekEngineFW.h"
#include "vekPlatform.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/resource.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {
constexpr int kMeshes = 4;
constexpr int kGridSide = 158;   // 159 x 159 vertices, 49,928 triangles a mesh
constexpr int kTurnKeys = 49;    // two seconds of keys at 24 a second
constexpr int kRuns = 3;
constexpr double kLoadTarget = 10;   // converting again / loading, at least

template <typename T>
void Append(std::vector<char>& bin, const std::vector<T>& values)
{
    while (bin.size() % 4) bin.push_back(0);
    const char* raw = reinterpret_cast<const char*>(values.data());
    bin.insert(bin.end(), raw, raw + values.size() * sizeof(T));
}

std::string View(std::size_t offset, std::size_t length)
{
    return "{\"buffer\":0,\"byteOffset\":" + std::to_string(offset) + ",\"byteLength\":" + std::to_string(length) + "}";
}

// Writes big.gltf and big.bin into folder; the triangle count.
std::size_t WriteBigGltf(const fs::path& folder)
{
    const int side = kGridSide + 1;
    std::vector<float> positions, normals;
    std::vector<std::uint32_t> indices;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const float h = 0.3f * std::sin(x * 0.13f) * std::cos(y * 0.07f);
            positions.insert(positions.end(), {x * 0.05f, h, y * 0.05f});
            normals.insert(normals.end(), {0, 1, 0});
        }
    for (int y = 0; y < kGridSide; ++y)
        for (int x = 0; x < kGridSide; ++x) {
            const std::uint32_t a = std::uint32_t(y * side + x), b = a + 1, c = a + side + 1, d = a + side;
            indices.insert(indices.end(), {a, d, c, c, b, a});
        }
    std::vector<float> times, rotations;
    for (int k = 0; k < kTurnKeys; ++k) {
        const float angle = 3.14159265f * float(k) / float(kTurnKeys - 1);
        times.push_back(2.0f * float(k) / float(kTurnKeys - 1));
        rotations.insert(rotations.end(), {0, std::sin(angle / 2), 0, std::cos(angle / 2)});
    }
    std::vector<char> bin;
    std::vector<std::string> views;
    auto add = [&](auto& values) {
        while (bin.size() % 4) bin.push_back(0);
        const std::size_t at = bin.size();
        Append(bin, values);
        views.push_back(View(at, bin.size() - at));
    };
    add(positions), add(normals), add(indices), add(times), add(rotations);
    std::ofstream(folder / "big.bin", std::ios::binary).write(bin.data(), std::streamsize(bin.size()));

    const std::string v = std::to_string(positions.size() / 3);
    std::string nodes, roots;
    for (int m = 0; m < kMeshes; ++m) {
        nodes += (m ? "," : "") + std::string("{\"name\":\"Field") + std::to_string(m) + "\",\"mesh\":0,\"translation\":[" +
                 std::to_string(m * 8.5) + ",0,0]}";
        roots += (m ? "," : "") + std::to_string(m);
    }
    std::string json = R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[)" + roots + R"(]}],"nodes":[)" + nodes +
                       R"(],"meshes":[{"primitives":[{"attributes":{"POSITION":0,"NORMAL":1},"indices":2}]}],)"
                       R"("animations":[{"channels":[{"sampler":0,"target":{"node":0,"path":"rotation"}}],)"
                       R"("samplers":[{"input":3,"output":4}]}],"accessors":[)"
                       R"({"bufferView":0,"componentType":5126,"count":)" + v +
                       R"(,"type":"VEC3","min":[0,-0.3,0],"max":[8,0.3,8]},)"
                       R"({"bufferView":1,"componentType":5126,"count":)" + v + R"(,"type":"VEC3"},)"
                       R"({"bufferView":2,"componentType":5125,"count":)" + std::to_string(indices.size()) +
                       R"(,"type":"SCALAR"},)"
                       R"({"bufferView":3,"componentType":5126,"count":)" + std::to_string(kTurnKeys) +
                       R"(,"type":"SCALAR","min":[0],"max":[2]},)"
                       R"({"bufferView":4,"componentType":5126,"count":)" + std::to_string(kTurnKeys) +
                       R"(,"type":"VEC4"}],"bufferViews":[)";
    for (std::size_t i = 0; i < views.size(); ++i) json += (i ? "," : "") + views[i];
    json += R"(],"buffers":[{"uri":"big.bin","byteLength":)" + std::to_string(bin.size()) + "}]}";
    std::ofstream(folder / "big.gltf") << json;
    return indices.size() / 3 * kMeshes;
}

// User and system time of this process and of the children it has waited for (the plug-in
// converts in a child process of its own).
double ProcessorSeconds()
{
    double seconds = 0;
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        getrusage(who, &usage);
        for (const timeval& t : {usage.ru_utime, usage.ru_stime}) seconds += double(t.tv_sec) + double(t.tv_usec) * 1e-6;
    }
    return seconds;
}

// Clock seconds of work, -1 when it failed; its processor seconds go to *processor.
double Seconds(const std::function<bool()>& work, double* processor = nullptr)
{
    const double processorStart = ProcessorSeconds();
    const auto start = std::chrono::steady_clock::now();
    const bool ok = work();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (processor) *processor = ProcessorSeconds() - processorStart;
    return ok ? seconds : -1.0;
}

void Best(double& best, double value) { best = value < 0 ? best : std::min(best, value); }
}  // namespace

int main()
{
    plat::SetBatchMode(true);
    const ImportPluginLibrary library(reinterpret_cast<const void*>(&vekInitFrameWork));
    if (!library.loaded()) {
        std::fprintf(stderr, "bench_gltf_import: cannot load %s: %s\n", kImportPluginFile, library.loadError().c_str());
        return 1;
    }
    const fs::path folder = fs::temp_directory_path() / ("vek-gltf-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    fs::current_path(folder);   // the plug-in writes debug.log here, the loader Loader.LOG
    const std::size_t triangles = WriteBigGltf(folder);
    const fs::path input = folder / "big.gltf", output = folder / "big.vek";
    std::printf("glTF file: %zu triangles in %d meshes, one turning for 2 s (%.1f MB with its .bin)\n", triangles,
                kMeshes, double(fs::file_size(input) + fs::file_size(folder / "big.bin")) / (1 << 20));

    double ours = 1e30, theirs = 1e30, load = 1e30, oursProcessor = 1e30, loadProcessor = 1e30;
    for (int run = 0; run < kRuns; ++run) {
        double convertProcessor = 0, loadedProcessor = 0;
        const double convert = Seconds([&] { return library.convert(input, output); }, &convertProcessor);
        const double assimp = Seconds([&] {
            return std::system(("assimp info '" + input.string() + "' > /dev/null 2>&1").c_str()) == 0;
        });
        const double loaded =
            Seconds([&] { return LoadSceneFile(output.string(), "bench") != nullptr; }, &loadedProcessor);
        if (convert < 0 || loaded < 0) {
            std::fprintf(stderr, "bench_gltf_import: the conversion or the loading failed\n");
            return 1;
        }
        Best(ours, convert), Best(theirs, assimp), Best(load, loaded);
        Best(oursProcessor, convertProcessor), Best(loadProcessor, loadedProcessor);
        std::printf("run %d: plug-in %.3f s, assimp info %.3f s, loading %.3f s\n", run + 1, convert, assimp, loaded);
    }
    std::printf("scene file: %.1f MB\n", double(fs::file_size(output)) / (1 << 20));
    int status = 0;
    if (theirs < 1e30) {
        const double ratio = ours / theirs;
        std::printf("conversion / assimp info (best of %d): %.3f s / %.3f s = %.2f x (target at most 1.5 x): %s\n", kRuns,
                    ours, theirs, ratio, ratio <= 1.5 ? "met" : "NOT MET");
        status = ratio <= 1.5 ? status : 2;
    } else {
        std::printf("assimp info did not run (install assimp-utils): no comparison\n");
        status = 1;
    }
    const double speedUp = ours / load;
    std::printf("converting again / loading (best of %d): %.3f s / %.3f s = %.1f x (target at least %.0f x): %s\n",
                kRuns, ours, load, speedUp, kLoadTarget, speedUp >= kLoadTarget ? "met" : "NOT MET");
    std::printf("processor time, converting again / loading (best of %d): %.3f s / %.3f s = %.1f x\n", kRuns,
                oursProcessor, loadProcessor, oursProcessor / loadProcessor);
    status = speedUp >= kLoadTarget ? status : 2;
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(folder);
    return status;
}
