/*
 * Turns vekview's command line into a ViewOptions. Arguments are read left to right, an option's
 * value is taken from the argument after it, and the one bare argument becomes the scene path.
 * After the loop, the output and scene paths are checked against each other and against folders.
 * ViewUsage is the text shown with an argument error or for --help.
 */
#include "VEK_ViewOptions.h"

#include "VEK_CommandLine.h"
#include "VEK_OutputFile.h"

namespace {
// The largest width or height --size accepts, the 8192 named in the usage and error texts.
constexpr long kMaxSide = 8192;
}  // namespace

const char* ViewUsage()
{
    return "usage: vekview SCENE.vek [--camera NAME] [--frame N] [--size WxH] [--out FILE.png] [--free]\n"
           "  Renders one scene file with the engine's drawing code (textures from Data/ beside it).\n"
           "  --camera NAME  look through this camera (default: the scene's first camera; a scene\n"
           "                 without cameras gets a preview camera framing it from the front and above)\n"
           "  --frame N      show the frame N updates in: animation and glows (default 0)\n"
           "  --size WxH     picture size in pixels (default 800x600)\n"
           "  --out FILE     the PNG to write (default vekview.png)\n"
           "  --free         open a window and fly the free camera (arrows or W A S D, mouse); Escape ends\n"
           "Exit status: 0 rendered, 1 the scene did not load, 2 bad arguments.\n";
}

bool ParseViewOptions(int argc, char** argv, ViewOptions& options, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // value() takes the next argument by advancing i, so the loop does not read it again. At
        // the last argument it returns null and leaves i alone, so "--out" given last fails with
        // "--out needs a file name".
        const bool hasValue = i + 1 < argc;
        auto value = [&]() -> const char* { return hasValue ? argv[++i] : nullptr; };
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--free") {
            options.freeCamera = true;
        } else if (arg == "--camera") {
            const char* name = value();
            if (!name || !*name) return error = "--camera needs a camera name", false;
            options.cameraName = name;
        } else if (arg == "--frame") {
            // The frame number must lie from 0 to 10000000. A missing value reaches ParseWhole as
            // null.
            if (!cmdline::ParseWhole(value(), 0, 10000000, options.frame)) return error = "--frame needs a frame number from 0", false;
        } else if (arg == "--size") {
            const char* size = value();
            if (!size || !cmdline::ParseSize(size, kMaxSide, options.width, options.height))
                return error = "--size needs WIDTHxHEIGHT, each from 1 to 8192", false;
        } else if (arg == "--out") {
            const char* path = value();
            if (!path || !*path) return error = "--out needs a file name", false;
            options.outPath = path;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return error = "unknown option " + arg, false;
        } else if (options.scenePath.empty()) {
            options.scenePath = arg;
        } else {
            return error = "only one scene file, not also " + arg, false;
        }
    }
    // --help returns before the checks, so it works without a scene file.
    if (options.help) return true;
    if (options.scenePath.empty()) return error = "no scene file given", false;
    // The picture must not replace the scene it shows, and neither may be a folder.
    error = outputfile::OverwritesInput(options.outPath, {options.scenePath});
    // Each check runs only while the ones before it found nothing, so error holds the first
    // problem, and an empty error means the options are usable.
    if (error.empty()) error = outputfile::FolderInsteadOfFile(options.scenePath);
    if (error.empty()) error = outputfile::FolderInsteadOfFile(options.outPath);
    return error.empty();
}
