// The assimp conversion run in a child process of its own, so that a file that makes a
// reader allocate without end or fault ends that child only: the engine (or the tool)
// goes on and reports the file as not converted.
#pragma once

#include "VEK_AssimpImport.h"

#include <cstddef>

namespace aseimport {

// Memory the child may take beyond what the process already holds.
constexpr std::size_t kImportMemoryBudget = std::size_t(4) << 30;

// ImportWithAssimp in a child process limited to memoryBudget more bytes of data; the
// result comes back through a pipe. A child that fails or is killed gives a result that
// is not ok, with a message naming the file.
AssimpResult ImportIsolated(const AssimpOptions& options, ImportLog& log, std::size_t memoryBudget = kImportMemoryBudget);

}  // namespace aseimport
