// The picture of a shader channel: a JPEG or PNG file of the show made into a texture
// whose first row is the picture's bottom row, so that texture coordinate (0, 0) is the
// picture's lower-left corner as fragment shaders expect.
#pragma once

#include "VEK_ImageBudget.h"

#include <GL/gl.h>

#include <string>

namespace shaderfx {

struct PictureSampling {
    bool repeat = false;   // wrap: repeat, or clamp to the edge
    bool linear = true;    // filter: linear, or nearest
    bool mipmap = false;   // linear between mipmap levels (implies linear)
};

class ChannelPicture {
public:
    ChannelPicture() = default;
    ~ChannelPicture() { Release(); }
    ChannelPicture(const ChannelPicture&) = delete;
    ChannelPicture& operator=(const ChannelPicture&) = delete;

    // Reads and uploads the picture; false with why (naming the file) when the show may not
    // read it, it is no JPEG or PNG that decodes, or it does not fit the image budget.
    // Needs a current context.
    bool Load(const std::string& path, const PictureSampling& sampling, std::string& why);
    void Release();
    GLuint Texture() const { return texture_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    GLuint texture_ = 0;
    int width_ = 0, height_ = 0;
    k2d::ImageMemory memory_;
};

}  // namespace shaderfx
