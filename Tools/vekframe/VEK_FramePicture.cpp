/*
 * Reads a binary PPM (P6, 8-bit channels) into a FramePicture whose rgb holds three bytes per
 * pixel, top row first. It then cuts a rectangle from that picture or shrinks it by box averaging.
 * Reading checks the magic, three header numbers and the exact pixel byte count. Crop and shrink
 * each build a new picture and leave their input untouched.
 */
#include "VEK_FramePicture.h"

#include "VEK_ShowFiles.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>

namespace {
constexpr int kMaxSide = 16384;

// Lets unique_ptr close the file on every return of ReadPpmPicture.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// One header number after white space and comments; -1 when there is none.
long HeaderNumber(std::FILE* file)
{
    int c = std::fgetc(file);
    while (c == '#' || std::isspace(c)) {
        // '#' starts a comment that runs to the line's end.
        if (c == '#')
            while (c != '\n' && c != EOF) c = std::fgetc(file);
        c = std::fgetc(file);
    }
    long value = -1;
    while (c != EOF && std::isdigit(c)) {
        value = (value < 0 ? 0 : value) * 10 + (c - '0');
        // Values past 1000000 are refused while reading, which keeps the long from overflowing on
        // a long run of digits.
        if (value > 1000000) return -1;
        c = std::fgetc(file);
    }
    // The single white-space byte after the number is consumed. After the third number, the next
    // fread therefore starts exactly at the pixels.
    if (value >= 0 && !std::isspace(c)) return -1;   // one white-space byte ends every number
    return value;
}
}  // namespace

bool ReadPpmPicture(const std::string& path, FramePicture& picture, std::string& error)
{
    // Largest picture and its header: a regular file of more is no frame of ours.
    constexpr std::uint64_t kMaxPpmBytes = std::uint64_t(kMaxSide) * kMaxSide * 3 + 64;
    // The cap is 16384 x 16384 x 3 pixel bytes plus 64 for the header.
    std::unique_ptr<std::FILE, FileCloser> file(showfiles::OpenRegularFile(path, kMaxPpmBytes, &error));
    if (!file) return false;
    char magic[2] = {};
    if (std::fread(magic, 1, 2, file.get()) != 2 || magic[0] != 'P' || magic[1] != '6')
        return error = path + " is not a binary PPM picture", false;
    const long width = HeaderNumber(file.get()), height = HeaderNumber(file.get()), maximum = HeaderNumber(file.get());
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide || maximum != 255)
        return error = path + ": the PPM header is not one of 1 to 16384 pixels a side with 8-bit channels", false;
    picture.width = int(width);
    picture.height = int(height);
    // Width and height are at most 16384 here, so the byte count fits before the read.
    picture.rgb.resize(std::size_t(width) * std::size_t(height) * 3);
    if (std::fread(picture.rgb.data(), 1, picture.rgb.size(), file.get()) != picture.rgb.size())
        return error = path + " ends before its last pixel", false;
    return true;
}

bool CropPicture(const FramePicture& in, int x, int y, int w, int h, FramePicture& out)
{
    // x > in.width - w tests x + w > in.width without the sum overflowing. On a refusal, out is
    // untouched.
    if (x < 0 || y < 0 || w < 1 || h < 1 || x > in.width - w || y > in.height - h) return false;
    out.width = w;
    out.height = h;
    out.rgb.resize(std::size_t(w) * std::size_t(h) * 3);
    for (int row = 0; row < h; ++row)
        std::copy_n(&in.rgb[(std::size_t(y + row) * std::size_t(in.width) + std::size_t(x)) * 3], std::size_t(w) * 3,
                    &out.rgb[std::size_t(row) * std::size_t(w) * 3]);
    return true;
}

FramePicture ShrinkPicture(const FramePicture& in, int width)
{
    if (width >= in.width || width < 1) return in;
    FramePicture out;
    out.width = width;
    // Height in proportion, rounded down and at least 1: 1920 x 1080 at width 480 gives 270.
    out.height = std::max(1, int((long long)in.height * width / in.width));
    out.rgb.resize(std::size_t(out.width) * std::size_t(out.height) * 3);
    for (int y = 0; y < out.height; ++y) {
        // Each output pixel averages a box of source pixels: going from 1920 to 480 columns, x = 0
        // covers columns 0 to 3. max keeps every box at least one pixel wide and tall.
        const int top = int((long long)y * in.height / out.height);
        const int bottom = std::max(top + 1, int((long long)(y + 1) * in.height / out.height));
        for (int x = 0; x < out.width; ++x) {
            const int left = int((long long)x * in.width / out.width);
            const int right = std::max(left + 1, int((long long)(x + 1) * in.width / out.width));
            unsigned long sum[3] = {};
            for (int sy = top; sy < bottom; ++sy)
                for (int sx = left; sx < right; ++sx)
                    for (int c = 0; c < 3; ++c) sum[c] += in.rgb[(std::size_t(sy) * std::size_t(in.width) + std::size_t(sx)) * 3 + std::size_t(c)];
            const unsigned long count = (unsigned long)(bottom - top) * (unsigned long)(right - left);
            for (int c = 0; c < 3; ++c)
                out.rgb[(std::size_t(y) * std::size_t(out.width) + std::size_t(x)) * 3 + std::size_t(c)] =
                    static_cast<unsigned char>((sum[c] + count / 2) / count);
        }
    }
    return out;
}
