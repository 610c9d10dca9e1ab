/*
 * Gathers the existing files a project script names in its attributes, sorts each into a kind, and
 * watches their folders with inotify so that a change can be told back by kind. Start opens a
 * non-blocking inotify descriptor and calls Refresh, which parses the script again through
 * NamedFiles and adds one watch per distinct folder. Poll then drains the waiting events, joins
 * each event's folder and name, and looks that path up among the collected files. Until Start
 * succeeds, Poll returns no changes and no folder is watched; after the script changes, Refresh
 * must run again so that newly named files are found.
 */
#include "VEK_ScriptWatch.h"

#include "VEK_ScriptDocument.h"
#include "VEK_ScriptNumber.h"

#include <tinyxml.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/inotify.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// A file counts as changed once it is written and closed, or moved into place.
constexpr uint32_t kChangeEvents = IN_CLOSE_WRITE | IN_MOVED_TO;

// Paths from the script and from events must give the same key: "./a/../b.ase" becomes "b.ase",
// and an empty result (the parent of a bare name) becomes "." so that it can be watched.
std::string Normalised(const fs::path& path)
{
    const std::string text = path.lexically_normal().string();
    return text.empty() ? "." : text;
}

// Only values naming an existing regular file count: null, empty, folders and missing paths are
// dropped, and the error_code overload reports a failing lookup as false instead of throwing.
bool IsFile(const char* value)
{
    std::error_code error;
    return value && *value && fs::is_regular_file(value, error);
}

// A null element, such as a particle without a texture child, counts as not importing.
bool Imports(const TiXmlElement* element) { return element && ScriptInt(element->Attribute("import")) == 1; }

// The attribute of an element that names a file the player writes when it reads the show:
// a skin's or a scene's `file` with import="1" (packed or converted into it), a particle
// emitter's `filename` whose texture has import="1".
const char* WrittenAttribute(const TiXmlElement& element)
{
    if (Imports(&element)) return "file";
    if (std::strcmp(element.Value(), "particle") == 0 && Imports(element.FirstChildElement("texture"))) return "filename";
    return nullptr;
}

// The `file` of a shader object in engine2D.
bool IsShaderObject(const TiXmlElement& element)
{
    const char* kind = element.Attribute("class");
    return std::strcmp(element.Value(), "object") == 0 && kind && std::strcmp(kind, "shader") == 0;
}

// The kind passes down by value, so the scenes kind set on entering engine3D holds for its whole
// subtree but not for the siblings that follow it.
void CollectFiles(const TiXmlElement& element, ScriptWatch::Kind kind, const char* music,
                  std::map<std::string, ScriptWatch::Kind>& files)
{
    if (std::strcmp(element.Value(), "engine3D") == 0) kind = ScriptWatch::Kind::scenes;
    const char* written = WrittenAttribute(element);
    // Shader objects are only looked for outside engine3D, so a shader's file inside it stays a
    // scene file.
    const bool shader = kind == ScriptWatch::Kind::others && IsShaderObject(element);
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute; attribute = attribute->Next()) {
        const char* value = attribute->Value();
        if (!IsFile(value)) continue;
        // Checks go written, then shader file, then music; music counts only for an mp3name
        // attribute whose value equals engineDEMO's mp3name. For any other kind, emplace keeps the
        // first kind a path got in depth-first order.
        ScriptWatch::Kind fileKind = kind;
        if (written && std::strcmp(attribute->Name(), written) == 0) fileKind = ScriptWatch::Kind::written;
        else if (shader && std::strcmp(attribute->Name(), "file") == 0) fileKind = ScriptWatch::Kind::shaders;
        else if (music && std::strcmp(value, music) == 0 && std::strcmp(attribute->Name(), "mp3name") == 0)
            fileKind = ScriptWatch::Kind::music;
        // Named as the player's output anywhere, a file's changes are the player's.
        if (fileKind == ScriptWatch::Kind::written) files[Normalised(value)] = fileKind;
        else files.emplace(Normalised(value), fileKind);
    }
    for (const TiXmlElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement())
        CollectFiles(*child, kind, music, files);
}
}  // namespace

ScriptWatch::~ScriptWatch()
{
    if (fd_ >= 0) close(fd_);
}

std::map<std::string, ScriptWatch::Kind> ScriptWatch::NamedFiles(const std::string& script)
{
    return NamedFiles(LoadedScript(script));
}

std::map<std::string, ScriptWatch::Kind> ScriptWatch::NamedFiles(const LoadedScript& script)
{
    // The script is always in the map, even when it fails to parse, so that saving a fixed script
    // is still noticed.
    std::map<std::string, Kind> files{{Normalised(script.Path()), Kind::script}};
    if (script.Error()) return files;
    const TiXmlElement* root = script.Document().FirstChildElement("demoproject");
    if (!root) return files;
    const TiXmlElement* project = root->FirstChildElement("engineDEMO");
    const char* music = project ? project->Attribute("mp3name") : nullptr;
    // Collecting starts at the root, so attributes of demoproject itself count too, first as
    // others.
    CollectFiles(*root, Kind::others, music, files);
    return files;
}

bool ScriptWatch::Start(std::string& error)
{
    // IN_NONBLOCK makes Poll's read return at once when nothing waits.
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
        error = std::string("cannot watch files: ") + std::strerror(errno);
        return false;
    }
    // Refresh runs only after fd_ is set, since WatchFolderOf adds nothing while fd_ is negative.
    Refresh();
    return true;
}

void ScriptWatch::Refresh()
{
    // files_ is replaced whole, so a file the script no longer names maps to no kind; folders
    // watched before stay watched.
    files_ = NamedFiles(script_);
    for (const auto& [file, kind] : files_) WatchFolderOf(file);
}

void ScriptWatch::WatchFolderOf(const std::string& file)
{
    // "scenes/city.ase" gives "scenes"; "city.ase" gives an empty parent, normalised to ".".
    const std::string folder = Normalised(fs::path(file).parent_path());
    if (fd_ < 0 || watchedFolders_.count(folder)) return;
    const int watch = inotify_add_watch(fd_, folder.c_str(), kChangeEvents);
    if (watch < 0) return;   // a folder that cannot be watched: its files count as unchanged
    // The set keeps each folder from being watched twice; folders_ maps the watch descriptor an
    // event carries back to its folder.
    watchedFolders_.insert(folder);
    folders_[watch] = folder;
}

ScriptWatch::Changes ScriptWatch::Poll()
{
    Changes changes;
    if (fd_ < 0) return changes;
    // The alignment lets the event headers be read in place.
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd_, buffer, sizeof buffer);
        if (got <= 0) break;   // nothing more waiting (EAGAIN), or an error
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Each record is the fixed header followed by len bytes of name, so the next one
            // starts there.
            at += ssize_t(sizeof(inotify_event) + event->len);
            const auto folder = folders_.find(event->wd);
            // Events without a name concern the watched folder itself, not a file in it.
            if (folder == folders_.end() || event->len == 0) continue;
            // Folder "." and name "demotest.xml" join to "./demotest.xml", normalised to
            // "demotest.xml", the script's own key.
            const auto file = files_.find(Normalised(fs::path(folder->second) / event->name));
            if (file == files_.end()) continue;
            switch (file->second) {
            case Kind::script: changes.script = true; break;
            case Kind::scenes: changes.scenes = true; break;
            case Kind::music: changes.music = true; break;
            case Kind::others: changes.others = true; break;
            case Kind::shaders: changes.shaders = true; break;
            case Kind::written: break;
            }
        }
    }
    // Flags are set over all drained events, so many writes to one file read as one change.
    return changes;
}
