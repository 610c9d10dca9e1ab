// vekimport (also built as ase2vek): converts a scene (ASE text, glTF, FBX, OBJ, Collada,
// 3DS, Blender and the other formats the plug-in reads) into a binary scene file with the
// import plug-in, loaded exactly as the engine loads it: libVEK_Import.so from the folder
// of libvekEngineFW.so, its GetPlugin export, the same set-up calls and convertStep.
#include "VEK_ImportPluginLibrary.h"
#include "VEK_OutputFile.h"
#include "VEK_SceneFile.h"
#include "VEK_ShowFiles.h"
#include "VEK_Version.h"
#include "vekEngineFW.h"
#include "vekPlatform.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#ifndef VEK_TOOL_NAME
#define VEK_TOOL_NAME "vekimport"
#endif

namespace {
constexpr char kTool[] = VEK_TOOL_NAME;
enum ExitCode { kSuccess = 0, kConversionFailed = 1, kUsage = 2, kNoPlugin = 3 };

int Usage(std::FILE* out, int code)
{
    std::fprintf(out,
                 "Usage: %s IN OUT.vek [--log] [--allow DIR]... [--animation NAME] [--up y|z]\n"
                 "Converts a scene into the engine's binary scene file: a 3ds Max ASCII export (.ase)\n"
                 "with our own reader, every other format (.gltf, .glb, .fbx, .obj, .dae, .3ds, .blend\n"
                 "and more) through the Open Asset Import Library. Run it in the show's folder: the\n"
                 "textures of an imported scene are written into Data/ there, as JPEG files.\n"
                 "  --log         print the converter's log (debug.log, written beside OUT; none when\n"
                 "                OUT is a device or a FIFO)\n"
                 "  --allow DIR   the scene may also name files in DIR; without it only files in IN's\n"
                 "                folder are read (its bitmaps, buffers), never one that leaves it\n"
                 "  --animation NAME  keep only this animation of the scene (\"#N\" for the Nth when it\n"
                 "                has no name); without it every animation that moves parts of its own\n"
                 "                is kept and played together, and the others are named\n"
                 "  --up z        the file's Z axis is up (an OBJ, PLY or STL of a Z-up tool; these\n"
                 "                formats do not say): the scene is turned so that it stands; y, the\n"
                 "                default, takes Y as up. ASE scenes are Z-up and ignore it\n"
                 "Exit status: 0 converted, 1 conversion failed (OUT is left as it was),\n"
                 "2 bad arguments, 3 the import plug-in could not be loaded.\n",
                 kTool);
    return code;
}

// The converter's log goes beside the output, never into whatever folder the tool runs in;
// an output that is no regular file (a device, a FIFO) gets none.
std::string LogPathFor(const std::string& output)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(output, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) return {};
    return (std::filesystem::path(output).parent_path() / kImportLogFile).string();
}

// What the written file holds, from its header: only the header is read back, not the
// whole scene again.
void PrintSummary(const char* input, const char* output)
{
    std::FILE* file = showfiles::OpenRegularFile(output, showfiles::kMaxSceneBytes);
    if (!file) {
        // A device or a FIFO took the file as it was written; there is nothing to read back.
        std::printf("%s: %s -> %s: written\n", kTool, input, output);
        return;
    }
    std::vector<std::uint8_t> bytes(scenefile::kHeaderSize);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    scenefile::ByteReader reader(bytes.data(), bytes.size());
    std::uint16_t objects = 0, cameras = 0, materials = 0, lights = 0, lastFrame = 0;
    reader.seek(scenefile::kObjectCountAt);
    reader.u16(objects);
    reader.u16(cameras);
    reader.skip(2);
    reader.u16(materials);
    reader.u16(lights);
    reader.seek(scenefile::kLastFrameAt);
    reader.u16(lastFrame);
    std::printf("%s: %s -> %s: %u objects, %u materials, %u cameras, %u lights, frames 0..%u\n", kTool, input, output,
                objects, materials, cameras, lights, lastFrame);
}
}  // namespace

int main(int argc, char** argv)
{
    if (vekversion::Asked(argc, argv, kTool)) return kSuccess;
    std::vector<const char*> paths;
    std::vector<const char*> allowed;
    bool printLog = false;
    std::string animation;
    char upAxis = 'y';
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            vekversion::PrintLine(stdout, kTool);
            return Usage(stdout, kSuccess);
        }
        if (std::strcmp(argv[i], "--log") == 0) printLog = true;
        else if (std::strcmp(argv[i], "--allow") == 0 && i + 1 < argc) allowed.push_back(argv[++i]);
        else if (std::strcmp(argv[i], "--allow") == 0) return Usage(stderr, kUsage);
        else if (std::strcmp(argv[i], "--animation") == 0 && i + 1 < argc && *argv[i + 1]) animation = argv[++i];
        else if (std::strcmp(argv[i], "--animation") == 0) return Usage(stderr, kUsage);
        else if (std::strcmp(argv[i], "--up") == 0 && i + 1 < argc &&
                 (std::strcmp(argv[i + 1], "y") == 0 || std::strcmp(argv[i + 1], "z") == 0))
            upAxis = argv[++i][0];
        else if (std::strcmp(argv[i], "--up") == 0) return Usage(stderr, kUsage);
        else paths.push_back(argv[i]);
    }
    if (paths.size() != 2) return Usage(stderr, kUsage);
    if (const std::string clash = outputfile::OverwritesInput(paths[1], {paths[0]}); !clash.empty()) {
        std::fprintf(stderr, "%s: %s\n", kTool, clash.c_str());
        return outputfile::kOverwritesInputStatus;
    }
    for (const char* path : paths)
        if (const std::string folder = outputfile::FolderInsteadOfFile(path); !folder.empty()) {
            std::fprintf(stderr, "%s: %s\n", kTool, folder.c_str());
            return kUsage;
        }
    // A command-line tool never opens a dialog: the plug-in's messages go to standard error.
    plat::SetBatchMode(true);

    const ImportPluginLibrary library(reinterpret_cast<const void*>(&vekInitFrameWork));
    if (!library.loaded()) {
        std::fprintf(stderr, "%s: cannot load the import plug-in %s: %s\n", kTool, kImportPluginFile,
                     library.loadError().c_str());
        return kNoPlugin;
    }
    ImportConversion conversion;
    std::string log;
    if (printLog) conversion.log = &log;
    const std::string logPath = LogPathFor(paths[1]);
    conversion.logPath = logPath.c_str();
    // The scene reads from its own folder (and those allowed), not from wherever the tool runs.
    const std::string inputFolder = std::filesystem::path(paths[0]).parent_path().string();
    conversion.readableFolders.push_back(inputFolder.empty() ? "." : inputFolder);
    for (const char* folder : allowed) conversion.readableFolders.emplace_back(folder);
    conversion.animation = animation;
    conversion.upAxis = upAxis;
    const bool converted = library.convert(paths[0], paths[1], conversion);
    if (printLog) std::printf("%s\n", log.c_str());

    if (!converted) {
        std::fprintf(stderr, "%s: %s was not converted; %s is unchanged%s\n", kTool, paths[0], paths[1],
                     printLog ? "" : " (--log prints the converter's log)");
        return kConversionFailed;
    }
    PrintSummary(paths[0], paths[1]);
    return kSuccess;
}
