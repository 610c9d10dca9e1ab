/*
 * Reads the images of an open K2D file. IndexFile builds the record table, ReadImages caps how
 * many records are taken, and an ImageDecoder checks each record's slot, JPEG header size and
 * memory budget before it decodes the pixels. Each rejection or partial decode appends a message
 * naming the file to the shared ReadResult's problems. Images that pass, part-decoded ones
 * included, go into images in record order.
 */
#include "VEK_K2DImages.h"
#include "VEK_Format.h"

#include "VEK_JpegReader.h"
#include "VEK_K2DText.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

namespace k2d {
namespace {

class ImageDecoder {
public:
    ImageDecoder(std::FILE* file, const char* fileName, const ReadLimits& limits, ReadResult& result)
        : file_(file), fileName_(fileName ? fileName : ""), limits_(limits), result_(result)
    {
    }

    void Take(const Record& record, int number)
    {
        // slotCount 0 accepts any slot; with slotCount 4, slot 4 is refused and the message names
        // slots 0 to 3.
        if (limits_.slotCount > 0 && record.slot >= limits_.slotCount) {
            Problem(text::kBadSlot, number, record.slot, limits_.slotCount - 1);
            return;
        }
        Image image;
        image.record = number;
        image.slot = record.slot;
        if (ReadSize(record, image) && Decode(record, image)) result_.images.push_back(std::move(image));
    }

private:
    bool ReadSize(const Record& record, Image& image)
    {
        // Only the header is read here, so the size is checked before anything is allocated;
        // Decode seeks back to the same offset.
        if (std::fseek(file_, record.offset, SEEK_SET) != 0 || !reader_.ReadHeader(file_)) {
            Problem(text::kUndecodable, image.record, reader_.LastMessage());
            return false;
        }
        image.width = reader_.Width();
        image.height = reader_.Height();
        const int required = limits_.requiredSide;
        if (required > 0 && (image.width != uint32_t(required) || image.height != uint32_t(required))) {
            Problem(text::kWrongSize, image.record, image.width, image.height, required, required);
            return false;
        }
        // A 4096-pixel side caps one image at 4096 x 4096 x 3 = 50,331,648 bytes.
        if (image.width > uint32_t(kMaxImageSide) || image.height > uint32_t(kMaxImageSide)) {
            Problem(text::kTooLarge, image.record, image.width, image.height, kMaxImageSide);
            return false;
        }
        // Every image read here is uploaded: its pixels and its texture are counted together.
        if (!image.memory.Reserve(image.byteSize() + UploadedBytes(image.width, image.height, false))) {
            // Cap() >> 20 turns bytes into megabytes for the message, so 268,435,456 becomes 256.
            Problem(text::kOverBudget, image.record, image.width, image.height,
                    unsigned(ImageBudget::Show().Cap() >> 20));
            return false;
        }
        return true;
    }

    bool Decode(const Record& record, Image& image)
    {
        // Not zeroed up front: decoding writes every byte, and only a damaged image
        // needs the rows it never reached blanked.
        image.pixels.reset(new unsigned char[image.byteSize()]);
        if (std::fseek(file_, record.offset, SEEK_SET) == 0 &&
            reader_.Decode(file_, image.pixels.get(), image.byteSize()))
            return true;
        // How far decoding got decides the outcome: an early end drops the image, zero rows leaves
        // nothing usable, and anything else is kept as a partial image.
        const uint32_t rows = reader_.RowsDecoded();
        if (reader_.EndedEarly()) {
            Problem(text::kEndsEarly, image.record, reader_.LastMessage());
            return false;
        }
        if (rows == 0) {
            Problem(text::kUndecodable, image.record, reader_.LastMessage());
            return false;
        }
        // The min keeps a row count past the buffer inside it; 100 rows of a 640-wide image keep
        // 192,000 bytes and zero the rest to black.
        const std::size_t decoded = std::min(std::size_t(rows) * image.width * 3, image.byteSize());
        std::memset(image.pixels.get() + decoded, 0, image.byteSize() - decoded);
        Problem(text::kPartlyDecoded, image.record, reader_.LastMessage());
        return true;
    }

    template <typename... Args>
    void Problem(const char* format, Args... args)
    {
        // fileName_ is always passed as the first argument, matching message texts that begin with
        // the file's name.
        result_.problems.push_back(FormatText(format, fileName_, args...));
    }

    std::FILE* file_;
    const char* fileName_;
    const ReadLimits& limits_;
    ReadResult& result_;
    JpegReader reader_;
};
}  // namespace

ReadResult ReadImages(std::FILE* file, const char* fileName, Layout layout, bool withMask, const ReadLimits& limits)
{
    ReadResult result;
    const Index index = IndexFile(file, layout, withMask);
    if (!index.ok()) {
        result.damaged = true;
        result.problems.push_back(FormatText(text::kDamaged, fileName ? fileName : "", index.error.c_str()));
        return result;
    }
    const int stored = int(index.records.size());
    result.storedImages = stored;
    int taken = stored;
    // Records past maxImages are never decoded; with 300 stored and the default 255, records 0 to
    // 254 are taken, storedImages stays 300, and both counts are reported.
    if (taken > limits.maxImages) {
        taken = limits.maxImages;
        result.problems.push_back(FormatText(text::kTooMany, fileName ? fileName : "", stored, taken));
    }
    ImageDecoder decoder(file, fileName, limits, result);
    // The index position is passed as the record number, so messages and Image::record count from
    // 0.
    for (int i = 0; i < taken; ++i) decoder.Take(index.records[std::size_t(i)], i);
    return result;
}

}  // namespace k2d
