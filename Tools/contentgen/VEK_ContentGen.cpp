// vekcontent: writes the data files of the bundled sample show (pictures, containers,
// scenes, music) into the show's folder, next to its hand-written demotest.xml.
// Everything is made here from code; nothing is downloaded.
#include "VEK_ContentGen.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace contentgen {
namespace {
// One registered step: order decides when it runs, what is printed after it succeeds or fails, and
// kits is a bitmask of Kit values that main tests against the chosen kit.
struct Step {
    int order;
    const char* what;
    StepFunction run;
    unsigned kits;
};

// A function-local static is built on first call, so registrars in other files can push into it
// during static initialization whatever order those files initialize in.
std::vector<Step>& Steps()
{
    static std::vector<Step> steps;
    return steps;
}

// Registered at order 0, so it runs before the higher-order steps that write into escena and Data.
bool MakeFolders(const fs::path& show)
{
    std::error_code error;
    for (const char* folder : {"escena", "Data"}) {
        // The error_code overload reports failure instead of throwing; a folder that already
        // exists is not an error.
        fs::create_directories(show / folder, error);
        if (error) {
            std::fprintf(stderr, "vekcontent: cannot create %s: %s\n", (show / folder).c_str(),
                         error.message().c_str());
            return false;
        }
    }
    return true;
}
}  // namespace

StepRegistrar::StepRegistrar(int order, const char* what, StepFunction run, unsigned kits)
{
    Steps().push_back({order, what, run, kits});
}

VEK_CONTENT_STEP_IN(0, "folders escena/ and Data/", MakeFolders, kSampleShow | kStarterShow | kEngineFiles);

}  // namespace contentgen

namespace {
// Returns the exit code it is given, so callers can write return Usage(...).
int Usage(std::FILE* out, int code)
{
    std::fprintf(out, "Usage: vekcontent SHOW_DIR\n"
                      "       vekcontent --new DIR\n"
                      "       vekcontent --engine-files DIR\n"
                      "SHOW_DIR: writes the sample show's data files into SHOW_DIR (which holds demotest.xml).\n"
                      "--new: makes DIR (a new or empty folder) a small show that plays as it is, to start\n"
                      "  from: its script (see docs/script.md), a loading picture, a scene, a skin, a\n"
                      "  particle picture, 12 s of music and the engine's files.\n"
                      "--engine-files: writes the engine's font Data/font.bin, its glow images\n"
                      "  Data/raw1.bin and Data/raw2.bin and its lens flares escena/lens.k2d into DIR.\n"
                      "Exit status: 0 written, 1 a file could not be written, 2 bad usage.\n");
    return code;
}

// A starting show goes only where it cannot replace anything: a new or empty folder.
bool RefusesNewShowIn(const fs::path& folder)
{
    std::error_code error;
    // A missing folder is accepted because the order-0 folder step creates it.
    if (!fs::exists(folder, error)) return false;
    if (fs::is_directory(folder, error) && fs::is_empty(folder, error)) return false;
    std::fprintf(stderr, "vekcontent: %s %s: --new makes a show only in a new or empty folder\n", folder.c_str(),
                 fs::is_directory(folder, error) ? "is not empty" : "is not a folder");
    return true;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) return Usage(stdout, 0);
    unsigned kit = contentgen::kSampleShow;
    // Two arguments pick a kit by option; a single argument not starting with '-' means the sample
    // show. For example, "vekcontent --new" alone is rejected with status 2.
    if (argc == 3 && std::string(argv[1]) == "--new") kit = contentgen::kStarterShow;
    else if (argc == 3 && std::string(argv[1]) == "--engine-files") kit = contentgen::kEngineFiles;
    else if (argc != 2 || argv[1][0] == '-') return Usage(stderr, 2);
    const fs::path show = argv[argc - 1];
    if (kit == contentgen::kStarterShow && RefusesNewShowIn(show)) return 2;
    // Sorts a copy. The stable sort keeps registration order among equal orders.
    auto steps = contentgen::Steps();
    std::stable_sort(steps.begin(), steps.end(), [](const auto& a, const auto& b) { return a.order < b.order; });
    for (const auto& step : steps) {
        // Example: the folder step's kits are 1|2|4 = 7, and 7 & kStarterShow (2) is nonzero, so
        // it runs for --new.
        if ((step.kits & kit) == 0) continue;
        // Stops at the first failing step; files written by earlier steps stay in place.
        if (!step.run(show)) {
            std::fprintf(stderr, "vekcontent: failed: %s\n", step.what);
            return 1;
        }
        std::printf("vekcontent: %s\n", step.what);
    }
    return 0;
}
