// TimelineLabels: a block's name shortened to the room it has on its lane (up to the next
// block), so that the names of events close together do not run into each other.
#pragma once

#include <functional>
#include <string>

// The label whole when it fits `room` (as widthOf measures text); otherwise as many of its
// first characters as fit with "~" after them (whole UTF-8 characters); empty when not
// even one does.
std::string FitLabel(const std::string& label, float room, const std::function<float(const std::string&)>& widthOf);
