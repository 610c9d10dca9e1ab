// The demo program's command line.
#include "VEK_PlayerOptions.h"

#include "sync/VEK_SyncAddress.h"

#include "VEK_CommandLine.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace {
// Inclusive upper bounds of the numeric options: CountLimit picks among the first three for the
// count options, ParseEvenSize uses kMaxSide and ParseSeconds uses kMaxStart.
constexpr long kMaxFrames = 1000000000;   // about 46 days at 250 frames a second
constexpr long kMaxRate = 100000;         // --fixed-fps and --capture-every
constexpr long kMaxFps = 1000;            // --fps
constexpr long kMaxSide = 7680;           // --size
constexpr double kMaxStart = 1000000.0;   // --start, seconds

// "WxH" with two even whole numbers (the video's colour planes are halved both ways).
bool ParseEvenSize(const std::string& text, int& width, int& height)
{
    // A size ParseSize accepts can still fail on parity: 801x600 is refused for its odd width.
    return cmdline::ParseSize(text, kMaxSide, width, height) && width % 2 == 0 && height % 2 == 0;
}

// Seconds as a plain decimal number from 0 ("12.5"); no sign, exponent or spaces.
bool ParseSeconds(const char* text, double& seconds)
{
    // An empty argument is refused here, since the loop below would find nothing wrong with it.
    if (*text == '\0') return false;
    int dots = 0;
    // Only digits and dots pass, so signs, exponents, "inf" and "nan" never reach strtod.
    for (const char* c = text; *c; ++c) {
        if (*c == '.') ++dots;
        else if (*c < '0' || *c > '9') return false;
    }
    // "1.2.3" fails on the dot count and a lone "." on the second test; ".5" and "5." pass and
    // give 0.5 and 5.0.
    if (dots > 1 || (text[0] == '.' && text[1] == '\0')) return false;
    seconds = std::strtod(text, nullptr);
    // A digit string too long for a double gives infinity, which isfinite refuses; 1000000 passes,
    // 1000000.1 does not.
    return std::isfinite(seconds) && seconds <= kMaxStart;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    // The size test is strict, so a name must have something before its ending: "a.mkv" matches
    // ".mkv", ".mkv" alone does not.
    return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool IsCountOption(const std::string& arg)
{
    // Each of these takes a whole number from 1 to its CountLimit.
    return arg == "--frames" || arg == "--fixed-fps" || arg == "--capture-every" || arg == "--fps";
}

long CountLimit(const std::string& arg)
{
    if (arg == "--frames") return kMaxFrames;
    if (arg == "--fps") return kMaxFps;
    // --fixed-fps and --capture-every share kMaxRate.
    return kMaxRate;
}

bool TakesValue(const std::string& arg)
{
    // Checked before any option is handled, so every argv[++i] below stays inside argv; --sync is
    // absent because its address is optional.
    return IsCountOption(arg) || arg == "--dir" || arg == "--capture" || arg == "--render" || arg == "--capture-png" ||
           arg == "--size" || arg == "--start" || arg == "--keys";
}

// Options that only make sense together, checked once every option is read.
bool CheckCombinations(const PlayerOptions& options, std::string& error)
{
    // Each non-empty output adds 1, so giving two of --render, --capture-png and --capture makes 2
    // and is refused.
    const int outputs = !options.renderFile.empty() + !options.pngFolder.empty() + !options.captureFolder.empty();
    if (outputs > 1) {
        error = "--render, --capture-png and --capture write one output at a time";
        return false;
    }
    if (!options.renderFile.empty() && !EndsWith(options.renderFile, ".mkv") && !EndsWith(options.renderFile, ".mp4")) {
        error = "--render writes .mkv or .mp4 files, not '" + options.renderFile + "'";
        return false;
    }
    if (options.fps > 0 && outputs == 0) {
        error = "--fps is the frame rate of --render, --capture-png or --capture";
        return false;
    }
    // --size goes only with --render, so it is refused even alongside --capture or --capture-png.
    if (options.outputWidth > 0 && options.renderFile.empty()) {
        error = "--size is the picture size of --render";
        return false;
    }
    if (options.Offline() && options.fixedFps > 0) {
        error = "a recorded show runs on its own clock: give --fps, not --fixed-fps";
        return false;
    }
    if (options.Offline() && options.edit) {
        error = "--edit opens the editor over a show played in a window, not over a recording";
        return false;
    }
    if (options.Offline() && options.sync) {
        error = "--sync lets an editor drive a show played in a window, not a recording";
        return false;
    }
    // --frames stores at least 1, so a negative count here means it was not given.
    if (options.Offline() && options.loop && options.frames < 0) {
        error = "a looping show never ends: give --frames with --loop";
        return false;
    }
    return true;
}
}  // namespace

const char* PlayerUsage()
{
    return "Usage: demo [options]\n"
           "Plays the show described by demotest.xml in the working directory.\n"
           "\n"
           "  --no-dialog    start at once, without the start-up dialog\n"
           "  --window       play in a window instead of full screen\n"
           "  --loop         restart the show when the music ends (\"Show Loop\")\n"
           "  --batch        report messages on standard error instead of message boxes\n"
           "  --frames N     quit after N presented frames\n"
           "  --fixed-fps N  run on a virtual clock that advances 1/N s per frame\n"
           "                 (repeatable runs and offline capture)\n"
           "  --dir DIR      the show's folder (default: the working directory)\n"
           "  --check        read the script and every file it names, report each problem\n"
           "                 (FILE:LINE:COLUMN: message) and play nothing; exit 1 on errors\n"
           "  --capture DIR  write every presented frame to DIR as frameNNNNNN.ppm\n"
           "  --capture-every N  with --capture: only every N-th frame\n"
           "  --keys FILE    press keys at show times, one press a line: SECONDS KEYS [HELD]\n"
           "                 (for example \"36.1 Shift+O\" or \"52.5 Up 1.5\")\n"
           "  --start SECONDS  start the show at that time of its music\n"
           "  --watch        read the script again whenever it or a file it names changes\n"
           "  --edit         open the show editor (the timeline of the events) over the show,\n"
           "                 paused at its start; F2 opens and closes it while authoring\n"
           "  --sync [HOST[:PORT]]  let a sync-tracker editor drive the show's value tracks,\n"
           "                 seek and pause it (default localhost:1338); without the editor\n"
           "                 the show plays from its tracks file and looks for it every 2 s\n"
           "  --render OUT.mkv|OUT.mp4  record the show with its music into a video file\n"
           "  --capture-png DIR  record the show as DIR/frameNNNNNN.png and DIR/audio.wav\n"
           "  --fps N        frames a second of a recorded show (default 60; with --capture\n"
           "                 it records the same frames as PPM pictures)\n"
           "  --size WxH     picture size of --render (even numbers; default 800x600)\n"
           "  --memory       say how much memory the show holds after its last frame\n"
           "  --help         show this text\n"
           "  --version      print the version\n"
           "\n"
           "Escape or closing the window ends the show. Without a display the show is\n"
           "rendered off-screen in batch mode. With interactive=\"1\", --watch, --edit or --sync: Space pauses,\n"
           "[ and ] jump 5 s back and ahead (with Shift 1 s), . steps a frame while paused,\n"
           "Tab shows the time bar.\n";
}

bool ParsePlayerOptions(int argc, char** argv, PlayerOptions& options, std::string& error)
{
    bool captureEveryGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // "demo --frames" gives "--frames needs a value" rather than reading past argv.
        if (TakesValue(arg) && i + 1 >= argc) {
            error = arg + " needs a value";
            return false;
        }
        // Flags may repeat harmlessly; a value option given twice keeps its last value.
        if (arg == "--help" || arg == "-h") options.help = true;
        else if (arg == "--no-dialog") options.showDialog = false;
        else if (arg == "--window") options.window = true;
        else if (arg == "--loop") options.loop = true;
        else if (arg == "--batch") options.batch = true;
        else if (arg == "--watch") options.watch = true;
        else if (arg == "--edit") options.edit = true;
        else if (arg == "--check") options.check = true;
        else if (arg == "--memory") options.memory = true;
        else if (IsCountOption(arg)) {
            long value = 0;
            const long limit = CountLimit(arg);
            // The ++i steps past the value, so the message quotes it: "--fps 2000" gives "--fps
            // needs a whole number from 1 to 1000, not '2000'".
            if (!cmdline::ParseWhole(argv[++i], 1, limit, value)) {
                error = arg + " needs a whole number from 1 to " + std::to_string(limit) + ", not '" + argv[i] + "'";
                return false;
            }
            if (arg == "--frames") options.frames = value;
            else if (arg == "--fixed-fps") options.fixedFps = static_cast<int>(value);
            else if (arg == "--fps") options.fps = static_cast<int>(value);
            else {
                options.captureEvery = value;
                // Remembered so that the check after the loop can ask for --capture, whichever
                // order the two come in.
                captureEveryGiven = true;
            }
        } else if (arg == "--size") {
            if (!ParseEvenSize(argv[++i], options.outputWidth, options.outputHeight)) {
                error = std::string("--size needs WxH with even whole numbers from 2 to ") + std::to_string(kMaxSide) +
                        ", not '" + argv[i] + "'";
                return false;
            }
        } else if (arg == "--start") {
            // "--start -3" fails here, since ParseSeconds takes no sign.
            if (!ParseSeconds(argv[++i], options.startSeconds)) {
                error = std::string("--start needs seconds from 0 (like 12.5), not '") + argv[i] + "'";
                return false;
            }
        } else if (arg == "--dir") options.directory = argv[++i];
        else if (arg == "--capture") options.captureFolder = argv[++i];
        else if (arg == "--keys") options.keyTrack = argv[++i];
        else if (arg == "--sync") {
            options.sync = true;
            // The address is optional: a next argument that is no option is it.
            if (i + 1 < argc && argv[i + 1][0] != '-') options.syncAddress = argv[++i];
            SyncAddress address;
            std::string why;
            // Whichever address is now held is parsed, and only to refuse a bad one; the parsed
            // result is not kept.
            if (!ParseSyncAddress(options.syncAddress, address, why)) {
                error = "--sync " + options.syncAddress + ": " + why;
                return false;
            }
        }
        else if (arg == "--render") options.renderFile = argv[++i];
        else if (arg == "--capture-png") options.pngFolder = argv[++i];
        else {
            // Anything else, including a stray value after a flag, is refused.
            error = "unknown option " + arg;
            return false;
        }
    }
    // Done after the loop, so the default depends on all options and not on their order.
    if (options.Offline() && options.fps == 0) options.fps = kDefaultRecordFps;
    if (captureEveryGiven && options.captureFolder.empty()) {
        error = "--capture-every N is a setting of --capture";
        return false;
    }
    // Only "demo --check" (argc 2) or "demo --check --dir X" (argc 4) pass; any other argument,
    // even a second --check, raises argc and is refused.
    if (options.check && argc > 2 + 2 * !options.directory.empty()) {
        error = "--check reads the show and plays nothing: give it alone or with --dir";
        return false;
    }
    // Checked last, once every option is read, so combinations are judged whatever the order on
    // the command line.
    return CheckCombinations(options, error);
}

RecordRequest RecordRequestOf(const PlayerOptions& options)
{
    // --capture's folder becomes the PPM folder with --capture-every as its step; fps already
    // holds kDefaultRecordFps for offline runs without --fps.
    RecordRequest request;
    request.videoFile = options.renderFile;
    request.pngFolder = options.pngFolder;
    request.ppmFolder = options.captureFolder;
    request.ppmEvery = options.captureEvery;
    request.fps = options.fps;
    request.outputWidth = options.outputWidth;
    request.outputHeight = options.outputHeight;
    return request;
}
