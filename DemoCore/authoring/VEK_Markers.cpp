/*
 * Edits marker elements directly in the script text, splicing bytes into a copy so that every byte
 * outside the edit stays. Each edit scans the text, finds the first demoproject/engineDEMO and
 * lists its marker children in document order, so an index means the same marker for Read, Change
 * and Remove. Insert and Change then rescan their result and fail unless the marker at the
 * expected index reads back with the same name and formatted start. Remove does no such check.
 * Errors come back as text in `error`, and `edited` is set only when the splice is reached.
 */
#include "VEK_Markers.h"

#include "VEK_EventEdit.h"
#include "VEK_ScriptNumber.h"

namespace markers {
namespace {

// One scan of the text with the engineDEMO element's index (-1 when absent) and the marker element
// indexes into scan.elements.
struct Found {
    scriptscan::Scan scan;
    int project = -1;
    std::vector<int> markers;   // element indexes, in document order
};

bool Find(const std::string& text, Found& found, std::string& error)
{
    found.scan = scriptscan::ScanText(text);
    // The comma expression stores the reason and returns false in one statement; the same form
    // recurs below.
    if (!found.scan.error.empty()) return error = "the script does not parse: " + found.scan.error, false;
    const int root = found.scan.FirstChild(-1, "demoproject");
    // Without a demoproject the engineDEMO lookup is skipped, leaving -1.
    found.project = root < 0 ? -1 : found.scan.FirstChild(root, "engineDEMO");
    if (found.project < 0) return error = "the script has no demoproject/engineDEMO element", false;
    for (int m = found.scan.FirstChild(found.project, kElement); m >= 0; m = found.scan.NextSibling(m, kElement))
        found.markers.push_back(m);
    return true;
}

const scriptscan::Element* Nth(const Found& found, int index, std::string& error)
{
    if (index < 0 || index >= int(found.markers.size())) {
        // Indexes are zero-based but the message counts from one: index 2 reports "marker 3".
        error = "the script has no marker " + std::to_string(index + 1);
        return nullptr;
    }
    return &found.scan.elements[std::size_t(found.markers[std::size_t(index)])];
}

// The edited text must read back with the marker as set: a maker's tag can be written so
// that an attribute added after it would be read as part of another.
bool ReadsBack(const std::string& edited, int index, const Marker& marker, std::string& error)
{
    Found found;
    if (!Find(edited, found, error)) return error = "the marker would not read back as set: " + error, false;
    const std::vector<Marker> read = Read(found.scan, found.project);
    // Starts are compared as FormatSeconds writes them, so a difference finer than that format
    // does not count; an index past the markers read fails.
    const bool same = index >= 0 && index < int(read.size()) && read[std::size_t(index)].name == marker.name &&
                      FormatSeconds(read[std::size_t(index)].start) == FormatSeconds(marker.start);
    if (!same) error = "the marker would not read back as set";
    return same;
}

// Starts with a space so it can follow the element name directly.
std::string Attributes(const Marker& marker)
{
    return " start=\"" + FormatSeconds(marker.start) + "\" name=\"" + scriptscan::EncodeValue(marker.name) + "\"";
}

// The raw bytes of a value as the attribute writes it, within its quotes (added to a value
// written without them).
void ReplaceValue(std::string& tag, std::size_t tagBegin, const scriptscan::Attribute& attribute, const std::string& value)
{
    // The value keeps its own quote, so only that quote is escaped; a value found without quotes
    // is wrapped in double quotes.
    const char quote = attribute.quote ? attribute.quote : '"';
    const std::string around = attribute.quote ? "" : "\"";
    // value_range is a position in the whole text, so tagBegin is subtracted to reach the same
    // bytes in the tag copy.
    tag.replace(attribute.value_range.begin - tagBegin, attribute.value_range.end - attribute.value_range.begin,
                around + scriptscan::EncodeValue(value, quote) + around);
}

}  // namespace

// A missing start reads as 0 and a missing name as empty, so every marker child yields exactly one
// entry.
std::vector<Marker> Read(const scriptscan::Scan& scan, int project)
{
    std::vector<Marker> read;
    for (int m = scan.FirstChild(project, kElement); m >= 0; m = scan.NextSibling(m, kElement)) {
        const scriptscan::Element& element = scan.elements[std::size_t(m)];
        const scriptscan::Attribute* start = element.Find("start");
        const scriptscan::Attribute* name = element.Find("name");
        read.push_back({start ? ScriptDouble(start->value.c_str()) : 0.0, name ? name->value : std::string()});
    }
    return read;
}

bool Insert(const std::string& text, const Marker& marker, std::string& edited, std::string& error)
{
    Found found;
    if (!Find(text, found, error)) return false;
    const scriptscan::Element& project = found.scan.elements[std::size_t(found.project)];
    if (project.self_closing) return error = "the script's engineDEMO closes itself: nothing can be added to it", false;
    // After the last child, indented as it is; in an empty section one step in from it.
    int last = -1;
    for (std::size_t i = std::size_t(found.project) + 1; i < found.scan.elements.size(); ++i)
        if (found.scan.elements[i].parent == found.project) last = int(i);
    const std::size_t close = project.end_tag.begin;
    const std::string lineEnd = scriptscan::LineEndOf(text, close);
    const std::string indent = last >= 0 ? scriptscan::IndentOf(text, found.scan.elements[std::size_t(last)].whole.begin)
                                         : scriptscan::IndentOf(text, project.start_tag.begin) + "    ";
    const std::string element = "<" + std::string(kElement) + Attributes(marker) + "/>";
    std::size_t lineStart = close;
    while (lineStart > 0 && (text[lineStart - 1] == ' ' || text[lineStart - 1] == '\t')) --lineStart;
    const bool ownLine = lineStart == 0 || text[lineStart - 1] == '\n' || text[lineStart - 1] == '\r';
    // With "  </engineDEMO>" on its own line and children indented "    ", the marker lands on a
    // new line "    <marker …/>" just above, and the end tag keeps its indent; otherwise it goes
    // straight before the end tag.
    if (ownLine)
        edited = text.substr(0, lineStart) + indent + element + lineEnd + text.substr(lineStart);
    else
        edited = text.substr(0, close) + element + text.substr(close);
    // The new marker must read back after all existing ones, at index markers.size().
    return ReadsBack(edited, int(found.markers.size()), marker, error);
}

bool Change(const std::string& text, int index, const Marker& marker, std::string& edited, std::string& error)
{
    Found found;
    if (!Find(text, found, error)) return false;
    const scriptscan::Element* element = Nth(found, index, error);
    if (!element) return false;
    const std::size_t begin = element->start_tag.begin;
    // A copy of the start tag only, edited and spliced back over the same bytes.
    std::string tag = text.substr(begin, element->start_tag.end - begin);
    // From the back, so that the earlier ranges still hold.
    const scriptscan::Attribute* start = element->Find("start");
    const scriptscan::Attribute* name = element->Find("name");
    std::string added;
    if (!start) added += " start=\"" + FormatSeconds(marker.start) + "\"";
    if (!name) added += " name=\"" + scriptscan::EncodeValue(marker.name) + "\"";
    // Missing attributes go at attributes_end, after every existing attribute, so the value ranges
    // replaced next still point at the right bytes.
    tag.insert(element->attributes_end - begin, added);
    // Whichever value comes later in the tag is replaced first: with start at 8 and name at 20,
    // changing name's length leaves start's offsets intact.
    const bool startFirst = start && (!name || start->value_range.begin < name->value_range.begin);
    const scriptscan::Attribute* later = startFirst ? name : start;
    const scriptscan::Attribute* earlier = startFirst ? start : name;
    for (const scriptscan::Attribute* attribute : {later, earlier})
        if (attribute) ReplaceValue(tag, begin, *attribute, attribute == start ? FormatSeconds(marker.start) : marker.name);
    edited = text.substr(0, begin) + tag + text.substr(element->start_tag.end);
    return ReadsBack(edited, index, marker, error);
}

bool Remove(const std::string& text, int index, std::string& edited, std::string& error)
{
    Found found;
    if (!Find(text, found, error)) return false;
    const scriptscan::Element* element = Nth(found, index, error);
    if (!element) return false;
    // The whole line goes when the marker has it to itself (blanks aside), otherwise only the
    // element's bytes.
    const scriptscan::Range line = scriptscan::LineOf(text, element->whole);
    edited = text.substr(0, line.begin) + text.substr(line.end);
    return true;
}

}  // namespace markers
