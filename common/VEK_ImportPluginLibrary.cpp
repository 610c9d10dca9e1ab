/*
 * Loads the import plug-in beside the engine module, looks up its factory symbol and runs one
 * whole conversion per call. The constructor records the path it tried and, when the symbol is
 * missing, the platform's load error. convert makes a fresh plug-in object, sets it up from the
 * settings, steps it until it finishes, then copies out its log.
 */
#include "VEK_ImportPluginLibrary.h"

#include "vekPlatform.h"

#include <algorithm>
#include <memory>

ImportPluginLibrary::ImportPluginLibrary(const void* engineAddress, const std::string& fileName)
    : path_(plat::ModuleDirectory(engineAddress) + fileName)
{
    module_ = plat::LoadLibraryBeside(engineAddress, fileName.c_str());
    getPlugin_ = reinterpret_cast<GetPluginFunction>(plat::FindSymbol(module_, kGetPluginSymbol));
    if (!getPlugin_) loadError_ = plat::LastLoadError();
}

ImportPluginLibrary::~ImportPluginLibrary() { plat::FreeLibrary(module_); }

bool ImportPluginLibrary::convert(const std::string& input, const std::string& output, const ImportConversion& settings) const
{
    if (!getPlugin_) return false;
    ImportPlugin* made = nullptr;
    getPlugin_(&made);
    const std::unique_ptr<ImportPlugin> plugin(made);
    plugin->setInputPath(input.c_str());
    plugin->setOutputPath(output.c_str());
    plugin->setTexturePrefix("");
    if (settings.logPath) plugin->setLogPath(settings.logPath);
    for (const std::string& folder : settings.readableFolders) plugin->allowReadsFrom(folder.c_str());
    if (!settings.animation.empty()) plugin->setAnimation(settings.animation.c_str());
    plugin->setUpAxis(settings.upAxis);
    std::uint8_t status = kImportFailed;
    // Any status other than done or failed means work remains, so the empty body simply calls
    // convertStep again.
    while ((status = plugin->convertStep()) != kImportDone && status != kImportFailed) {
    }
    if (std::string* log = settings.log) {
        // The first readLog call, with no buffer, gives the text's length; the second fills
        // length+1 bytes, and the string is cut to the smaller of that length and what the second
        // call returns, dropping the terminator.
        const std::size_t length = plugin->readLog(nullptr, 0);
        log->assign(length + 1, '\0');
        log->resize(std::min(length, plugin->readLog(log->data(), log->size())));
    }
    return status == kImportDone;
}
