/*
 * Saves rendered frames as numbered binary PPM pictures. ReadBackBuffer copies the back buffer in
 * GL's bottom-up row order, and WriteBottomUpPpm writes the rows top-down through an atomic output
 * file. FrameCapture::Frame does both for every every_-th frame and stops capturing after the
 * first failed write. PpmFolder writes frames that are already read through the FrameSink
 * interface, counting the pictures it saves.
 */
#include "VEK_FrameCapture.h"

#include "VEK_OutputFile.h"

#include <GL/gl.h>

#include <cstdio>

namespace {
std::string FramePath(const std::string& folder, unsigned long long number)
{
    char name[64];
    // The number is zero-padded to six digits: frame 42 gives "/frame000042.ppm"; larger numbers
    // simply widen the name.
    std::snprintf(name, sizeof name, "/frame%06llu.ppm", number);
    return folder + name;
}

class PpmFolder final : public FrameSink {
public:
    // An interval of 0 or less is taken as 1, which writes each frame and avoids a modulo by zero.
    PpmFolder(std::string folder, long every) : folder_(std::move(folder)), every_(every > 0 ? every : 1) {}

    bool Write(const RecordedFrame& frame, std::string& error) override
    {
        // With every_ at 5, frames 0, 5, 10 and so on are written; the frames skipped still report
        // success.
        if (frame.number % static_cast<unsigned long long>(every_) != 0) return true;
        const std::string path = FramePath(folder_, frame.number);
        if (!WriteBottomUpPpm(path, frame.rgb, frame.width, frame.height)) {
            error = "cannot write " + path;
            return false;
        }
        ++pictures_;
        return true;
    }
    bool Finish(std::string&) override { return true; }
    std::string Summary() const override
    {
        return folder_ + ": " + std::to_string(pictures_) + " PPM pictures";
    }

private:
    std::string folder_;
    long every_;
    long long pictures_ = 0;
};
}  // namespace

void ReadBackBuffer(int width, int height, std::vector<unsigned char>& rgb)
{
    rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    // A pack alignment of 1 keeps rows at exactly width * 3 bytes, matching the size the vector
    // was resized to.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
}

bool WriteBottomUpPpm(const std::string& path, const unsigned char* rgb, int width, int height)
{
    // Each picture is whole or absent; a run of thousands skips the flush to the disk.
    outputfile::AtomicFile output(path, false);
    std::string error;
    if (!output.Open(error)) return false;
    std::FILE* file = output.stream();
    // The header gives the binary PPM form, the width and height, and a maximum sample value of
    // 255.
    std::fprintf(file, "P6\n%d %d\n255\n", width, height);
    // GL rows run bottom to top; a picture file's run top to bottom.
    const size_t stride = static_cast<size_t>(width) * 3;
    bool written = true;
    // The loop stops at the first short write, and the file is committed only when every row was
    // written.
    for (int row = height - 1; row >= 0 && written; --row)
        written = std::fwrite(rgb + static_cast<size_t>(row) * stride, 1, stride, file) == stride;
    return written && output.Commit(error);
}

void FrameCapture::Frame(unsigned long long number, int width, int height)
{
    // An empty folder means capture is off or was stopped by an earlier failure; frames with no
    // area are skipped.
    if (folder_.empty() || number % static_cast<unsigned long long>(every_) != 0 || width <= 0 || height <= 0) return;
    // pixels_ is reused from frame to frame, so its buffer is not reallocated for each capture.
    ReadBackBuffer(width, height, pixels_);
    const std::string path = FramePath(folder_, number);
    if (!WriteBottomUpPpm(path, pixels_.data(), width, height)) {
        std::fprintf(stderr, "demo: cannot write %s\n", path.c_str());
        folder_.clear();   // one message, not one per frame
    }
}

std::unique_ptr<FrameSink> OpenPpmFolder(const std::string& folder, long every)
{
    return std::make_unique<PpmFolder>(folder, every);
}
