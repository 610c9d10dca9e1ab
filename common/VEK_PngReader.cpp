#include "VEK_PngReader.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

namespace {
// Larger than any side the engine or the 2D side takes; libpng refuses a header past it.
constexpr png_uint_32 kLargestSide = 1u << 16;
// Bounds what one ancillary chunk (text, profiles) may make libpng allocate.
constexpr png_alloc_size_t kLargestChunk = 8u << 20;

// One libpng reading: its structures, released however the reading ends, and the text of
// the error that ended it.
struct Session {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::string* message;

    explicit Session(std::string& text) : message(&text)
    {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, &Session::Error, &Session::Warning);
        if (png) info = png_create_info_struct(png);
    }
    ~Session() { png_destroy_read_struct(&png, &info, nullptr); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    [[noreturn]] static void Error(png_structp png, png_const_charp text)
    {
        *static_cast<Session*>(png_get_error_ptr(png))->message = text ? text : "damaged PNG data";
        png_longjmp(png, 1);
    }
    static void Warning(png_structp, png_const_charp) {}
};

// Each step that libpng may leave by its error jump runs in a function of its own with
// nothing to destroy, so the jump skips no destructor.
bool ReadInfo(Session& session, std::FILE* stream)
{
    if (setjmp(png_jmpbuf(session.png))) return false;
    png_set_user_limits(session.png, kLargestSide, kLargestSide);
    png_set_chunk_malloc_max(session.png, kLargestChunk);
    png_init_io(session.png, stream);
    png_read_info(session.png, session.info);
    return true;
}

bool ExpandToRgba(Session& session)
{
    if (setjmp(png_jmpbuf(session.png))) return false;
    png_structp png = session.png;
    png_set_expand(png);            // palette to RGB, grey to 8 bits, tRNS to alpha
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    (void)png_set_interlace_handling(png);
    png_read_update_info(png, session.info);
    return png_get_rowbytes(png, session.info) == std::size_t(png_get_image_width(png, session.info)) * 4;
}

bool ReadRows(Session& session, png_bytep* rows)
{
    if (setjmp(png_jmpbuf(session.png))) return false;
    png_read_image(session.png, rows);
    return true;
}
}  // namespace

bool PngReader::HasSignature(std::FILE* stream)
{
    png_byte signature[8];
    return std::fread(signature, 1, sizeof signature, stream) == sizeof signature &&
           png_sig_cmp(signature, 0, sizeof signature) == 0;
}

bool PngReader::ReadHeader(std::FILE* stream)
{
    width_ = height_ = 0;
    message_.clear();
    Session session(message_);
    if (!session.info) return message_ = "out of memory", false;
    if (!ReadInfo(session, stream)) return false;
    width_ = png_get_image_width(session.png, session.info);
    height_ = png_get_image_height(session.png, session.info);
    return true;
}

bool PngReader::Decode(std::FILE* stream, unsigned char* pixels, std::size_t capacity)
{
    message_.clear();
    Session session(message_);
    if (!session.info) return message_ = "out of memory", false;
    if (!ReadInfo(session, stream) || !ExpandToRgba(session)) {
        if (message_.empty()) message_ = "unsupported PNG layout";
        return false;
    }
    width_ = png_get_image_width(session.png, session.info);
    height_ = png_get_image_height(session.png, session.info);
    if (ByteSize() > capacity) return message_ = "the picture is larger than its buffer", false;
    std::vector<png_bytep> rows(height_);
    for (std::uint32_t y = 0; y < height_; ++y) rows[y] = pixels + std::size_t(y) * width_ * 4;
    return ReadRows(session, rows.data());
}
