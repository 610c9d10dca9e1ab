/*
 * Reads a tracks file into a TrackStore and writes the store back. Parse reads
 * <sync><tracks><track name><key row value interpolation/> with TinyXML and reports each damaged
 * element as a Problem with its line and column, skipping only that element. It also remembers the
 * text read (text_), each track's first place (places_) and the keys as read (written_). Text
 * picks what to save: the text read, unchanged, while the store is unedited; else SplicedText,
 * which rewrites only the changed tracks' key lines and keeps all other bytes; else PrintedText,
 * which prints the whole document anew. Save refuses a file changed on disk since it was read, and
 * after an atomic write takes the new bytes as the text read.
 */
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
    // Examples: "12", " 1.5e3 ", ".5" and "5." pass as numbers, while "12abc", ".", "1e" and "1e+"
    // fail; as integers, "+3" and "-1" fail too.
    const char* p = text;
    while (IsBlank(*p)) ++p;
    if (*p == '-' || *p == '+') {
        // Integers take no sign, which is how a negative row is refused.
        if (integer) return false;
        ++p;
    }
    int digits = 0;
    while (IsDigit(*p)) ++p, ++digits;
    if (!integer && *p == '.') {
        ++p;
        while (IsDigit(*p)) ++p, ++digits;
    }
    // digits counts both sides of the point, so "." alone has none.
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
    // The form is checked before ScriptInteger reads it, so "12abc" is never taken as 12;
    // 2147483648 is whole but too big for an int row.
    if (!row || !IsWholeNumber(row, true) || ScriptInteger(row) > INT32_MAX) {
        problems.push_back(At(element, "a key's row must be a whole number from 0 to 2147483647, not " +
                                           (row ? Quoted(row) : std::string("missing"))));
        return false;
    }
    // The double must also fit a float, so that the float the key keeps is finite: 1e39 is a
    // finite double and is refused.
    if (!value || !IsWholeNumber(value, false) || !std::isfinite(ScriptDouble(value)) ||
        std::fabs(ScriptDouble(value)) > 3.4e38) {
        problems.push_back(At(element, "the key at row " + std::string(row) + " has no number as its value (" +
                                           (value ? Quoted(value) : std::string("missing")) + ")"));
        return false;
    }
    // The editor leaves the interpolation out of step keys.
    const long long mode = interpolation ? ScriptInteger(interpolation) : 0;
    // A missing interpolation is step (0); a given one must be 0 to kInterpolationCount - 1, with
    // no sign.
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
    // A second <track> of a name already read is reported but not skipped: its keys go to the
    // index AddTrack returns for that name.
    if (store.TrackIndex(name) != TrackStore::kNoTrack)
        problems.push_back(At(element, "the track " + Quoted(name) + " is given twice; its keys are read together"));
    const int index = store.AddTrack(name);
    for (const TiXmlElement* keyElement = element.FirstChildElement("key"); keyElement;
         keyElement = keyElement->NextSiblingElement("key")) {
        Key key;
        if (!ReadKey(*keyElement, key, problems)) continue;
        const std::vector<Key>& keys = store.At(index).Keys();
        // Reported, then SetKey is called all the same, which is why the message says the later
        // key is the one kept.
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
    // InsertEndChild inserts a copy, and the returned inserted node is what the caller goes on
    // with.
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
        // The interpolation is written for every key, step keys too, though Parse takes a missing
        // one as step.
        keyElement.SetAttribute("interpolation", int(key.interpolation));
        element.InsertEndChild(keyElement);
    }
}

// The rows of the editor's sheet: what the file says, or more when a key lies beyond.
long long RowsNeeded(const TrackStore& store)
{
    // Example: with a last key at row 200, the sheet needs 201 rows; with keys only below row 127,
    // it needs 128. The cap keeps int(needed) in WriteRows within int.
    long long needed = kMinimumRows;
    for (std::size_t i = 0; i < store.Count(); ++i) {
        const std::vector<Key>& keys = store.At(int(i)).Keys();
        if (!keys.empty()) needed = std::max(needed, keys.back().row + 1LL);
    }
    return std::min<long long>(needed, INT32_MAX);
}

void WriteRows(TiXmlElement& root, const TrackStore& store)
{
    const long long needed = RowsNeeded(store);
    const char* rows = root.Attribute("rows");
    // Rows are only ever raised: rows="500" stays when 201 would do.
    if (rows && ScriptInteger(rows) >= needed) return;
    root.SetAttribute("rows", int(needed));
}

std::string KeyLine(const Key& key)
{
    return "<key row=\"" + std::to_string(key.row) + "\" value=\"" + NumberText(key.value) + "\" interpolation=\"" +
           std::to_string(int(key.interpolation)) + "\"/>";
}

// One replacement of the text: the bytes of range become text.
struct Splice {
    scriptscan::Range range;
    std::string text;
};

std::string Applied(std::string text, std::vector<Splice> splices)
{
    // From the end, so that each range still stands where the scan found it.
    std::stable_sort(splices.begin(), splices.end(), [](const Splice& a, const Splice& b) { return a.range.begin > b.range.begin; });
    for (const Splice& splice : splices)
        text.replace(splice.range.begin, splice.range.end - splice.range.begin, splice.text);
    return text;
}

// A nesting level's indent, as the file indents its tracks within the list.
std::string IndentStep(std::string_view text, const scriptscan::Element& list, const scriptscan::Element* track)
{
    // Example: a list indented two spaces whose first track is indented six gives a step of four
    // spaces. A track not indented beyond the list, or indented with different characters, gives
    // the default.
    if (track) {
        const std::string outer = scriptscan::IndentOf(text, list.start_tag.begin);
        const std::string inner = scriptscan::IndentOf(text, track->start_tag.begin);
        if (inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0) return inner.substr(outer.size());
    }
    return "    ";
}

std::string KeyLines(const std::vector<Key>& keys, const std::string& indent, const std::string& lineEnd)
{
    std::string lines;
    for (const Key& key : keys) lines += indent + KeyLine(key) + lineEnd;
    return lines;
}

// The keys of one track as the store has them: the line of a key that is as it was stays,
// the lines of keys changed or deleted go, and a new key's line goes before the first kept
// key after it (after the last key, or before the end tag, when none is).
void SpliceTrack(std::string_view text, const scriptscan::Scan& scan, int track, const std::string& step,
                 const std::vector<Key>& written, const std::vector<Key>& keys, std::vector<Splice>& splices)
{
    const scriptscan::Element& element = scan.elements[std::size_t(track)];
    const std::string lineEnd = scriptscan::LineEndOf(text, element.start_tag.begin);
    const std::string indent = scriptscan::IndentOf(text, element.start_tag.begin);
    // Example: <track name="x" /> becomes <track name="x">, then the key lines one step in, then
    // </track> at the track's indent.
    if (element.self_closing) {
        // <track name="x"/> opens, takes the keys, and closes.
        std::string tag(text.substr(element.start_tag.begin, element.start_tag.end - element.start_tag.begin));
        tag.erase(tag.size() - 2);   // "/>"
        while (!tag.empty() && (tag.back() == ' ' || tag.back() == '\t' || tag.back() == '\n' || tag.back() == '\r')) tag.pop_back();
        splices.push_back({element.start_tag, tag + ">" + lineEnd + KeyLines(keys, indent + step, lineEnd) + indent + "</track>"});
        return;
    }
    struct KeptLine {
        int row;
        std::size_t begin;
    };
    std::vector<KeptLine> kept;
    std::size_t afterKeys = std::string_view::npos;
    std::string keyIndent = indent + step;
    // The elements after the track that start before its end lie inside it; only its own <key>
    // children are looked at.
    for (int i = track + 1; i < int(scan.elements.size()) && scan.elements[std::size_t(i)].whole.begin < element.whole.end; ++i) {
        const scriptscan::Element& child = scan.elements[std::size_t(i)];
        if (child.parent != track || child.name != "key") continue;
        const scriptscan::Range line = scriptscan::LineOf(text, child.whole);
        // New key lines take the indent of the file's first key line.
        if (afterKeys == std::string_view::npos) keyIndent = scriptscan::IndentOf(text, child.start_tag.begin);
        // afterKeys ends as the end of the last key line, kept or not; it stays npos only in a
        // track with no key line at all.
        afterKeys = line.end;
        const scriptscan::Attribute* rowText = child.Find("row");
        // A row that is not a whole number becomes -1, which matches no key, so that line is
        // removed.
        const long long row = rowText && IsWholeNumber(rowText->value.c_str(), true) ? ScriptInteger(rowText->value.c_str()) : -1;
        auto at = [row](const std::vector<Key>& list) {
            return std::find_if(list.begin(), list.end(), [row](const Key& key) { return key.row == row; });
        };
        // A line stays only when its key is in both the written and the store keys, is equal in
        // both, and no earlier line of the same row stayed. With written row 8 = 1.0, a store row
        // 8 = 1.0 keeps the line, while a store row 8 = 2.0 removes it and inserts a new line.
        const bool same = at(written) != written.end() && at(keys) != keys.end() && *at(written) == *at(keys) &&
                          std::none_of(kept.begin(), kept.end(), [row](const KeptLine& line) { return line.row == row; });
        if (same) kept.push_back({int(row), line.begin});
        else splices.push_back({line, ""});
    }
    std::vector<Key> last;   // keys after every kept one, in a track without key lines
    for (const Key& key : keys) {
        if (std::any_of(kept.begin(), kept.end(), [&](const KeptLine& line) { return line.row == key.row; })) continue;
        // Example: with kept rows 0 and 16, a new key at row 8 goes before the line of row 16, and
        // one at row 20 goes after the last key line.
        const auto before = std::find_if(kept.begin(), kept.end(), [&](const KeptLine& line) { return line.row > key.row; });
        const std::size_t at = before != kept.end() ? before->begin : afterKeys;
        if (at == std::string_view::npos) {
            last.push_back(key);
            continue;
        }
        const std::string line = keyIndent + KeyLine(key) + lineEnd;
        // Inserts at one offset are joined into one splice so that they keep the store's order; as
        // two splices there, Applied would put them out in reverse.
        if (!splices.empty() && splices.back().range.begin == at && splices.back().range.end == at) splices.back().text += line;
        else splices.push_back({{at, at}, line});
    }
    if (last.empty()) return;
    const scriptscan::Range endLine = scriptscan::LineOf(text, element.end_tag);
    // An end tag that shares its line: the keys go on lines of their own before it.
    if (endLine.begin == element.end_tag.begin)
        splices.push_back({{endLine.begin, endLine.begin}, lineEnd + KeyLines(last, keyIndent, lineEnd) + indent});
    else
        splices.push_back({{endLine.begin, endLine.begin}, KeyLines(last, keyIndent, lineEnd)});
}

}  // namespace

std::string FormatProblem(const std::string& file, const Problem& problem)
{
    if (problem.line <= 0) return problem.text;
    return file + ":" + std::to_string(problem.line) + ":" + std::to_string(problem.column) + ": " + problem.text;
}

bool TrackFile::Load(const std::string& path, TrackStore& store, std::vector<Problem>& problems)
{
    // Everything is reset first, so a failed read leaves an empty store, no text and onDisk_
    // false; unlike Parse, this does not keep the store's clock.
    store = TrackStore{};
    text_.clear();
    places_.clear();
    written_.clear();
    onDisk_ = false;
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!showfiles::ReadRegularFile(path, showfiles::kMaxValueTrackBytes, bytes, &error)) {
        problems.push_back({0, 0, error});
        return false;
    }
    return ParseOnDisk(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), store, problems);
}

bool TrackFile::Parse(std::string_view text, TrackStore& store, std::vector<Problem>& problems)
{
    const RowClock clock = store.clock;
    store = TrackStore{};
    store.clock = clock;
    text_.assign(text);
    places_.clear();
    written_.clear();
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
    // A file without <tracks> loads as an empty store.
    if (const TiXmlElement* list = root->FirstChildElement("tracks"))
        for (const TiXmlElement* track = list->FirstChildElement("track"); track; track = track->NextSiblingElement("track")) {
            ReadTrack(*track, store, problems);
            // A name is recorded only when PlaceOf finds no place for it yet, so a name given
            // twice keeps its first place.
            if (const char* name = track->Attribute("name"); name && PlaceOf(name).line == 0)
                places_.push_back({name, track->Row(), track->Column()});
        }
    // Problems in single keys or tracks do not fail the parse: what was read becomes the written
    // keys, and MarkSaved starts the store unedited.
    RememberKeys(store);
    store.MarkSaved();
    return true;
}

bool TrackFile::ParseOnDisk(std::string_view text, TrackStore& store, std::vector<Problem>& problems)
{
    // Parse leaves onDisk_ as it is, so the check parse in SplicedText, on a separate TrackFile,
    // does not set it.
    onDisk_ = true;
    return Parse(text, store, problems);
}

void TrackFile::RememberKeys(const TrackStore& store)
{
    written_.clear();
    for (std::size_t i = 0; i < store.Count(); ++i) written_.push_back({store.At(int(i)).Name(), store.At(int(i)).Keys()});
}

bool TrackFile::Holds(const TrackStore& store) const
{
    // Tracks read from the file but no longer in the store are not looked at; a store track the
    // file never had counts only when it has keys.
    for (std::size_t i = 0; i < store.Count(); ++i) {
        const Track& track = store.At(int(i));
        const auto written = std::find_if(written_.begin(), written_.end(), [&](const TrackKeys& t) { return t.name == track.Name(); });
        if (written == written_.end() ? !track.Keys().empty() : written->keys != track.Keys()) return false;
    }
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
    // An unedited store saves the bytes read, byte for byte.
    if (!store.Edited() && !text_.empty()) return text_;
    if (std::optional<std::string> spliced = SplicedText(store)) return *spliced;
    return PrintedText(store);
}

// The text read with only the changed tracks' keys written anew; nullopt when its layout
// cannot take that (not read, does not scan, a track given twice, a list that closes itself),
// or when the result would not read back as the store.
std::optional<std::string> TrackFile::SplicedText(const TrackStore& store) const
{
    if (text_.empty()) return std::nullopt;
    const scriptscan::Scan scan = scriptscan::ScanText(text_);
    if (!scan.error.empty()) return std::nullopt;
    const int root = scan.FirstChild(-1, "sync");
    const int list = root < 0 ? -1 : scan.FirstChild(root, "tracks");
    // With no list to splice into, or one written as <tracks/>, the text goes to PrintedText.
    if (list < 0 || scan.elements[std::size_t(list)].self_closing) return std::nullopt;
    std::vector<Splice> splices;
    const scriptscan::Element& listElement = scan.elements[std::size_t(list)];
    const int firstTrack = scan.FirstChild(list, "track");
    const std::string step = IndentStep(text_, listElement, firstTrack < 0 ? nullptr : &scan.elements[std::size_t(firstTrack)]);
    std::string added;
    const std::string lineEnd = scriptscan::LineEndOf(text_, listElement.start_tag.begin);
    const std::string trackIndent = scriptscan::IndentOf(text_, listElement.start_tag.begin) + step;
    for (std::size_t i = 0; i < store.Count(); ++i) {
        const Track& track = store.At(int(i));
        const auto written = std::find_if(written_.begin(), written_.end(), [&](const TrackKeys& t) { return t.name == track.Name(); });
        // Unchanged tracks are skipped: those whose keys equal the ones written, and those never
        // written that are still empty.
        if (written == written_.end() ? track.Keys().empty() : written->keys == track.Keys()) continue;
        int element = -1, count = 0;
        for (int at = firstTrack; at >= 0; at = scan.NextSibling(at, "track")) {
            const scriptscan::Attribute* name = scan.elements[std::size_t(at)].Find("name");
            if (!name || name->value != track.Name()) continue;
            if (count++ == 0) element = at;
        }
        // A name given twice leaves no single element to change.
        if (count > 1) return std::nullopt;
        if (element >= 0) {
            SpliceTrack(text_, scan, element, step, written == written_.end() ? std::vector<Key>{} : written->keys,
                        track.Keys(), splices);
            continue;
        }
        // A track the file does not have is added before the list's end tag, with its name escaped
        // by EncodeValue.
        added += trackIndent + "<track name=\"" + scriptscan::EncodeValue(track.Name()) + "\">" + lineEnd +
                 KeyLines(track.Keys(), trackIndent + step, lineEnd) + trackIndent + "</track>" + lineEnd;
    }
    if (!added.empty()) {
        const scriptscan::Range endLine = scriptscan::LineOf(text_, listElement.end_tag);
        if (endLine.begin == listElement.end_tag.begin) added = lineEnd + added + scriptscan::IndentOf(text_, listElement.start_tag.begin);
        splices.push_back({{endLine.begin, endLine.begin}, added});
    }
    // The editor's sheet reaches the last key.
    const long long needed = RowsNeeded(store);
    const scriptscan::Element& rootElement = scan.elements[std::size_t(root)];
    const scriptscan::Attribute* rows = rootElement.Find("rows");
    // rows is only raised. A quoted value is replaced alone, an unquoted attribute is replaced
    // whole, and a missing one is added after the root's attributes.
    if (!rows || ScriptInteger(rows->value.c_str()) < needed) {
        const std::string value = std::to_string(needed);
        if (rows && rows->quote) splices.push_back({rows->value_range, value});
        else if (rows) splices.push_back({rows->whole, " rows=\"" + value + "\""});
        else splices.push_back({{rootElement.attributes_end, rootElement.attributes_end}, " rows=\"" + value + "\""});
    }
    std::string text = Applied(text_, std::move(splices));
    // Read back, it must be the store: a layout the splicing misjudged is printed instead.
    TrackFile check;
    TrackStore reread;
    std::vector<Problem> problems;
    if (!check.Parse(text, reread, problems)) return std::nullopt;
    for (std::size_t i = 0; i < store.Count(); ++i) {
        const int index = reread.TrackIndex(store.At(int(i)).Name());
        // A store track that the reread text lacks must be keyless.
        const std::vector<Key>& keys = index == TrackStore::kNoTrack ? std::vector<Key>{} : reread.At(index).Keys();
        if (keys != store.At(int(i)).Keys()) return std::nullopt;
    }
    return text;
}

// Every key written from the store into the text's document (or a new one).
std::string TrackFile::PrintedText(const TrackStore& store) const
{
    TiXmlDocument document;
    // ParseScriptText returns no error text on success. The text read is kept as the document when
    // it parses with a <sync> root; otherwise a new document with a declaration is started.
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
    // Keys are removed from every track in the file first, including tracks the store no longer
    // has, so those end up without keys.
    for (TiXmlElement* track = list.FirstChildElement("track"); track; track = track->NextSiblingElement("track"))
        RemoveKeys(*track);
    for (std::size_t i = 0; i < store.Count(); ++i) {
        const Track& track = store.At(int(i));
        TiXmlElement* element = list.FirstChildElement("track");
        while (element && (!element->Attribute("name") || track.Name() != element->Attribute("name")))
            element = element->NextSiblingElement("track");
        if (!element && track.Keys().empty()) continue;   // only bound so far: nothing to write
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
    // A non-empty refusal from WriteRefusal stops the save before anything is read.
    if (std::string refusal = showfiles::WriteRefusal(path); !refusal.empty()) {
        error = path + " " + refusal;
        return false;
    }
    std::vector<std::uint8_t> current;
    const bool exists = showfiles::ReadRegularFile(path, showfiles::kMaxValueTrackBytes, current);
    // An existing file must still hold exactly the text held here, and this object must have it
    // from disk, read or saved; a missing file is simply written.
    if (exists && (!onDisk_ || std::string_view(reinterpret_cast<const char*>(current.data()), current.size()) != text_)) {
        error = path + " changed on disk since it was read: not overwritten (its changes would be lost)";
        return false;
    }
    const std::string bytes = Text(store);
    if (!outputfile::WriteAtomically(path, bytes.data(), bytes.size(), error)) return false;
    // This happens only after a successful write: the new bytes become the text a later Save
    // compares the file with, and their keys become the written ones.
    text_ = bytes;
    onDisk_ = true;
    RememberKeys(store);
    store.MarkSaved();
    return true;
}

}  // namespace tracks
