#include "VEK_TrackFile.h"

#include "VEK_OutputFile.h"
#include "VEK_ScriptDocument.h"
#include "VEK_ScriptNumber.h"
#include "VEK_ScriptScanner.h"
#include "VEK_ShowFiles.h"

#include <tinyxml.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tracks {
namespace {

constexpr int kMinimumRows = 128;   // rows of a new file's sheet when its keys need fewer

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The number readers take the number at the start of a text ("12abc" is 12); a tracks file
// is written by a program, so anything but a whole number there is damage, not a style.
// digits, then optionally a point and digits, then optionally an exponent; blanks around.
bool IsWholeNumber(const char* text, bool integer)
{
    const char* p = text;
    while (IsBlank(*p)) ++p;
    if (*p == '-' || *p == '+') {
        if (integer) return false;
        ++p;
    }
    int digits = 0;
    while (IsDigit(*p)) ++p, ++digits;
    if (!integer && *p == '.') {
        ++p;
        while (IsDigit(*p)) ++p, ++digits;
    }
    if (digits == 0) return false;
    if (!integer && (*p == 'e' || *p == 'E')) {
        ++p;
        if (*p == '-' || *p == '+') ++p;
        if (!IsDigit(*p)) return false;
        while (IsDigit(*p)) ++p;
    }
    while (IsBlank(*p)) ++p;
    return *p == '\0';
}

Problem At(const TiXmlElement& element, std::string text) { return {element.Row(), element.Column(), std::move(text)}; }

// A parser that stops at the end of a file cut short names no place: the end is the place.
void PlaceAtEnd(std::string_view text, Problem& problem)
{
    const std::size_t lineStart = text.rfind('\n') == std::string_view::npos ? 0 : text.rfind('\n') + 1;
    problem.line = 1 + int(std::count(text.begin(), text.end(), '\n'));
    problem.column = 1 + int(text.size() - lineStart);
}

std::string Quoted(const char* text) { return std::string("\"") + text + "\""; }

// One key element into key; false (with the problem) when it is not a key to play.
bool ReadKey(const TiXmlElement& element, Key& key, std::vector<Problem>& problems)
{
    const char* row = element.Attribute("row");
    const char* value = element.Attribute("value");
    const char* interpolation = element.Attribute("interpolation");
    if (!row || !IsWholeNumber(row, true) || ScriptInteger(row) > INT32_MAX) {
        problems.push_back(At(element, "a key's row must be a whole number from 0 to 2147483647, not " +
                                           (row ? Quoted(row) : std::string("missing"))));
        return false;
    }
    if (!value || !IsWholeNumber(value, false) || !std::isfinite(ScriptDouble(value)) ||
        std::fabs(ScriptDouble(value)) > 3.4e38) {
        problems.push_back(At(element, "the key at row " + std::string(row) + " has no number as its value (" +
                                           (value ? Quoted(value) : std::string("missing")) + ")"));
        return false;
    }
    // The editor leaves the interpolation out of step keys.
    const long long mode = interpolation ? ScriptInteger(interpolation) : 0;
    if (interpolation && (!IsWholeNumber(interpolation, true) || mode >= kInterpolationCount)) {
        problems.push_back(At(element, "the key at row " + std::string(row) + " has interpolation=" +
                                           Quoted(interpolation) + ": 0 step, 1 linear, 2 smooth or 3 ramp"));
        return false;
    }
    key = {ScriptInt(row), ScriptFloat(value), Interpolation(mode)};
    return true;
}

void ReadTrack(const TiXmlElement& element, TrackStore& store, std::vector<Problem>& problems)
{
    const char* name = element.Attribute("name");
    if (!name || !*name) {
        problems.push_back(At(element, "a <track> without a name: its keys are not read"));
        return;
    }
    if (store.TrackIndex(name) != TrackStore::kNoTrack)
        problems.push_back(At(element, "the track " + Quoted(name) + " is given twice; its keys are read together"));
    const int index = store.AddTrack(name);
    for (const TiXmlElement* keyElement = element.FirstChildElement("key"); keyElement;
         keyElement = keyElement->NextSiblingElement("key")) {
        Key key;
        if (!ReadKey(*keyElement, key, problems)) continue;
        const std::vector<Key>& keys = store.At(index).Keys();
        if (std::any_of(keys.begin(), keys.end(), [&](const Key& earlier) { return earlier.row == key.row; }))
            problems.push_back(At(*keyElement, "the track " + Quoted(name) + " has two keys at row " +
                                                   std::to_string(key.row) + "; the later one is kept"));
        store.SetKey(index, key.row, key.value, key.interpolation);
    }
}

std::string NumberText(float value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);   // shortest that reads back the same
    return std::string(text, result.ptr);
}

TiXmlElement* FindOrAdd(TiXmlNode& parent, const char* name)
{
    if (TiXmlElement* found = parent.FirstChildElement(name)) return found;
    return parent.InsertEndChild(TiXmlElement(name))->ToElement();
}

void RemoveKeys(TiXmlElement& track)
{
    while (TiXmlElement* key = track.FirstChildElement("key")) track.RemoveChild(key);
}

void WriteKeys(TiXmlElement& element, const Track& track)
{
    for (const Key& key : track.Keys()) {
        TiXmlElement keyElement("key");
        keyElement.SetAttribute("row", key.row);
        keyElement.SetAttribute("value", NumberText(key.value).c_str());
        keyElement.SetAttribute("interpolation", int(key.interpolation));
        element.InsertEndChild(keyElement);
    }
}

// The rows of the editor's sheet: what the file says, or more when a key lies beyond.
void WriteRows(TiXmlElement& root, const TrackStore& store)
{
    long long needed = kMinimumRows;
    for (std::size_t i = 0; i < store.Count(); ++i) {
        const std::vector<Key>& keys = store.At(int(i)).Keys();
        if (!keys.empty()) needed = std::max(needed, keys.back().row + 1LL);
    }
    needed = std::min<long long>(needed, INT32_MAX);
    const char* rows = root.Attribute("rows");
    if (rows && ScriptInteger(rows) >= needed) return;
    root.SetAttribute("rows", int(needed));
}
}  // namespace

std::string FormatProblem(const std::string& file, const Problem& problem)
{
    if (problem.line <= 0) return problem.text;
    return file + ":" + std::to_string(problem.line) + ":" + std::to_string(problem.column) + ": " + problem.text;
}

bool TrackFile::Load(const std::string& path, TrackStore& store, std::vector<Problem>& problems)
{
    store = TrackStore{};
    text_.clear();
    places_.clear();
    onDisk_ = false;
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!showfiles::ReadRegularFile(path, showfiles::kMaxValueTrackBytes, bytes, &error)) {
        problems.push_back({0, 0, error});
        return false;
    }
    onDisk_ = true;
    return Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), store, problems);
}

bool TrackFile::Parse(std::string_view text, TrackStore& store, std::vector<Problem>& problems)
{
    const RowClock clock = store.clock;
    store = TrackStore{};
    store.clock = clock;
    text_.assign(text);
    places_.clear();
    TiXmlDocument document;
    if (const char* error = ParseScriptText(document, text)) {
        Problem problem{ScriptErrorRow(document), ScriptErrorColumn(document), std::string("does not parse: ") + error};
        if (problem.line <= 0) PlaceAtEnd(scriptscan::ParserText(text), problem);
        problems.push_back(problem);
        return false;
    }
    const TiXmlElement* root = document.RootElement();
    if (!root || std::strcmp(root->Value(), "sync") != 0) {
        problems.push_back({root ? root->Row() : 1, root ? root->Column() : 1,
                            "is not a tracks file: its root element must be <sync>"});
        return false;
    }
    if (const TiXmlElement* list = root->FirstChildElement("tracks"))
        for (const TiXmlElement* track = list->FirstChildElement("track"); track; track = track->NextSiblingElement("track")) {
            ReadTrack(*track, store, problems);
            if (const char* name = track->Attribute("name"); name && PlaceOf(name).line == 0)
                places_.push_back({name, track->Row(), track->Column()});
        }
    store.MarkSaved();
    return true;
}

Problem TrackFile::PlaceOf(std::string_view track) const
{
    for (const TrackPlace& place : places_)
        if (place.name == track) return {place.line, place.column, {}};
    return {};
}

std::string TrackFile::Text(const TrackStore& store) const
{
    if (!store.Edited() && !text_.empty()) return text_;
    TiXmlDocument document;
    const bool keep = !text_.empty() && !ParseScriptText(document, text_) && document.RootElement() &&
                      std::strcmp(document.RootElement()->Value(), "sync") == 0;
    if (!keep) {
        document = TiXmlDocument();
        document.InsertEndChild(TiXmlDeclaration("1.0", "utf-8", ""));
        document.InsertEndChild(TiXmlElement("sync"));
    }
    TiXmlElement& root = *document.RootElement();
    WriteRows(root, store);
    TiXmlElement& list = *FindOrAdd(root, "tracks");
    for (TiXmlElement* track = list.FirstChildElement("track"); track; track = track->NextSiblingElement("track"))
        RemoveKeys(*track);
    for (std::size_t i = 0; i < store.Count(); ++i) {
        const Track& track = store.At(int(i));
        TiXmlElement* element = list.FirstChildElement("track");
        while (element && (!element->Attribute("name") || track.Name() != element->Attribute("name")))
            element = element->NextSiblingElement("track");
        if (!element) {
            TiXmlElement added("track");
            added.SetAttribute("name", track.Name().c_str());
            element = list.InsertEndChild(added)->ToElement();
        }
        WriteKeys(*element, track);
    }
    TiXmlPrinter printer;
    printer.SetIndent("    ");
    document.Accept(&printer);
    return printer.Str();
}

bool TrackFile::Save(const std::string& path, TrackStore& store, std::string& error)
{
    if (std::string refusal = showfiles::WriteRefusal(path); !refusal.empty()) {
        error = path + " " + refusal;
        return false;
    }
    std::vector<std::uint8_t> current;
    const bool exists = showfiles::ReadRegularFile(path, showfiles::kMaxValueTrackBytes, current);
    if (exists && (!onDisk_ || std::string_view(reinterpret_cast<const char*>(current.data()), current.size()) != text_)) {
        error = path + " changed on disk since it was read: not overwritten (its changes would be lost)";
        return false;
    }
    const std::string bytes = Text(store);
    if (!outputfile::WriteAtomically(path, bytes.data(), bytes.size(), error)) return false;
    text_ = bytes;
    onDisk_ = true;
    store.MarkSaved();
    return true;
}

}  // namespace tracks
