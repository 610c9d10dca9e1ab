// vekframe: turns one frame the player captured (binary PPM) into a PNG picture, cut to a
// rectangle and made smaller if asked.
#include "VEK_CommandLine.h"
#include "VEK_FramePicture.h"
#include "VEK_OutputFile.h"
#include "VEK_PngFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
constexpr char kUsage[] =
    "usage: vekframe IN.ppm OUT.png [--crop X,Y,W,H] [--width W]\n"
    "  --crop X,Y,W,H  keep only that rectangle (pixels, from the top left)\n"
    "  --width W       make the picture W pixels wide, the height in proportion (never larger)\n";

// 1 for a failure while reading, cropping or writing; 2 for arguments it cannot use.
enum ExitStatus { kOk = 0, kFailed = 1, kUsageError = 2 };

int Usage(std::FILE* out, int status)
{
    std::fputs(kUsage, out);
    return status;
}

// A whole number from 0 to 16384.
bool Whole(const std::string& text, int& value)
{
    long parsed = 0;
    if (!cmdline::ParseWhole(text.c_str(), 0, 16384, parsed)) return false;
    value = int(parsed);
    return true;
}

// Exactly four comma-separated numbers: a comma must follow each of the first three and none the
// fourth. "10,20,300,200" parses, while "1,2,3" fails at the third and "1,2,3,4,5" at the fourth.
bool ParseCrop(const std::string& text, int (&crop)[4])
{
    std::size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        const std::size_t comma = text.find(',', start);
        const bool last = i == 3;
        if (last != (comma == std::string::npos)) return false;
        if (!Whole(text.substr(start, last ? std::string::npos : comma - start), crop[i])) return false;
        start = comma + 1;
    }
    return true;
}

// The picture's rows bottom first, as the PNG writer takes them.
std::vector<unsigned char> BottomUp(const FramePicture& picture)
{
    // Copies each RGB row to the mirrored position: in a 4-row picture row 0 lands in slot 3 and
    // row 3 in slot 0.
    const std::size_t stride = std::size_t(picture.width) * 3;
    std::vector<unsigned char> rows(picture.rgb.size());
    for (int y = 0; y < picture.height; ++y)
        std::copy_n(&picture.rgb[std::size_t(y) * stride], stride, &rows[std::size_t(picture.height - 1 - y) * stride]);
    return rows;
}
}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) return Usage(stdout, kOk);
    if (args.size() < 2) return Usage(stderr, kUsageError);
    int crop[4] = {0, 0, 0, 0};
    bool cropped = false;
    int width = 0;
    // Options come after the two paths, each as a name and a value, hence the step of two. A
    // repeated option keeps its last value.
    for (std::size_t i = 2; i < args.size(); i += 2) {
        const bool hasValue = i + 1 < args.size();
        // --crop sets cropped only when all four numbers parse. --width needs a value above zero,
        // since Whole lets 0 through. Anything else, or a name without a value, is a usage error.
        if (args[i] == "--crop" && hasValue && ParseCrop(args[i + 1], crop)) cropped = true;
        else if (args[i] == "--width" && hasValue && Whole(args[i + 1], width) && width > 0) continue;
        else {
            std::fprintf(stderr, "vekframe: bad argument %s\n", args[i].c_str());
            return Usage(stderr, kUsageError);
        }
    }
    // Checked before anything is read, with the exit status outputfile defines for this case.
    if (const std::string clash = outputfile::OverwritesInput(args[1], {args[0]}); !clash.empty()) {
        std::fprintf(stderr, "vekframe: %s\n", clash.c_str());
        return outputfile::kOverwritesInputStatus;
    }
    for (const std::string& path : {args[0], args[1]})
        if (const std::string folder = outputfile::FolderInsteadOfFile(path); !folder.empty()) {
            std::fprintf(stderr, "vekframe: %s\n", folder.c_str());
            return kUsageError;
        }
    FramePicture picture;
    std::string error;
    if (!ReadPpmPicture(args[0], picture, error)) {
        std::fprintf(stderr, "vekframe: %s\n", error.c_str());
        return kFailed;
    }
    // Cropping comes before shrinking, so --width applies to the cut rectangle: --crop 0,0,800,600
    // --width 400 gives 400 x 300.
    if (cropped) {
        FramePicture part;
        if (!CropPicture(picture, crop[0], crop[1], crop[2], crop[3], part)) {
            std::fprintf(stderr, "vekframe: the rectangle %d,%d,%d,%d does not lie inside the %d x %d picture\n", crop[0],
                         crop[1], crop[2], crop[3], picture.width, picture.height);
            return kFailed;
        }
        picture = std::move(part);
    }
    // A width not below the picture's own leaves it unchanged.
    if (width > 0) picture = ShrinkPicture(picture, width);
    const std::vector<unsigned char> rows = BottomUp(picture);
    if (!WriteBottomUpPng(args[1], rows.data(), picture.width, picture.height, error)) {
        std::fprintf(stderr, "vekframe: %s\n", error.c_str());
        return kFailed;
    }
    return kOk;
}
