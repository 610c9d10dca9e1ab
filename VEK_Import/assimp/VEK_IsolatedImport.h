// The assimp conversion run in a child process of its own, so that a file that makes a
// reader allocate without end or fault ends that child only: the engine (or the tool)
// goes on and reports the file as not converted.
#pragma once

#include "VEK_AssimpImport.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace aseimport {

// The memory the child may take beyond what the process already holds grows with what
// it reads: kImportMemoryPerByte times the bytes of the input and of the files beside it
// (a glTF file's buffers and pictures, an OBJ file's materials), and never less than
// kImportMemoryFloor. The assimp-testmodels package's models need at most 125 MB (an
// 86 KB Blender file and a 3 KB AC file that subdivide their surfaces) and at most about
// 110 bytes for each byte of their files beyond a 20 MB start; a file of a few kilobytes
// that claims gigabytes is refused.
constexpr std::size_t kImportMemoryFloor = std::size_t(256) << 20;
constexpr std::size_t kImportMemoryPerByte = 256;

// The budget for the input at path: see above. The floor when its size cannot be read.
std::size_t ImportMemoryBudget(const std::string& path);

// ImportWithAssimp in a child process limited to memoryBudget more bytes of data (0: the
// input's ImportMemoryBudget); the result comes back through a pipe. A child that fails
// or is killed gives a result that is not ok, with a message naming the file.
AssimpResult ImportIsolated(const AssimpOptions& options, ImportLog& log, std::size_t memoryBudget = 0);

// What the child sent back through the pipe, read as untrusted bytes (the child ran a
// third-party reader on a maker's file): false when they are not a whole result.
bool ReadChildResult(const std::vector<std::uint8_t>& bytes, AssimpResult& result);

}  // namespace aseimport
