// The ASE converter: one ASE text scene in, the bytes of one binary scene file out.
//
// It reads the geometry, materials, cameras and lights of a 3ds Max ASCII export and
// writes them in the scene file's field order; coordinates and angles pass through
// unchanged (the scene loader converts them). Nothing is written to disk here: the
// caller stores the bytes, so a failed conversion never leaves a partial file.
#pragma once

#include "VEK_AseText.h"
#include "scene/VEK_ImportLog.h"
#include "scene/VEK_TextureImport.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace aseimport {

struct ConvertOptions {
    std::string inputName;          // shown in messages
    std::string texturePrefix;      // put before bitmap names when textures are embedded
    bool embedTextures = false;     // append each texture file after its bitmap name
    bool consoleMessages = false;   // a message box for every converted object and material
    std::size_t maxOutputBytes = std::size_t(512) << 20;
    // Whether the converted bytes are read back as the engine would read them before they
    // are handed out (a scene it would refuse fails). Off only for a caller that makes the
    // same check itself, with UnreadableScene, while it stores the bytes.
    bool checkOutput = true;
    showfiles::Folders readable;    // where embedded texture files may be read from
};

// How far a conversion got: the section last completed.
enum class Stage : std::uint8_t { nothing = 0, objects = 1, materials = 2, cameras = 3, lights = 4 };

struct ConvertResult {
    bool ok = false;
    Stage stage = Stage::nothing;
    std::string caption;                // the failure's message box
    std::string message;
    std::vector<std::uint8_t> bytes;    // the scene file, when ok
    std::vector<std::string> bitmaps;   // the materials' bitmaps as the file writes them
    std::vector<CutoutTexture> cutouts; // the cut-out materials' textures to make
    std::string notice;                 // what was converted only approximately (empty: nothing)
};

// True when the file is for the ASE reader: its name ends in .ase (any case) or its text
// begins like a 3ds Max ASCII export (in its first kAseMarkBytes bytes). Other files go
// to the reader of their format.
constexpr std::size_t kAseMarkBytes = 256;
bool IsAseSource(const std::string& path, std::string_view fileBytes);

// Why the bytes of a converted scene would not load, as the message of a failed conversion
// says it; empty when they would load. Bytes with embedded textures are for other readers
// and not checked.
std::string UnreadableScene(const std::vector<std::uint8_t>& bytes, const ConvertOptions& options);

// Converts the bytes of an ASE file (8-bit or UTF-16 text). Progress goes to log.
ConvertResult ConvertAse(std::string_view fileBytes, const ConvertOptions& options, ImportLog& log);
// The same for a file still being read: its bytes come in at fileBytes, and arrived tells
// how many are there. Its blocks are indexed as they come; the conversion proper starts
// once all are there.
ConvertResult ConvertAse(const char* fileBytes, const ArrivedBytes& arrived, const ConvertOptions& options,
                         ImportLog& log);

}  // namespace aseimport
