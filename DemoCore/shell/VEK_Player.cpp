#include "VEK_Player.h"

#include "show/VEK_DemoEngine.h"
#include "VEK_FrameLoop.h"
#include "show/VEK_KeyTrack.h"
#include "VEK_ShowFiles.h"
#include "VEK_LoadingScreen.h"
#include "VEK_OutputFile.h"
#include "VEK_ScriptDocument.h"
#include "VEK_ScriptWatch.h"
#include "check/VEK_ShowCheck.h"
#include "VEK_StartupDialog.h"
#include "record/VEK_VideoFile.h"
#include "vekPlatform.h"

#include <GL/gl.h>
#include <tinyxml.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>

SpriteSet theLoadingScreen;  // process-global; defined before theDemo, so built first and destroyed last
namespace {
constexpr int kPlayerUpdateRate = 90;
constexpr const char* kErrorCaption = "ERROR";
constexpr const char* kScriptCaption = "XML parser";

// Process-global, as the player has one of each.
DemoEngine theDemo;

// Creates the capture folder and its parents, so a run never finds out half-way that nothing is written.
bool MakeCaptureFolder(const std::string& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!error && std::filesystem::is_directory(folder, error)) return true;
    std::fprintf(stderr, "demo: cannot create the capture folder %s: %s\n", folder.c_str(),
                 error ? error.message().c_str() : "a file of that name is in the way");
    return false;
}

// The video file's folder is tried before anything opens, for the same reason; an existing
// file of that name stays as it is until the recording is complete.
bool CanWriteVideo(const std::string& path)
{
    if (!VideoRecordingBuiltIn()) {
        std::fprintf(stderr, "demo: %s\n", kVideoNotBuiltIn);
        return false;
    }
    outputfile::AtomicFile trial(path);
    std::string error;
    if (!trial.Open(error)) {
        std::fprintf(stderr, "demo: cannot write the video file %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

// The files a recording reads: the script, the files it names and the key track.
std::vector<std::string> ShowInputs(const PlayerOptions& options, const LoadedScript& script)
{
    std::vector<std::string> inputs;
    for (const auto& [path, kind] : ScriptWatch::NamedFiles(script)) inputs.push_back(path);
    if (!options.keyTrack.empty()) inputs.push_back(options.keyTrack);
    return inputs;
}

// True (after saying so) when a recording would write over a file of the show: the video
// file itself, or a picture or audio.wav in a frame folder.
bool OverwritesShowFile(const PlayerOptions& options, const LoadedScript& script)
{
    const std::vector<std::string> inputs = ShowInputs(options, script);
    std::string clash = options.renderFile.empty() ? "" : outputfile::OverwritesInput(options.renderFile, inputs);
    for (const std::string& folder : {options.captureFolder, options.pngFolder}) {
        if (folder.empty() || !clash.empty()) continue;
        for (const std::string& input : inputs) {
            const std::filesystem::path path(input);
            const std::string name = path.filename().string();
            const bool recordedName = name == "audio.wav" || (name.rfind("frame", 0) == 0 && name.size() == 15);
            const std::string parent = path.parent_path().empty() ? "." : path.parent_path().string();
            if (recordedName && outputfile::SameFile(parent, folder))
                clash = folder + "/" + name + " is the input " + input + ": it would be overwritten";
        }
    }
    if (clash.empty()) return false;
    std::fprintf(stderr, "demo: %s\n", clash.c_str());
    return true;
}

// Refuses an output that cannot be written, before a window opens.
bool PrepareOutput(const PlayerOptions& options, const LoadedScript& script)
{
    if (OverwritesShowFile(options, script)) return false;
    if (!options.captureFolder.empty() && !MakeCaptureFolder(options.captureFolder)) return false;
    if (!options.pngFolder.empty() && !MakeCaptureFolder(options.pngFolder)) return false;
    return options.renderFile.empty() || CanWriteVideo(options.renderFile);
}

// The checker's problems, before the show plays: a show that would go wrong silently says
// why on standard error, and plays all the same (its notes are for demo --check). Returns
// the report.
showcheck::Report ReportShowProblems(const LoadedScript& script)
{
    showcheck::Report report = showcheck::CheckShow(script);
    if (report.Count(showcheck::Severity::error) + report.Count(showcheck::Severity::warning) == 0) return report;
    for (const showcheck::Finding& finding : report.findings)
        if (finding.severity != showcheck::Severity::note)
            std::fprintf(stderr, "%s\n", showcheck::FormatFinding(finding).c_str());
    std::fprintf(stderr, "%s\n", showcheck::Summary(report).c_str());
    return report;
}

// A script that does not parse would play as a black screen without music that never ends
// (every reader falls back to its defaults): the show stops at once, saying where.
void SayScriptUnparsable(const showcheck::Report& report)
{
    const std::string where = report.findings.empty() ? std::string(DemoEngine::kProjectFile)
                                                      : showcheck::FormatFinding(report.findings.front());
    plat::ShowMessage(kScriptCaption, (where + "\nThe show is not played: mend the script and start it again.").c_str());
}

bool EnterShowFolder(const PlayerOptions& options)
{
    if (options.directory.empty() || chdir(options.directory.c_str()) == 0) return true;
    std::fprintf(stderr, "demo: cannot enter the show folder %s\n", options.directory.c_str());
    return false;
}

bool ReportWindowFailure(const char* text)
{
    plat::ShowMessage(kErrorCaption, text);
    return false;
}

// Opens the player window; on failure reports it and returns false with nothing left open.
bool CreatePlayerWindow(const char* title, int width, int height, int colourBits, bool& fullscreen)
{
    plat::WindowResult result = plat::OpenWindow(title, width, height, colourBits, fullscreen);
    if (result == plat::WindowResult::fullscreenUnavailable && fullscreen) {
        const bool windowed = plat::AskYesNo(
            "Tamo GL", "The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use Windowed Mode Instead?",
            true);
        if (!windowed) {
            plat::ShowMessage(kErrorCaption, "Program Will Now Close.");
            return false;
        }
        fullscreen = false;
        result = plat::OpenWindow(title, width, height, colourBits, false);
    }
    switch (result) {
    case plat::WindowResult::ok: break;
    case plat::WindowResult::fullscreenUnavailable:
    case plat::WindowResult::windowFailed: return ReportWindowFailure("Window Creation Error.");
    case plat::WindowResult::contextFailed: return ReportWindowFailure("Can't Create A GL Rendering Context.");
    case plat::WindowResult::activateFailed: return ReportWindowFailure("Can't Activate The GL Rendering Context.");
    }
    plat::ShowCursor(false);
    return true;
}

void KillPlayerWindow()
{
    plat::ShowCursor(true);
    plat::CloseWindow();
}

void ClearFrame() { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }

// The frames around the start pause: present, clear, present twice, clear, present.
void PresentAndClear()
{
    plat::SwapWindow();
    ClearFrame();
    plat::SwapWindow();
    plat::SwapWindow();
    ClearFrame();
    plat::SwapWindow();
}

}  // namespace

bool UpdateTick::Due(float nowMs, int updatesPerSecond)
{
    if (!ticked || updatesPerSecond != gridRate_) {
        // The first tick runs at once; a new rate starts its grid at the last tick.
        gridStart_ = ticked ? last : nowMs;
        ticksOnGrid_ = 0;
        gridRate_ = updatesPerSecond;
        if (!ticked) {
            ticked = true;
            last = nowMs;
            return true;
        }
    }
    // A rate of 0 never ticks again; a negative one ticks on every pass.
    if (updatesPerSecond <= 0) {
        if (updatesPerSecond < 0) last = nowMs;
        return updatesPerSecond < 0;
    }
    // Ticks keep to a grid of periods, so that they fall at the same show times whether
    // passes come every 4 ms (a recording) or every 16.7 ms (60 Hz): a pass runs every tick
    // that fell due since the last one, so a rate above the pass rate (90 ticks a second at
    // 60 frames) keeps its pace. Only a pass more than kMostTicksAPass periods late (a stall)
    // starts the grid anew instead of ticking in a long burst. Counted in whole periods from
    // the grid's start, so that no rounding builds up along it.
    const double due = (double(nowMs) - double(gridStart_)) * updatesPerSecond;
    if (due < double(ticksOnGrid_ + 1) * 1000.0) return false;
    ++ticksOnGrid_;
    last = float(double(gridStart_) + double(ticksOnGrid_) * 1000.0 / updatesPerSecond);
    if (due >= double(ticksOnGrid_ + kMostTicksAPass) * 1000.0) {
        gridStart_ = last = nowMs;
        ticksOnGrid_ = 0;
    }
    return true;
}

bool HasShaderObjects(const LoadedScript& script)
{
    if (script.Error()) return false;
    const TiXmlElement* root = script.Document().FirstChildElement("demoproject");
    const TiXmlElement* section = root ? root->FirstChildElement("engine2D") : nullptr;
    for (const TiXmlElement* object = section ? section->FirstChildElement("object") : nullptr; object;
         object = object->NextSiblingElement("object")) {
        const char* kind = object->Attribute("class");
        if (kind && std::strcmp(kind, "shader") == 0) return true;
    }
    return false;
}

// The shaders of a show are built to be checked in a context that shows nothing.
bool OpenCheckContext()
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (!plat::Init()) return false;
    if (plat::OpenWindow("demo --check", 64, 64, 32, false) == plat::WindowResult::ok) return true;
    plat::Quit();
    return false;
}

int RunShowCheck(const PlayerOptions& options)
{
    if (!EnterShowFolder(options)) return 2;
    const showfiles::ShowFolderReads confined;
    const LoadedScript script(DemoEngine::kProjectFile);
    const bool shaders = HasShaderObjects(script);
    const bool context = shaders && OpenCheckContext();
    if (shaders && !context)
        std::printf("demo --check: no off-screen GL context could be opened (%s); the shaders are not built\n",
                    plat::VideoDriverName());
    const showcheck::Report report = showcheck::CheckShow(script);
    if (context) {
        plat::CloseWindow();
        plat::Quit();
    }
    for (const showcheck::Finding& finding : report.findings) std::printf("%s\n", showcheck::FormatFinding(finding).c_str());
    std::printf("%s\n", showcheck::Summary(report).c_str());
    return report.Count(showcheck::Severity::error) > 0 ? 1 : 0;
}

int RunPlayer(const PlayerOptions& options, PlayerReport* reportOut, PlayerObserver* observer)
{
    PlayerReport localReport;
    PlayerReport& report = reportOut ? *reportOut : localReport;

    if (!EnterShowFolder(options)) return 1;
    // The key track is the user's, named on the command line, and may lie anywhere; every
    // file read after it is the show's, and only its own folder's.
    KeyTrack keys;
    std::string keyError;
    if (!options.keyTrack.empty() && !keys.Load(options.keyTrack, keyError)) {
        std::fprintf(stderr, "demo: %s\n", keyError.c_str());
        return 2;
    }
    const showfiles::ShowFolderReads confined;
    // The script is read and parsed once; each reader takes its section of it (the 3D
    // engine, a library of its own, reads its section itself).
    const LoadedScript script(DemoEngine::kProjectFile);
    // Output paths, like every other path, are taken from the show's folder.
    if (!PrepareOutput(options, script)) return 2;
    const showcheck::Report problems = ReportShowProblems(script);
    // A recorded show runs on its own clock, without questions or a dialog.
    const bool offline = options.Offline();
    if (options.batch || offline) plat::SetBatchMode(true);
    if (options.fixedFps > 0 || offline) plat::UseVirtualClock(true);
    if (!plat::Init()) return 1;
    if (problems.scriptUnparsable) {
        theDemo.LoadProject(script);   // its error log says the same
        SayScriptUnparsable(problems);
        plat::Quit();
        return 1;
    }

    StartupSettings settings;
    if (options.window || offline) settings.fullscreen = false;
    if (options.loop) settings.showLoop = true;
    if (options.showDialog && !plat::IsBatchMode() && !RunStartupDialog(settings)) {
        plat::Quit();
        return 0;
    }

    theDemo.LoadProject(script);
    if (!CreatePlayerWindow(theDemo.ProjectName(), settings.width, settings.height, settings.colourBits,
                            settings.fullscreen)) {
        plat::Quit();
        return 0;
    }
    const uint32_t startMs = plat::TickCount();
    ShowLoadingScreen(settings.width, settings.height, settings.colourBits);
    theDemo.Initialise(float(settings.width), float(settings.height), settings.colourBits, script);
    theDemo.SetLoop(settings.showLoop);
    theDemo.RenderFrame();
    plat::Sleep(DemoEngine::kStartPauseMs);
    PresentAndClear();
    theDemo.StartMusic(0);
    theDemo.LoadEffects(script);
    ClearFrame();
    theDemo.updateRate = kPlayerUpdateRate;

    FrameLoop loop(options, keys, report, theDemo, observer);
    const bool begun = loop.Begin();
    if (begun) loop.Run();
    const bool recorded = loop.End();
    report.eventsFired = theDemo.events.cursor;
    report.restarts = theDemo.showRestarts;
    report.showSeconds = theDemo.sound.Position();
    report.memoryAtEnd = MeasureMemoryInUse();

    theDemo.Shutdown();
    KillPlayerWindow();
    report.milliseconds = plat::TickCount() - startMs;
    plat::Quit();
    return begun && recorded ? 0 : 1;
}
