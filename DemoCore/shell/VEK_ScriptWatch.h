// ScriptWatch: notices when the project script or a file it names changes on disk
// (inotify), so that the player can read the show again while it plays. The folders that
// hold the files are watched, not the files: editors often save by writing a new file
// and renaming it over the old one.
#pragma once

#include "VEK_ShowFiles.h"

#include <map>
#include <set>
#include <string>

class LoadedScript;

class ScriptWatch {
public:
    // What changed since the last look.
    struct Changes {
        bool script = false;    // the project script itself
        bool scenes = false;    // a file named in the engine3D section (scene files, ASE, particle images)
        bool music = false;     // the music file
        bool others = false;    // any other named file (skins and the like)
        bool shaders = false;   // the file of a shader object
        bool Any() const { return script || scenes || music || others || shaders; }
        // Only shader files: they are built again in place, the show going on as it stands.
        bool OnlyShaders() const { return shaders && !script && !scenes && !music && !others; }
        Changes& operator|=(const Changes& more)
        {
            script |= more.script;
            scenes |= more.scenes;
            music |= more.music;
            others |= more.others;
            shaders |= more.shaders;
            return *this;
        }
    };

    explicit ScriptWatch(std::string script) : script_(std::move(script)) {}
    ~ScriptWatch();
    ScriptWatch(const ScriptWatch&) = delete;
    ScriptWatch& operator=(const ScriptWatch&) = delete;

    // Starts watching the script and the files it names now; false with the reason when
    // the system cannot watch.
    bool Start(std::string& error);
    // Reads the script again for the files it names (after it changed).
    void Refresh();
    // The changes seen since the last call; never waits.
    Changes Poll();

    // `written`: a file the player makes itself from others while it reads the show (a
    // skin or particle image packed from its JPEGs, a converted scene): a change of it is
    // the player's own, never the maker's, or each reading would start the next.
    enum class Kind { script, scenes, music, others, shaders, written };
    // The script and every file it names, by kind: the values of its attributes that are
    // paths of existing files, as normalised relative paths. Only the script when it does
    // not parse.
    static std::map<std::string, Kind> NamedFiles(const std::string& script);
    // The same for a script the player has loaded already.
    static std::map<std::string, Kind> NamedFiles(const LoadedScript& script);

private:
    void WatchFolderOf(const std::string& file);

    std::string script_;
    int fd_ = -1;
    std::map<int, std::string> folders_;    // watch descriptor -> folder
    std::set<std::string> watchedFolders_;
    std::map<std::string, Kind> files_;     // normalised path -> what it is
    // The maker edits the watched files while they are read: read them, never map them.
    showfiles::WatchedFiles edited_;
};
