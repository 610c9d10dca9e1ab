// The temporary files of outputs being written, removed when the program is ended by
// Ctrl+C (SIGINT), a termination request (SIGTERM) or its terminal closing (SIGHUP), so an
// interrupted tool leaves no hidden half-written file behind. Only where the program leaves
// the signal at its default: a program with a handler of its own ends its writes itself.
// At most 32 files are listed at once; more are still written, without the removal.
#pragma once

#include <string>

namespace outputfile {

// Creates a file from pattern as mkstemps does (pattern ends with "XXXXXX" and
// suffixLength more characters; it is filled in) and lists it for removal on those
// signals. The descriptor, or -1 with errno; listing is the file's place in the list.
int CreateTemporaryFile(std::string& pattern, int suffixLength, int& listing);

// Takes the file off the list (it was renamed into place or removed); listing becomes -1.
void Unlist(int& listing);

}  // namespace outputfile
