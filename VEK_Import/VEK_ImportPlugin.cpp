// The plug-in object behind GetPlugin: keeps the paths and runs one conversion.
#include "VEK_ImportPlugin.h"

#include "ase/VEK_AseConverter.h"
#include "ase/VEK_AseSections.h"
#include "assimp/VEK_IsolatedImport.h"
#include "scene/VEK_ImportTexts.h"
#include "VEK_OutputFile.h"
#include "VEK_SceneFile.h"
#include "VEK_ShowFiles.h"
#include "scene/VEK_TextureImport.h"
#include "vekPlatform.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>

namespace aseimport {
namespace {

class AseImportPlugin final : public ImportPlugin {
public:
    void setOutputPath(const char* path) override { outputPath_ = path ? path : ""; }
    void setEmbedTextures(std::uint8_t embed) override { embedTextures_ = embed != 0; }
    void setTexturePrefix(const char* prefix) override { texturePrefix_ = prefix ? prefix : ""; }
    void setConsoleMessages(std::uint8_t on) override { consoleMessages_ = on != 0; }
    void setInputPath(const char* path) override { inputPath_ = path ? path : ""; }
    void setLogPath(const char* path) override { logPath_ = path ? path : ""; }
    void allowReadsFrom(const char* folder) override
    {
        if (folder && *folder) readable_.emplace_back(folder);
    }
    void setAnimation(const char* name) override { animation_ = name ? name : ""; }
    void setUpAxis(char axis) override { zUp_ = axis == 'z'; }

    std::uint8_t convertStep() override
    {
        if (stage_ == Stage::lights) return kImportDone;
        if (inputPath_.empty()) return kImportFailed;
        // Converting a file onto itself would destroy the only copy of the scene.
        if (outputfile::SameFile(inputPath_, outputPath_)) {
            plat::ShowMessage(text::kDllCaption, outputfile::OverwritesInput(outputPath_, {inputPath_}).c_str());
            return kImportFailed;
        }
        if (const std::string refusal = showfiles::ReadRefusal(inputPath_, readable()); !refusal.empty()) {
            plat::ShowMessage(text::kDllCaption, ("The scene " + refusal + ": it is not read.").c_str());
            return kImportFailed;
        }
        // The file is read on another core while the converter goes through the part already
        // read.
        showfiles::FileReadInBackground input;
        if (!input.open(inputPath_, showfiles::kMaxSceneBytes)) {
            plat::ShowMessage(text::kDllCaption, text::kCantOpenInput);
            return kImportFailed;
        }
        ImportLog log;
        if (!logPath_.empty()) log.create(logPath_);
        log.write(text::kLogOpened);
        const char* bytes = reinterpret_cast<const char*>(input.data());
        if (!IsAseSource(inputPath_, std::string_view(bytes, input.arrived(kAseMarkBytes)))) {
            input.close();
            return convertWithAssimp(log);
        }
        ConvertOptions options = this->options();
        options.checkOutput = false;   // checked by store, while the file is written
        const ConvertResult result =
            ConvertAse(bytes, [&input](std::size_t count) { return input.arrived(count); }, options, log);
        if (!input.finish()) return fail(text::kDllCaption, text::kCantOpenInput, log);
        stage_ = std::min(result.stage, Stage::cameras);
        if (!result.ok) return fail(result.caption, result.message, log);
        if (const std::uint8_t failed = store(result.bytes, options, log); failed != kImportDone) return failed;
        stage_ = Stage::lights;
        if (!embedTextures_) prepareTextures(result, log);
        if (!result.notice.empty()) plat::ShowMessage(text::kDllCaption, result.notice.c_str());
        return kImportDone;
    }

    std::size_t readLog(char* buffer, std::size_t size) override
    {
        const std::string text = logPath_.empty() ? std::string() : ReadLogFile(logPath_);
        if (buffer && size > 0) {
            const std::size_t copied = std::min(text.size(), size - 1);
            std::memcpy(buffer, text.data(), copied);
            buffer[copied] = '\0';
        }
        return text.size();
    }

private:
    // Writes the converted bytes, checked as ConvertAse checks them on the other core
    // meanwhile: they take the output's name only when the engine would read them, and a
    // failed check says what a failed conversion says (before a failed write).
    std::uint8_t store(const std::vector<std::uint8_t>& bytes, const ConvertOptions& options, ImportLog& log) const
    {
        std::future<std::string> check = std::async(std::launch::async | std::launch::deferred,
                                                    [&bytes, &options] { return UnreadableScene(bytes, options); });
        std::string problem, reason;
        const auto readable = [&](std::string&) {
            problem = check.get();
            return problem.empty();
        };
        const bool written = scenefile::WriteFileAtomically(outputPath_, bytes, &reason, readable);
        if (check.valid()) problem = check.get();   // the write ended before it asked
        if (!problem.empty()) {
            log.write(text::kLogFailed, problem.c_str());
            return fail(text::kDllCaption, problem, log);
        }
        return written ? kImportDone : cantWrite(reason, log);
    }

    // Every other format goes through assimp into the same records, written by the one writer.
    std::uint8_t convertWithAssimp(ImportLog& log)
    {
        AssimpOptions options;
        options.inputPath = inputPath_;
        options.outputPath = outputPath_;
        options.textureStem = std::filesystem::path(outputPath_).stem().string();
        if (options.textureStem.empty()) options.textureStem = "scene";
        options.readable = readable();
        options.animation = animation_;
        options.zUp = zUp_;
        AssimpResult result = ImportIsolated(options, log);
        if (!result.ok) return fail(text::kDllCaption, result.message, log);
        if (!result.notice.empty()) plat::ShowMessage(text::kDllCaption, result.notice.c_str());
        stage_ = Stage::cameras;
        std::string reason;
        if (!WriteImportedScene(result.scene, outputPath_, reason)) return cantWrite(reason, log);
        const scenefile::SceneRecords& records = result.scene.records;
        log.write("\nWrote %s: %zu objects, %zu materials, %zu cameras, %zu lights, %zu textures", outputPath_.c_str(),
                  records.objects.size(), records.materials.size(), records.cameras.size(), records.lights.size(),
                  result.scene.textures.size());
        stage_ = Stage::lights;
        return kImportDone;
    }

    // The scene's bitmaps made into textures, unless the texture folder leads out of the
    // show (said once; the scene file is written all the same).
    void prepareTextures(const ConvertResult& result, ImportLog& log) const
    {
        const std::string refusal = TextureFolderRefusal(TextureFolderFor(outputPath_));
        if (!refusal.empty()) {
            log.write("\n%s", refusal);
            plat::ShowMessage(text::kDllCaption, refusal.c_str());
            return;
        }
        PrepareTextures(result.bitmaps, inputPath_, outputPath_, readable(), log);
        PrepareCutoutTextures(result.cutouts, inputPath_, outputPath_, readable(), log);
    }

    std::uint8_t cantWrite(const std::string& reason, ImportLog& log) const
    {
        const std::string message = FormatText(text::kCantWriteOutput, outputPath_.c_str(), reason.c_str());
        log.write(text::kLogFailed, message.c_str());
        return fail(text::kDllCaption, message, log);
    }

    // The folders the conversion reads from: the working directory (the show's folder)
    // unless the host named others; then also the texture folder the conversion writes into,
    // where a show keeps its pictures.
    showfiles::Folders readable() const
    {
        if (readable_.empty()) return {};
        showfiles::Folders folders = readable_;
        folders.push_back(TextureFolderFor(outputPath_));
        return folders;
    }

    ConvertOptions options() const
    {
        ConvertOptions options;
        options.inputName = inputPath_;
        options.texturePrefix = texturePrefix_;
        options.embedTextures = embedTextures_;
        options.consoleMessages = consoleMessages_;
        options.readable = readable();
        return options;
    }

    static std::uint8_t fail(const std::string& caption, const std::string& message, ImportLog& log)
    {
        log.close();
        plat::ShowMessage(caption.c_str(), message.c_str());
        return kImportFailed;
    }

    std::string inputPath_;
    std::string outputPath_;
    std::string texturePrefix_;
    std::string logPath_ = kImportLogFile;
    showfiles::Folders readable_;
    std::string animation_;   // the one animation to keep (empty: every one that moves parts of its own)
    bool zUp_ = false;        // the source (read through assimp) has Z up
    bool embedTextures_ = false;
    bool consoleMessages_ = false;
    Stage stage_ = Stage::nothing;
};

}  // namespace
}  // namespace aseimport

extern "C" __attribute__((visibility("default"))) ImportPlugin* GetPlugin(ImportPlugin** out)
{
    ImportPlugin* plugin = new aseimport::AseImportPlugin();
    if (out) *out = plugin;
    return plugin;
}
