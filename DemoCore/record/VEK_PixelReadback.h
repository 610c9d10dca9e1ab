// PixelReadback: the recorder's frames read back from the back buffer without waiting for
// them. Each slot is a pixel-pack buffer mapped once for good: a frame read into it
// arrives while the next ones are drawn, and the recorder collects it a couple of frames
// later, when the driver is long done, and hands the mapped pixels to the writing thread
// as they are (no copy). A driver without buffer storage (before OpenGL 4.4) reads each
// frame into plain memory and waits for it, as a plain glReadPixels does.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstddef>
#include <vector>

class PixelReadback {
public:
    // For frames of width x height; needs the current context.
    PixelReadback(int width, int height);
    // Leaves the buffers to the context, which frees them with itself (it may be gone).
    ~PixelReadback() = default;
    PixelReadback(const PixelReadback&) = delete;
    PixelReadback& operator=(const PixelReadback&) = delete;

    // True when frames are read through mapped pixel-pack buffers.
    bool Buffered() const { return buffered_; }
    // A new slot for one frame in flight; its index.
    int AddSlot();
    // Starts reading the back buffer's pixels into slot (what it held is gone).
    void Start(int slot);
    // Waits until slot's pixels have arrived: width x height x 3 RGB bytes, rows bottom
    // first, valid until the slot is started again or the buffers are released.
    const unsigned char* Collect(int slot);
    // Deletes the buffers; needs the context that made them.
    void Release();

    // Lets a test play a driver without buffer storage.
    static void SetBuffersDisabled(bool disabled);

private:
    struct Slot {
        GLuint buffer = 0;
        const unsigned char* mapped = nullptr;
        GLsync fence = nullptr;
        std::vector<unsigned char> memory;   // without buffer storage
    };

    int width_;
    int height_;
    size_t bytes_;
    bool buffered_ = false;
    std::vector<Slot> slots_;
};
