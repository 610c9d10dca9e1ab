// The import plug-in as every host loads and runs it (the engine, the player's show
// checker, the tool vekimport): libVEK_Import.so from the folder of the engine library,
// never from the working directory or a search path, and one whole conversion.
#pragma once

#include "VEK_ImportPlugin.h"

#include <string>
#include <vector>

// What a host may set for a conversion beyond its two paths.
struct ImportConversion {
    std::string* log = nullptr;                 // receives the conversion's log text
    const char* logPath = nullptr;              // where the log is written ("" none; null: "debug.log" here)
    std::vector<std::string> readableFolders;   // where the scene may read (none: the working directory)
    std::string animation;                      // the one animation to keep (empty: the plug-in's choice)
    char upAxis = 'y';                          // the source's up axis, 'y' or 'z'
};

class ImportPluginLibrary {
public:
    // Loads fileName from the folder of the module that holds engineAddress (any address
    // inside the engine library: one of its exports for a program that links it).
    explicit ImportPluginLibrary(const void* engineAddress, const std::string& fileName = kImportPluginFile);
    ~ImportPluginLibrary();   // unloads the plug-in
    ImportPluginLibrary(const ImportPluginLibrary&) = delete;
    ImportPluginLibrary& operator=(const ImportPluginLibrary&) = delete;

    bool loaded() const { return getPlugin_ != nullptr; }
    void* module() const { return module_; }
    const std::string& path() const { return path_; }               // the file loaded, or tried
    const std::string& loadError() const { return loadError_; }     // why it did not load

    // Converts input into output with a new plug-in object: both paths, an empty texture
    // prefix, convertStep until it is done or fails. True when done; false when it failed
    // (the plug-in has shown why) or the plug-in is not loaded.
    bool convert(const std::string& input, const std::string& output, const ImportConversion& settings = {}) const;

private:
    std::string path_;
    void* module_ = nullptr;
    GetPluginFunction getPlugin_ = nullptr;
    std::string loadError_;
};
