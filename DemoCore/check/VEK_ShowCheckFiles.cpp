// The show checker's file readers: each opens a file the way the show's reader does and
// says why it would not load.
#include "audio/VEK_AudioDecoder.h"
#include "check/VEK_TrialConversion.h"
#include "VEK_CameraFile.h"
#include "VEK_JpegReader.h"
#include "VEK_K2DFile.h"
#include "VEK_K2DImages.h"
#include "VEK_OutputFile.h"
#include "VEK_PngReader.h"
#include "VEK_ShowCheckParts.h"
#include "VEK_ShowFiles.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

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
    // Decoded whole, as the engine decodes it: a damaged or cut picture is left out there.
    PngReader reader;
    if (std::fseek(file.get(), 0, SEEK_SET) != 0 || !reader.ReadHeader(file.get()))
        return std::string("is not a readable PNG (") + reader.LastMessage() + ")";
    const std::uint32_t side = std::uint32_t(k2d::kMaxImageSide);
    if (reader.Width() > side || reader.Height() > side)
        return "is " + std::to_string(reader.Width()) + " x " + std::to_string(reader.Height()) +
               " pixels, more than the engine's " + std::to_string(side) + " a side";
    std::vector<unsigned char> pixels(reader.ByteSize());
    if (std::fseek(file.get(), 0, SEEK_SET) != 0 || !reader.Decode(file.get(), pixels.data(), pixels.size()))
        return std::string("is not a readable PNG (") + reader.LastMessage() + ")";
    return "";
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

double MusicSeconds(const std::string& path)
{
    AudioDecoder decoder;
    std::string error;
    if (!decoder.Open(path.c_str(), 0, error) || decoder.Rate() <= 0) return 0;
    return double(decoder.Frames()) / decoder.Rate();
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

bool ConvertSourceRecords(const std::string& path, const std::string& output, const std::string& animation,
                          scenefile::SceneRecords& records, std::string& problem, std::vector<std::string>& refused)
{
    {
        // A source that does not read is reported in the words used for every other file
        // (the plug-in would only say that it cannot open it).
        scenefile::FileBytes bytes;
        if (!ReadBytes(path, bytes, problem)) return false;
    }
    const TrialConversion conversion(path, output, animation);
    if (!conversion.ok()) return problem = conversion.problem(), false;
    refused = conversion.refusedBitmaps();
    scenefile::FileBytes bytes;
    std::string error;
    scenefile::ReadError readError;
    if (!bytes.open(conversion.outputPath(), &error)) readError.what = error;
    else if (scenefile::ReadScene(bytes.data(), bytes.size(), records, &readError)) return true;
    return problem = "converts into a scene file the engine cannot load (" + readError.what + ")", false;
}

}  // namespace showcheck
