#include "VEK_K2DPack.h"

#include "VEK_JpegReader.h"
#include "VEK_K2DFile.h"
#include "VEK_K2DText.h"
#include "VEK_OutputFile.h"
#include "VEK_ShowFiles.h"
#include "vekPlatform.h"

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

namespace k2d {
namespace {
using Bytes = std::vector<unsigned char>;

// An image file of at most this size also fits the format's 32-bit size fields.
static_assert(showfiles::kMaxImageFileBytes <= std::uint64_t(std::numeric_limits<int32_t>::max()));

// Why bytes are no JPEG a K2D reader takes (a PNG named as a skin's image, say): "is not
// a JPEG (…)"; empty when they are one.
std::string NotAJpeg(const Bytes& bytes)
{
    std::FILE* stream = bytes.empty() ? nullptr : fmemopen(const_cast<unsigned char*>(bytes.data()), bytes.size(), "rb");
    if (!stream) return "is empty";
    JpegReader reader;
    const bool jpeg = reader.ReadHeader(stream);
    std::fclose(stream);
    return jpeg ? std::string() : std::string("is not a JPEG (") + reader.LastMessage() + ")";
}

// Every input read whole and a JPEG; otherwise nothing is packed (a good K2D stays as it
// was) and the status names the input and why.
bool ReadInputs(const std::vector<const char*>& paths, std::vector<Bytes>& contents, PackStatus& status)
{
    contents.resize(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        std::string why;   // naming the file
        if (!paths[i]) why = "no file named";
        else if (showfiles::ReadRegularFile(paths[i], showfiles::kMaxImageFileBytes, contents[i], &why))
            if (const std::string notJpeg = NotAJpeg(contents[i]); !notJpeg.empty()) why = paths[i] + (" " + notJpeg);
        if (!why.empty()) {
            status = {PackResult::inputFailed, int(i), why};
            return false;
        }
    }
    return true;
}

// The packer's fixed message with what failed: "…, can't open JPG base (Data/x.png is not
// a JPEG (…))".
std::string WithReason(const char* message, const PackStatus& status)
{
    return status.reason.empty() ? message : std::string(message) + " (" + status.reason + ")";
}

void PutUint32(Bytes& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<unsigned char>(value >> shift));
}

// An image as stored: its bytes and the pad byte.
void PutImage(Bytes& out, const Bytes& jpeg)
{
    out.insert(out.end(), jpeg.begin(), jpeg.end());
    out.push_back(kPadByte);
}

void PutHeader(Bytes& out) { out.insert(out.end(), kHeaderText, kHeaderText + kHeaderSize); }

PackStatus WriteOutput(const char* outPath, const Bytes& bytes)
{
    std::string error;
    if (!outPath || !outputfile::WriteAtomically(outPath, bytes.data(), bytes.size(), error))
        return {PackResult::outputFailed, -1, error};
    return {};
}
}  // namespace

PackStatus WriteSkin(const char* outPath, const char* basePath, const char* maskPath)
{
    std::vector<const char*> paths{basePath};
    if (maskPath) paths.push_back(maskPath);
    std::vector<Bytes> inputs;
    PackStatus status;
    if (!ReadInputs(paths, inputs, status)) return status;
    Bytes out;
    PutHeader(out);
    PutUint32(out, uint32_t(inputs[0].size()));
    for (const Bytes& jpeg : inputs) PutImage(out, jpeg);  // the mask has no size field
    return WriteOutput(outPath, out);
}

PackStatus WriteSequence(const char* outPath, const std::vector<std::string>& inputs)
{
    if (inputs.size() > 255) return {PackResult::badEntry, 255, {}};
    std::vector<const char*> paths;
    for (const std::string& input : inputs) paths.push_back(input.c_str());
    std::vector<Bytes> contents;
    PackStatus status;
    if (!ReadInputs(paths, contents, status)) return status;
    Bytes out;
    PutHeader(out);
    PutUint32(out, uint32_t(contents.size()));
    for (const Bytes& jpeg : contents) {
        PutUint32(out, uint32_t(jpeg.size()));
        PutImage(out, jpeg);
    }
    return WriteOutput(outPath, out);
}

PackStatus WriteSlots(const char* outPath, const std::vector<SlotEntry>& entries)
{
    if (entries.size() > 255) return {PackResult::badEntry, 255, {}};
    std::vector<const char*> paths;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const SlotEntry& entry = entries[i];
        if (entry.name.size() > std::size_t(kMaxNameLength) || entry.slot < 0 || entry.slot > 255)
            return {PackResult::badEntry, int(i), {}};
        paths.push_back(entry.path.c_str());
    }
    std::vector<Bytes> contents;
    PackStatus status;
    if (!ReadInputs(paths, contents, status)) return status;
    Bytes out;
    PutHeader(out);
    out.push_back(0);  // reserved
    out.push_back(static_cast<unsigned char>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        out.push_back(static_cast<unsigned char>(entries[i].name.size()));
        out.insert(out.end(), entries[i].name.begin(), entries[i].name.end());
        out.push_back(static_cast<unsigned char>(entries[i].slot));
        PutUint32(out, uint32_t(contents[i].size()));
        PutImage(out, contents[i]);
    }
    return WriteOutput(outPath, out);
}

namespace {
// A show packs only its own files into its K2D files: an image that lies outside its folder
// (an absolute path, "..", a link leading out) would travel with the show. Refused with
// one message naming the attribute and the file; nothing is packed then.
bool MayPackFrom(const char* reader, const char* attribute, const char* path)
{
    const std::string why = showfiles::ReadRefusal(path ? path : "");
    if (why.empty()) return true;
    const std::string message = std::string(reader) + ": " + attribute + "=\"" + (path ? path : "") +
                                "\" is not packed: " + why + ".";
    plat::ShowMessage(text::kPackCaption, message.c_str());
    return false;
}
}  // namespace

bool PackSkin(const char* outPath, const char* basePath, const char* maskPath)
{
    if (!MayPackFrom("engine2D", "texturefile", basePath)) return false;
    if (maskPath && !MayPackFrom("engine2D", "texturemaskfile", maskPath)) return false;
    const PackStatus status = WriteSkin(outPath, basePath, maskPath);
    if (status.ok()) return true;
    const char* message = text::kPackSkinOutputFailed;
    if (status.result == PackResult::inputFailed)
        message = status.failedInput == 0 ? text::kPackBaseFailed : text::kPackMaskFailed;
    plat::ShowMessage(text::kPackCaption, WithReason(message, status).c_str());
    return false;
}

bool PackParticleAnimation(const std::vector<std::string>& inputs, const char* outPath)
{
    for (const std::string& input : inputs)
        if (!MayPackFrom("engine3D", "texturefile file", input.c_str())) return false;
    const PackStatus status = WriteSequence(outPath, inputs);
    if (status.ok()) return true;
    // Every input of the sequence is a "base" image in the packer's own words.
    const bool inputFault = status.result == PackResult::inputFailed;
    plat::ShowMessage(text::kPackCaption,
                      WithReason(inputFault ? text::kPackBaseFailed : text::kPackSequenceOutputFailed, status).c_str());
    return false;
}

}  // namespace k2d
