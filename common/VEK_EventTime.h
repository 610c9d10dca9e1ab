// Whether a timed event of the project script plays whole with its music, said the same by
// the show checker and the show editor.
#pragma once

#include <string>

// Why an event starting at `start` (holding to *end when it gives one) does not play whole
// with music of musicSeconds: it starts after the music's end and never fires, or its hold
// runs past the end and is cut short. Empty when it plays whole, or when the music's
// length is unknown (0).
std::string EventTimeProblem(const std::string& start, const std::string* end, double musicSeconds);
