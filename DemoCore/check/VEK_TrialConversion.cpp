#include "check/VEK_TrialConversion.h"

#include "VEK_ImportPluginLibrary.h"
#include "vekEngineFW.h"
#include "vekPlatform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace showcheck {
namespace {
// The messages this thread shows while it lives, kept instead of shown.
class MessagesCaught {
public:
    MessagesCaught() { plat::SetMessageCatcher(&Catch, this); }
    ~MessagesCaught() { plat::SetMessageCatcher(nullptr, nullptr); }
    MessagesCaught(const MessagesCaught&) = delete;
    MessagesCaught& operator=(const MessagesCaught&) = delete;
    const std::string& last() const { return last_; }

private:
    static void Catch(const char*, const char* text, void* user) { static_cast<MessagesCaught*>(user)->last_ = text; }
    std::string last_;
};

// A new folder, readable by this user only, in the system's temporary folder; empty (with
// the reason) when none can be made.
std::string MakeTemporaryFolder(std::string& reason)
{
    std::error_code error;
    std::string pattern = (fs::temp_directory_path(error) / "vekcheck-XXXXXX").string();
    if (error) return reason = error.message(), "";
    if (!::mkdtemp(pattern.data())) return reason = std::strerror(errno), "";
    return pattern;
}

// The converted file's name: the scene file's own, so that textures are named as the
// engine's conversion names them.
std::string ConvertedName(const std::string& sceneFile)
{
    const fs::path name = fs::path(sceneFile).filename();
    if (name.empty() || name == "." || name == "..") return "scene.vek";
    return name.string();
}
}  // namespace

TrialConversion::TrialConversion(const std::string& source, const std::string& sceneFile, const std::string& animation)
{
    std::string reason;
    folder_ = MakeTemporaryFolder(reason);
    if (folder_.empty()) {
        problem_ = "cannot be converted: no temporary folder (" + reason + ")";
        return;
    }
    readable_ = std::make_unique<showfiles::PrivateFolderReads>(folder_);
    convert(source, sceneFile, animation);
}

TrialConversion::~TrialConversion()
{
    std::error_code ignored;
    if (!folder_.empty()) fs::remove_all(folder_, ignored);
}

void TrialConversion::convert(const std::string& source, const std::string& sceneFile, const std::string& animation)
{
    const ImportPluginLibrary plugin(reinterpret_cast<const void*>(&vekInitFrameWork));
    if (!plugin.loaded()) {
        problem_ = "cannot be converted: the import plug-in " + plugin.path() + " could not be loaded (" +
                   plugin.loadError() + ")";
        return;
    }
    // In a folder named "escena" the plug-in writes the scene's textures into "Data"
    // beside it, that is inside the temporary folder too.
    std::error_code error;
    const fs::path sceneFolder = fs::path(folder_) / "escena";
    if (!fs::create_directory(sceneFolder, error)) {
        problem_ = "cannot be converted: no temporary folder (" + error.message() + ")";
        return;
    }
    output_ = (sceneFolder / ConvertedName(sceneFile)).string();
    // The trial's log stays in the temporary folder: the show's own is neither changed nor
    // written through.
    const std::string log = (fs::path(folder_) / kImportLogFile).string();
    const MessagesCaught messages;
    ImportConversion conversion;
    conversion.log = &log_;
    conversion.logPath = log.c_str();
    conversion.animation = animation;
    if (plugin.convert(source, output_, conversion)) return;
    problem_ = messages.last().empty() ? "does not convert" : "does not convert (" + messages.last() + ")";
}

std::vector<std::string> TrialConversion::refusedBitmaps() const
{
    const std::string kStart = kRefusedBitmapStart, kMiddle = kRefusedBitmapMiddle;
    std::vector<std::string> refused;
    std::size_t lineStart = 0;
    while (lineStart < log_.size()) {
        std::size_t lineEnd = log_.find('\n', lineStart);
        if (lineEnd == std::string::npos) lineEnd = log_.size();
        const std::string line = log_.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        const std::size_t middle = line.find(kMiddle);
        if (line.rfind(kStart, 0) != 0 || middle == std::string::npos) continue;
        refused.push_back("*BITMAP \"" + line.substr(kStart.size(), middle - kStart.size()) + "\" is not read: " +
                          line.substr(middle + kMiddle.size()));
    }
    return refused;
}

}  // namespace showcheck
