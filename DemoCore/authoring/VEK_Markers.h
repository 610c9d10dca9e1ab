// Markers: named places on the show editor's timeline ("drop", "verse 2"), kept in the
// script as <marker start="…" name="…"/> children of engineDEMO. The player reads only the
// FX children there, so a marker never changes the show; the checker knows the element.
// Markers are edited as text, like the camera file's line: every other byte stays.
#pragma once

#include "VEK_ScriptScanner.h"

#include <string>
#include <vector>

struct Marker {
    double start = 0.0;
    std::string name;
    bool operator==(const Marker&) const = default;
};

namespace markers {

constexpr const char* kElement = "marker";

// The markers among the children of the scan's element `project`, in document order.
std::vector<Marker> Read(const scriptscan::Scan& scan, int project);

// The text with the marker as the last child of the first demoproject/engineDEMO, on a
// line of its own indented as the children before it. False with the reason when there is
// no such element or it closes itself.
bool Insert(const std::string& text, const Marker& marker, std::string& edited, std::string& error);
// The text with the index-th marker (document order) set to `marker`: its start and name
// replaced in place, everything else in its tag kept.
bool Change(const std::string& text, int index, const Marker& marker, std::string& edited, std::string& error);
// The text without the index-th marker (its line, when it has the line to itself).
bool Remove(const std::string& text, int index, std::string& edited, std::string& error);

}  // namespace markers
