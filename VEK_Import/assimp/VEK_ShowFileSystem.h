// The files assimp reads, opened the show's way: a file it asks for (the scene itself, a
// glTF buffer, an OBJ's material library) is opened only when it lies inside the readable
// folders, is a regular file and fits the bound of a scene file, so a scene can name
// neither its maker's other files nor a FIFO that never ends.
#pragma once

#include "VEK_ShowFiles.h"

#include <assimp/DefaultIOSystem.h>

#include <string>
#include <vector>

namespace aseimport {

class ShowFileSystem final : public Assimp::DefaultIOSystem {
public:
    explicit ShowFileSystem(showfiles::Folders readable) : readable_(std::move(readable)) {}

    bool Exists(const char* path) const override;
    // Reading only; null for a file refused (the refusal is kept, see refusals()) or missing.
    Assimp::IOStream* Open(const char* path, const char* mode = "rb") override;
    void Close(Assimp::IOStream* stream) override;

    // Why each refused file was refused, in order ("FILE leaves the show's folder", "FILE is
    // not a regular file", ...): the conversion fails on the first.
    const std::vector<std::string>& refusals() const { return refusals_; }

private:
    // Empty when path may be read; else why not, noted among the refusals.
    std::string refusal(const char* path) const;

    showfiles::Folders readable_;
    mutable std::vector<std::string> refusals_;   // asking whether a file exists notes it too
};

}  // namespace aseimport
