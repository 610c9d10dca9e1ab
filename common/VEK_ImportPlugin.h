// The scene import plug-in's interface, for the plug-in and the programs that load it.
//
// libVEK_Import.so exports one C function, GetPlugin, that creates an ImportPlugin. The
// host sets the paths, calls convertStep until it returns kImportDone or kImportFailed,
// and deletes the object. One conversion at a time; the plug-in writes "debug.log" in
// the working directory, unless the host names another place for it. Hosts load and run
// it through ImportPluginLibrary (VEK_ImportPluginLibrary.h).
#ifndef VEK_IMPORT_PLUGIN_H
#define VEK_IMPORT_PLUGIN_H

#include <cstddef>
#include <cstdint>

constexpr char kImportPluginFile[] = "libVEK_Import.so";   // loaded from beside the engine library
constexpr char kGetPluginSymbol[] = "GetPlugin";
constexpr char kImportLogFile[] = "debug.log";                // the log's name, in the working directory by default

// The log's line for a bitmap the conversion would not read (it lies outside the folders
// the conversion may read): "Bitmap NAME is not read: why". Hosts find them in the log.
constexpr char kRefusedBitmapStart[] = "Bitmap ";
constexpr char kRefusedBitmapMiddle[] = " is not read: ";

constexpr std::uint8_t kImportDone = 0;
constexpr std::uint8_t kImportFailed = 10;

// The operations keep this order: hosts call them through the object's table.
class ImportPlugin {
public:
    virtual ~ImportPlugin() = default;
    virtual void setOutputPath(const char* path) = 0;          // the scene file to write
    virtual void setEmbedTextures(std::uint8_t embed) = 0;     // append texture files (not loadable by the engine)
    virtual void setTexturePrefix(const char* prefix) = 0;     // put before bitmap names when embedding
    virtual void setConsoleMessages(std::uint8_t on) = 0;      // a message box per object and material
    virtual void setInputPath(const char* path) = 0;           // the ASE text scene to read
    // Converts; kImportDone (also on every call after a success, changing nothing) or
    // kImportFailed (after its message box; the output file is left as it was).
    virtual std::uint8_t convertStep() = 0;
    // Copies the text of "debug.log" and a terminating zero into buffer, cut to size bytes
    // in all; returns the log's full length, so a call with size 0 asks for the size.
    virtual std::size_t readLog(char* buffer, std::size_t size) = 0;
    // Where the log goes instead of "debug.log" in the working directory (a tool run in
    // any folder writes it beside its output); an empty path: no log file at all.
    virtual void setLogPath(const char* path) = 0;
    // Adds a folder the conversion may read from: the input and every file it names (bitmaps,
    // buffers) must lie inside one of them or the texture folder it writes into, also through
    // links. Without any, the working directory (the show's folder) is the one; a
    // command-line tool gives the input's folder.
    virtual void allowReadsFrom(const char* folder) = 0;
    // The one animation of the scene to keep, by name; without it (or with an empty name)
    // every animation that moves parts of its own is kept, played together. A name the
    // scene does not have fails the conversion. ASE scenes have one animation and ignore it.
    virtual void setAnimation(const char* name) = 0;
    // The source's up axis: 'y' (the default) or 'z', for a file whose format names none
    // (OBJ, PLY, STL) made by a Z-up tool; the scene is turned so that its Z is up. It
    // applies to every format read through assimp; ASE scenes are Z-up and ignore it.
    virtual void setUpAxis(char axis) = 0;
};

extern "C" {
// Creates a plug-in object, stores it in *out (when out is not null) and returns it.
typedef ImportPlugin* (*GetPluginFunction)(ImportPlugin** out);
}

#endif  // VEK_IMPORT_PLUGIN_H
