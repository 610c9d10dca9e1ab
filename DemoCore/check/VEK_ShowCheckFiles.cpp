// The show checker's file readers: each opens a file the way the show's reader does and
// says why it would not load.
#include "ase/VEK_AseConverter.h"
#include "assimp/VEK_AssimpImport.h"
#include "audio/VEK_AudioDecoder.h"
#include "assimp/VEK_IsolatedImport.h"
#include "VEK_CameraFile.h"
#include "VEK_JpegReader.h"
#include "VEK_K2DFile.h"
#include "VEK_OutputFile.h"
#include "VEK_PngReader.h"
#include "VEK_ShowCheckParts.h"
#include "VEK_ShowFiles.h"

#include <cstdio>
#include <filesystem>
#include <memory>

namespace showcheck {
namespace {
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The reader's reason without the path it begins with: a finding names the file first.
// A reason that does not begin with the path goes in brackets after what failed.
std::string WithoutPath(const std::string& reason, const std::string& path, const char* failed = "cannot be opened")
{
    const std::string prefix = path + " ";
    if (reason.compare(0, prefix.size(), prefix) == 0) return reason.substr(prefix.size());
    return std::string(failed) + " (" + reason + ")";
}

// The same for an image file (a JPEG, a PNG, a K2D file), opened into file.
std::string OpenProblem(const std::string& path, File& file)
{
    if (std::string problem = AccessProblem(path); !problem.empty()) return problem;
    std::string why;
    file.reset(showfiles::OpenRegularFile(path, showfiles::kMaxImageFileBytes, &why));
    return file ? "" : WithoutPath(why, path);
}

std::string JpegAt(std::FILE* file, long offset, const char* what)
{
    JpegReader reader;
    if (std::fseek(file, offset, SEEK_SET) == 0 && reader.ReadHeader(file)) return "";
    return std::string("holds no readable JPEG ") + what + " (" + reader.LastMessage() + ")";
}

// Every image of an indexed K2D file must be a JPEG the reader decodes.
std::string IndexProblem(std::FILE* file, const k2d::Index& index, const char* layout)
{
    if (!index.ok()) return std::string("is not a K2D file of layout ") + layout + " (" + index.error + ")";
    if (index.records.empty()) return "holds no image";
    for (const k2d::Record& record : index.records)
        if (std::string problem = JpegAt(file, record.offset, "image"); !problem.empty()) return problem;
    return "";
}
}  // namespace

std::string AccessProblem(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return "is missing";
    if (const std::string refusal = showfiles::ReadRefusal(path); !refusal.empty()) return WithoutPath(refusal, path);
    return "";
}

std::string JpegProblem(const std::string& path, unsigned width, unsigned height)
{
    File file;
    if (std::string problem = OpenProblem(path, file); !problem.empty()) return problem;
    JpegReader reader;
    if (!reader.ReadHeader(file.get())) return std::string("is not a readable JPEG (") + reader.LastMessage() + ")";
    if (width > 0 && (reader.Width() != width || reader.Height() != height))
        return "is " + std::to_string(reader.Width()) + " x " + std::to_string(reader.Height()) + " pixels, not " +
               std::to_string(width) + " x " + std::to_string(height);
    return "";
}

std::string TextureProblem(const std::string& path, bool withAlpha)
{
    if (!withAlpha) return JpegProblem(path);
    File file;
    if (std::string problem = OpenProblem(path, file); !problem.empty()) return problem;
    if (!PngReader::HasSignature(file.get())) return JpegProblem(path);
    PngReader reader;
    if (std::fseek(file.get(), 0, SEEK_SET) == 0 && reader.ReadHeader(file.get())) return "";
    return std::string("is not a readable PNG (") + reader.LastMessage() + ")";
}

std::string SkinFileProblem(const std::string& path, bool withMask)
{
    File file;
    if (std::string problem = OpenProblem(path, file); !problem.empty()) return problem;
    return IndexProblem(file.get(), k2d::IndexSkin(file.get(), withMask), "A (a skin)");
}

std::string SequenceFileProblem(const std::string& path)
{
    File file;
    if (std::string problem = OpenProblem(path, file); !problem.empty()) return problem;
    return IndexProblem(file.get(), k2d::IndexSequence(file.get()), "B (a sequence)");
}

std::string SlotFileProblem(const std::string& path)
{
    File file;
    if (std::string problem = OpenProblem(path, file); !problem.empty()) return problem;
    return IndexProblem(file.get(), k2d::IndexSlots(file.get()), "C (named slots)");
}

std::string MusicProblem(const std::string& path)
{
    if (std::string problem = AccessProblem(path); !problem.empty()) return problem;
    AudioDecoder decoder;
    std::string error;
    if (!decoder.Open(path.c_str(), 0, error)) return WithoutPath(error, path, "cannot be played");
    return "";
}

namespace {
// The whole file, as the scene loader and the converter take it.
bool ReadBytes(const std::string& path, scenefile::FileBytes& bytes, std::string& problem)
{
    if (problem = AccessProblem(path); !problem.empty()) return false;
    std::string error;
    if (!bytes.open(path, &error)) return problem = WithoutPath(error, path), false;
    return true;
}
}  // namespace

std::string CameraFileProblem(const std::string& path, scenefile::SceneRecords& records)
{
    if (std::string problem = AccessProblem(path); !problem.empty()) return problem;
    std::string error;
    return camerafile::ReadCameraFile(path, records, error) ? "" : WithoutPath(error, path);
}

bool ReadSceneRecords(const std::string& path, scenefile::SceneRecords& records, std::string& problem)
{
    scenefile::FileBytes bytes;
    if (!ReadBytes(path, bytes, problem)) return false;
    scenefile::ReadError readError;
    if (scenefile::ReadScene(bytes.data(), bytes.size(), records, &readError)) return true;
    problem = "is not a scene file the engine loads (byte " + std::to_string(readError.offset) + ": " +
              readError.what + ")";
    return false;
}

namespace {
// The bitmaps of a converted ASE scene that the import would not read, said as the import says it.
void AddRefusedBitmaps(const aseimport::ConvertResult& result, const std::string& path, const std::string& output,
                       std::vector<std::string>& refused)
{
    std::vector<std::string> bitmaps = result.bitmaps;
    for (const aseimport::CutoutTexture& cutout : result.cutouts)
        bitmaps.insert(bitmaps.end(), {cutout.colour, cutout.opacity});
    const std::string folder = aseimport::TextureFolderFor(output);
    for (const std::string& bitmap : bitmaps) {
        const aseimport::BitmapPlace place = aseimport::FindBitmap(bitmap, path, folder, {});
        if (place.path.empty() && !place.refusal.empty())
            refused.push_back("*BITMAP \"" + bitmap + "\" is not read: " + place.refusal);
    }
}
}  // namespace

bool ConvertSourceRecords(const std::string& path, const std::string& output, scenefile::SceneRecords& records,
                          std::string& problem, std::vector<std::string>& refused)
{
    scenefile::FileBytes bytes;
    if (!ReadBytes(path, bytes, problem)) return false;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    aseimport::ImportLog silent;   // no file: the checker leaves no debug.log behind
    if (!aseimport::IsAseSource(path, text)) {
        // Other formats go through assimp, in a child process as the plug-in runs it.
        aseimport::AssimpOptions options;
        options.inputPath = path;
        options.outputPath = output;
        aseimport::AssimpResult result = aseimport::ImportIsolated(options, silent);
        if (!result.ok) return problem = "does not convert (" + result.message + ")", false;
        records = std::move(result.scene.records);
        return true;
    }
    aseimport::ConvertOptions options;
    options.inputName = path;
    const aseimport::ConvertResult result = aseimport::ConvertAse(text, options, silent);
    if (!result.ok) return problem = "does not convert (" + result.message + ")", false;
    AddRefusedBitmaps(result, path, output, refused);
    scenefile::ReadError readError;
    if (scenefile::ReadScene(result.bytes.data(), result.bytes.size(), records, &readError)) return true;
    return problem = "converts into a scene file the engine cannot load (" + readError.what + ")", false;
}

}  // namespace showcheck
