/*
 * Reads the back buffer into per-frame slots. When the driver reports OpenGL 4.4 and every needed
 * entry point resolves, each slot owns a pixel-pack buffer with immutable storage that is mapped
 * persistently once. Start then only queues glReadPixels into that buffer plus a fence, and
 * Collect waits on the fence and returns the mapping itself. Otherwise, or when
 * SetBuffersDisabled(true) was called before construction, Start reads synchronously into the
 * slot's own vector and Collect just returns it. Slots come from AddSlot, are driven Start then
 * Collect, and are torn down by Release under the same context.
 */
#include "VEK_PixelReadback.h"

#include "VEK_FrameCapture.h"
#include "vekPlatform.h"

#include <cstdio>

namespace {
// How long one wait for a frame's pixels lasts before it is asked again (the driver
// finished them frames ago; this only bounds a single call).
constexpr GLuint64 kFenceWaitNanoseconds = 1000000000;
// The same flags go to glBufferStorage and glMapBufferRange, because a persistent read mapping
// needs them in the storage flags. Coherence makes the pixels visible once the fence signals, with
// no extra barrier.
constexpr GLbitfield kMappedReading = GL_MAP_READ_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;

// Only the constructor reads this, so it affects readbacks constructed after it is set.
bool buffersDisabledForTest = false;

struct BufferApi {
    PFNGLGENBUFFERSPROC genBuffers = nullptr;
    PFNGLDELETEBUFFERSPROC deleteBuffers = nullptr;
    PFNGLBINDBUFFERPROC bindBuffer = nullptr;
    PFNGLBUFFERSTORAGEPROC bufferStorage = nullptr;
    PFNGLMAPBUFFERRANGEPROC mapBufferRange = nullptr;
    PFNGLUNMAPBUFFERPROC unmapBuffer = nullptr;
    PFNGLFENCESYNCPROC fenceSync = nullptr;
    PFNGLCLIENTWAITSYNCPROC clientWaitSync = nullptr;
    PFNGLDELETESYNCPROC deleteSync = nullptr;
};

template <typename Function>
bool Find(Function& function, const char* name)
{
    function = reinterpret_cast<Function>(plat::GetGLProcAddress(name));
    return function != nullptr;
}

// Persistent mapping is OpenGL 4.4 (buffer storage); the driver's version says whether
// the entry points it hands out may be used.
bool HasBufferStorage()
{
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int major = 0, minor = 0;
    if (!version || std::sscanf(version, "%d.%d", &major, &minor) != 2) return false;
    // "4.6.0" parses to 46 and passes; "3.3" gives 33 and fails.
    return major * 10 + minor >= 44;
}

// The entry points, or null when the driver cannot map buffers for good. Looked up once
// per process (the driver does not change); needs a current context.
const BufferApi* Buffers()
{
    // The lambda runs once, and a null result is cached as well. The first call therefore needs a
    // current context, or buffering stays off for the whole process.
    static const BufferApi* found = [] {
        static BufferApi api;
        // && stops at the first lookup that fails, but then the whole table is withheld, so no
        // half-filled table is ever returned.
        const bool complete = HasBufferStorage() && Find(api.genBuffers, "glGenBuffers") &&
                              Find(api.deleteBuffers, "glDeleteBuffers") && Find(api.bindBuffer, "glBindBuffer") &&
                              Find(api.bufferStorage, "glBufferStorage") &&
                              Find(api.mapBufferRange, "glMapBufferRange") && Find(api.unmapBuffer, "glUnmapBuffer") &&
                              Find(api.fenceSync, "glFenceSync") && Find(api.clientWaitSync, "glClientWaitSync") &&
                              Find(api.deleteSync, "glDeleteSync");
        return complete ? &api : nullptr;
    }();
    return found;
}
}  // namespace

void PixelReadback::SetBuffersDisabled(bool disabled) { buffersDisabledForTest = disabled; }

// bytes_ is computed in size_t so that width x height x 3 cannot overflow int; 800 x 600 gives
// 1,440,000 bytes.
PixelReadback::PixelReadback(int width, int height)
    : width_(width), height_(height), bytes_(size_t(width) * size_t(height) * 3), buffered_(!buffersDisabledForTest && Buffers() != nullptr)
{
}

int PixelReadback::AddSlot()
{
    Slot slot;
    const BufferApi* api = buffered_ ? Buffers() : nullptr;
    if (api) {
        api->genBuffers(1, &slot.buffer);
        api->bindBuffer(GL_PIXEL_PACK_BUFFER, slot.buffer);
        // The storage is immutable and holds one whole frame, so the mapping never has to be
        // redone.
        api->bufferStorage(GL_PIXEL_PACK_BUFFER, GLsizeiptr(bytes_), nullptr, kMappedReading);
        slot.mapped = static_cast<const unsigned char*>(
            api->mapBufferRange(GL_PIXEL_PACK_BUFFER, 0, GLsizeiptr(bytes_), kMappedReading));
        api->bindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        if (!slot.mapped) {
            // The driver refused: this slot and every later one read into plain memory.
            api->deleteBuffers(1, &slot.buffer);
            slot.buffer = 0;
        }
    }
    slots_.push_back(std::move(slot));
    return int(slots_.size()) - 1;
}

void PixelReadback::Start(int index)
{
    Slot& slot = slots_[size_t(index)];
    // A slot without a mapping takes the synchronous path: ReadBackBuffer fills memory at once, so
    // Collect has nothing to wait for.
    if (!slot.mapped) {
        ReadBackBuffer(width_, height_, slot.memory);
        return;
    }
    const BufferApi& api = *Buffers();
    // Alignment 1 keeps rows packed at width x 3 bytes, matching bytes_. The default of 4 would
    // pad a width of 801 from 2403 to 2404 bytes per row.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    api.bindBuffer(GL_PIXEL_PACK_BUFFER, slot.buffer);
    // With a pack buffer bound, the last argument is an offset into it, and the call returns
    // without waiting for the pixels.
    glReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    api.bindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // A slot started again before it was collected drops its old fence first.
    if (slot.fence) api.deleteSync(slot.fence);
    slot.fence = api.fenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

const unsigned char* PixelReadback::Collect(int index)
{
    Slot& slot = slots_[size_t(index)];
    if (!slot.mapped) return slot.memory.data();
    if (slot.fence) {
        const BufferApi& api = *Buffers();
        // The flush bit makes sure the fence is submitted, so the wait cannot stall on commands
        // the driver still holds. Each call is bounded to one second and repeated; any result
        // other than a timeout, a failure included, ends the loop.
        while (api.clientWaitSync(slot.fence, GL_SYNC_FLUSH_COMMANDS_BIT, kFenceWaitNanoseconds) == GL_TIMEOUT_EXPIRED) {
        }
        api.deleteSync(slot.fence);
        slot.fence = nullptr;
    }
    // This is the mapping itself, so the next Start on this slot overwrites the pixels the caller
    // holds.
    return slot.mapped;
}

void PixelReadback::Release()
{
    const BufferApi* api = Buffers();
    for (Slot& slot : slots_) {
        // Plain-memory slots own no GL objects; their vectors go with clear().
        if (!slot.buffer || !api) continue;
        if (slot.fence) api->deleteSync(slot.fence);
        api->bindBuffer(GL_PIXEL_PACK_BUFFER, slot.buffer);
        // After this, every pointer Collect returned for this slot is invalid.
        api->unmapBuffer(GL_PIXEL_PACK_BUFFER);
        api->bindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        api->deleteBuffers(1, &slot.buffer);
    }
    slots_.clear();
}
