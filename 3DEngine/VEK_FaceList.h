// A face pass recorded once as a GL display list and replayed on later frames. Sent in
// immediate mode, a pass costs the driver three calls a corner every frame; replayed, the
// driver has the whole pass in one buffer, as if the mesh were a static vertex buffer.
//
// The caller says what the pass draws from as a signature (a hash of the mesh's arrays and
// the material's slots). A pass is recorded only once its signature has held for two
// draws in a row, so that a pass whose material moves every frame (a value track on its
// opacity) keeps being sent directly instead of being recorded every frame.
#pragma once

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// FNV-1a over the bytes of plain values: what a face pass depends on, in 64 bits.
class PassSignature {
public:
    template <typename T>
    void add(const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        for (unsigned char byte : bytes) hash_ = (hash_ ^ byte) * 0x100000001b3ull;
    }
    std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

class FaceList {
public:
    FaceList() = default;
    ~FaceList();
    FaceList(const FaceList&) = delete;
    FaceList& operator=(const FaceList&) = delete;

    // Draws the pass that draw() sends: from the list when it was recorded under this
    // signature, else directly (recording it first when the signature held since the last
    // draw). draw() must send the same commands for the same signature.
    template <typename Draw>
    void run(std::uint64_t signature, Draw draw)
    {
        if (recorded_ && signature == signature_) {
            glCallList(list_);
            return;
        }
        const bool steady = signature == signature_;
        signature_ = signature;
        recorded_ = false;
        if (!steady || !startRecording()) {
            draw();
            return;
        }
        draw();
        glEndList();
        recorded_ = true;
        glCallList(list_);
    }

private:
    // Opens the list for recording (made on first use); false when GL has no list to give.
    bool startRecording();

    GLuint list_ = 0;
    std::uint64_t signature_ = 0;
    bool recorded_ = false;
};
