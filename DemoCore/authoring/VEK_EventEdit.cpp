#include "VEK_EventEdit.h"

#include "VEK_OutputFile.h"
#include "VEK_ScriptDocument.h"
#include "VEK_ScriptCameraFile.h"
#include "VEK_ScriptNumber.h"
#include "VEK_ShowFiles.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {
constexpr const char* kTempoAttribute = "bpm";

const EditAttribute* FindAttribute(const std::vector<EditAttribute>& attributes, const std::string& name)
{
    for (const EditAttribute& attribute : attributes)
        if (attribute.name == name) return &attribute;
    return nullptr;
}

std::vector<EditAttribute> AttributesOf(const scriptscan::Element& element)
{
    std::vector<EditAttribute> attributes;
    for (const scriptscan::Attribute& attribute : element.attributes) attributes.push_back({attribute.name, attribute.value});
    return attributes;
}

// The readers' own parser must read the script: the editor never takes, nor writes back,
// a script that the player would refuse.
bool ParsesAsScript(const std::string& text, std::string& error)
{
    // The player reads a script up to its first zero byte; the editor would edit the rest
    // as well and write back what the player never reads (found by fuzzing).
    if (const std::size_t zero = text.find('\0'); zero != std::string::npos) {
        const auto line = std::count(text.begin(), text.begin() + std::ptrdiff_t(zero), '\n') + 1;
        error = "line " + std::to_string(line) + ": a zero byte, where the player stops reading the script";
        return false;
    }
    TiXmlDocument document;
    const char* failure = ParseScriptText(document, text);
    if (!failure) return true;
    error = ScriptErrorRow(document) > 0 ? "line " + std::to_string(ScriptErrorRow(document)) + ": " + failure : failure;
    return false;
}

// The project section's element and its FX children, as the player's readers find them.
bool FindEvents(const scriptscan::Scan& scan, int& project, std::vector<int>& events, std::string& error)
{
    if (!scan.error.empty()) return error = "the script cannot be read: " + scan.error, false;
    const int root = scan.FirstChild(-1, "demoproject");
    project = root < 0 ? -1 : scan.FirstChild(root, "engineDEMO");
    if (project < 0) return error = "the script has no demoproject/engineDEMO element", false;
    for (int fx = scan.FirstChild(project, "FX"); fx >= 0; fx = scan.NextSibling(fx, "FX")) events.push_back(fx);
    return true;
}

// The positions in `origins` (-1 for none) of a longest run of increasing origins: the
// elements that can stay where they stand in the text while the others move around them.
std::vector<bool> LongestIncreasing(const std::vector<int>& origins)
{
    const int n = int(origins.size());
    std::vector<int> length(n, 0), previous(n, -1);
    int best = -1;
    for (int i = 0; i < n; ++i) {
        if (origins[i] < 0) continue;
        length[i] = 1;
        for (int j = 0; j < i; ++j)
            if (origins[j] >= 0 && origins[j] < origins[i] && length[j] + 1 > length[i]) {
                length[i] = length[j] + 1;
                previous[i] = j;
            }
        if (best < 0 || length[i] > length[best]) best = i;
    }
    std::vector<bool> staying(n, false);
    for (int i = best; i >= 0; i = previous[i]) staying[i] = true;
    return staying;
}

// The index in `now` of the first event that `before` did not hold as it is (each event
// of `before` matching one of `now` at most once); -1 when there is none.
int FirstNewEvent(const std::vector<EditEvent>& before, const std::vector<EditEvent>& now)
{
    std::vector<bool> matched(before.size(), false);
    for (std::size_t i = 0; i < now.size(); ++i) {
        bool found = false;
        for (std::size_t j = 0; j < before.size() && !found; ++j)
            if (!matched[j] && before[j] == now[i]) found = matched[j] = true;
        if (!found) return int(i);
    }
    return -1;
}
}  // namespace

// ---- EditEvent ---------------------------------------------------------------------

const std::string* EditEvent::Find(const std::string& name) const
{
    const EditAttribute* attribute = FindAttribute(attributes, name);
    return attribute ? &attribute->value : nullptr;
}

std::string EditEvent::Value(const std::string& name) const
{
    const std::string* value = Find(name);
    return value ? *value : std::string();
}

void EditEvent::Set(const std::string& name, const std::string& value)
{
    const auto found = std::find_if(attributes.begin(), attributes.end(),
                                    [&](const EditAttribute& attribute) { return attribute.name == name; });
    if (value.empty()) {
        if (found != attributes.end()) attributes.erase(found);
    } else if (found != attributes.end()) {
        found->value = value;
    } else {
        attributes.push_back({name, value});
    }
}

namespace {
// A time the editor can place, read as the player reads it.
double Seconds(const std::string& text) { return ScriptDouble(text.c_str()); }
}  // namespace

double EditEvent::Start() const { return Seconds(Value("start")); }

bool EditEvent::HasHold() const
{
    const std::string lane = Lane();
    return lane == "flash" || lane == "skin";
}

double EditEvent::End() const
{
    const std::string* end = Find("end");
    return end ? std::max(Start(), Seconds(*end)) : Start();
}

std::string EditEvent::Lane() const
{
    const std::string type = Value("type");
    const std::string eventClass = Value("class");
    if (type == "3d") return eventClass == "hitcam" ? "hitcam" : "3d";
    if (type != "2d") return "other";
    for (const char* known : {"flash", "skin", "layer", "glow", "radial", "r2txt"})
        if (eventClass == known) return eventClass;
    return "other";
}

EditEvent MovedTo(EditEvent event, double start)
{
    start = std::max(0.0, start);
    if (event.Find("end")) event.Set("end", FormatSeconds(event.End() + start - event.Start()));
    event.Set("start", FormatSeconds(start));
    return event;
}

std::string FormatSeconds(double seconds)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.3f", std::round(seconds * 1000.0) / 1000.0);
    std::string formatted = text;
    formatted.erase(formatted.find_last_not_of('0') + 1);
    if (formatted.back() == '.') formatted.pop_back();
    return formatted == "-0" ? "0" : formatted;
}

// ---- loading and editing ------------------------------------------------------------

bool EventEdit::ReadState(std::string text, State& state, std::string& error)
{
    if (!ParsesAsScript(text, error)) return false;
    scriptscan::Scan scan = scriptscan::ScanText(text);
    int project = -1;
    std::vector<int> events;
    if (!FindEvents(scan, project, events, error)) return false;
    auto base = std::make_shared<Base>();
    base->text = std::move(text);
    base->project = std::move(scan.elements[std::size_t(project)]);
    for (const int fx : events) base->elements.push_back(std::move(scan.elements[std::size_t(fx)]));
    base->projectAttributes = AttributesOf(base->project);
    base->markers = markers::Read(scan, project);
    state = {};
    for (std::size_t i = 0; i < base->elements.size(); ++i)
        state.events.push_back({AttributesOf(base->elements[i]), int(i), int(i)});
    if (const EditAttribute* bpm = FindAttribute(base->projectAttributes, kTempoAttribute)) state.bpm = bpm->value;
    state.base = std::move(base);
    return true;
}

bool EventEdit::Load(std::string text, std::string& error)
{
    State loaded;
    if (!ReadState(std::move(text), loaded, error)) return false;
    state_ = std::move(loaded);
    undo_.clear();
    redo_.clear();
    gesture_ = gestureRecorded_ = false;
    backupWritten_ = false;
    Changed();
    return true;
}

bool EventEdit::ReplaceText(std::string text, std::string& error)
{
    State replaced;
    if (!ReadState(std::move(text), replaced, error)) return false;
    if (replaced.base->text == Text()) return true;   // the same script: no step of undo
    Record();
    state_ = std::move(replaced);
    Finish();
    return true;
}

// The line goes into the text the events are spliced into; the FX elements stay what they
// were, so every edit of them stands.
bool EventEdit::AddCameraFile(const std::string& sceneName, const std::string& cameraFile, std::string& error)
{
    std::string inserted;
    if (!scriptcamerafile::InsertCameraFile(base().text, sceneName, cameraFile, inserted, error)) return false;
    return ReplaceBase(std::move(inserted), error);
}

bool EventEdit::ReplaceBase(std::string text, std::string& error)
{
    State read;
    if (!ReadState(std::move(text), read, error)) return false;
    if (read.base->elements.size() != base().elements.size())
        return error = "the line would change the show's events", false;
    Record();
    state_.base = std::move(read.base);
    Finish();
    return true;
}

int EventEdit::AddMarker(const Marker& marker, std::string& error)
{
    std::string edited;
    if (!markers::Insert(base().text, marker, edited, error) || !ReplaceBase(std::move(edited), error)) return -1;
    return int(Markers().size()) - 1;
}

bool EventEdit::SetMarker(int index, const Marker& marker, std::string& error)
{
    if (index >= 0 && index < int(Markers().size()) && Markers()[std::size_t(index)] == marker) return true;
    std::string edited;
    return markers::Change(base().text, index, marker, edited, error) && ReplaceBase(std::move(edited), error);
}

bool EventEdit::DeleteMarker(int index, std::string& error)
{
    std::string edited;
    return markers::Remove(base().text, index, edited, error) && ReplaceBase(std::move(edited), error);
}

double EventEdit::Bpm() const { return state_.bpm ? ScriptDouble(state_.bpm->c_str()) : 0.0; }

// Called before an edit: the state it changes becomes a step of undo (one per gesture).
void EventEdit::Record()
{
    before_ = state_;
    recordedNow_ = !(gesture_ && gestureRecorded_);
    if (!recordedNow_) return;
    undo_.push_back(state_);
    gestureRecorded_ = gesture_;
}

// Called after it: an edit that changed nothing is no step of undo.
void EventEdit::Finish()
{
    if (state_ == before_) {
        if (!recordedNow_) return;
        undo_.pop_back();
        if (gesture_) gestureRecorded_ = false;
        return;
    }
    redo_.clear();
    Changed();
}

// Puts the events marked in `placing` where their starts belong. A list still in order
// stays as it is (a drag back to where it began changes nothing); otherwise they are taken
// out and each goes after the events that start no later. The answer is every event's new
// index by its old one.
std::vector<int> EventEdit::Place(const std::vector<bool>& placing)
{
    std::vector<EditEvent>& events = state_.events;
    const int count = Count();
    std::vector<int> where(std::size_t(count), 0);
    for (int i = 0; i < count; ++i) where[std::size_t(i)] = i;
    bool inOrder = true;
    for (int i = 0; i < count && inOrder; ++i) {
        if (!placing[std::size_t(i)]) continue;
        const double start = events[std::size_t(i)].Start();
        inOrder = (i == 0 || events[std::size_t(i) - 1].Start() <= start) &&
                  (i + 1 == count || start <= events[std::size_t(i) + 1].Start());
    }
    if (inOrder) return where;
    std::vector<int> order, placed;
    for (int i = 0; i < count; ++i) (placing[std::size_t(i)] ? placed : order).push_back(i);
    const auto startOf = [&](int i) { return events[std::size_t(i)].Start(); };
    std::stable_sort(placed.begin(), placed.end(), [&](int a, int b) { return startOf(a) < startOf(b); });
    for (const int i : placed) {
        const auto place = std::upper_bound(order.begin(), order.end(), startOf(i),
                                            [&](double time, int other) { return time < startOf(other); });
        order.insert(place, i);
    }
    std::vector<EditEvent> sorted;
    sorted.reserve(events.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        where[std::size_t(order[k])] = int(k);
        sorted.push_back(std::move(events[std::size_t(order[k])]));
    }
    events = std::move(sorted);
    return where;
}

int EventEdit::Resort(int index)
{
    std::vector<bool> placing(state_.events.size(), false);
    placing[std::size_t(index)] = true;
    return Place(placing)[std::size_t(index)];
}

int EventEdit::Move(int index, double start)
{
    const std::vector<int> moved = MoveAll({index}, {start});
    return moved.empty() ? index : moved.front();
}

std::vector<int> EventEdit::MoveAll(const std::vector<int>& indexes, const std::vector<double>& starts)
{
    std::vector<bool> placing(state_.events.size(), false);
    Record();
    for (std::size_t k = 0; k < indexes.size() && k < starts.size(); ++k) {
        if (!Valid(indexes[k])) continue;
        EditEvent& event = state_.events[std::size_t(indexes[k])];
        event = MovedTo(std::move(event), starts[k]);
        placing[std::size_t(indexes[k])] = true;
    }
    const std::vector<int> where = Place(placing);
    Finish();
    std::vector<int> moved;
    for (std::size_t k = 0; k < indexes.size() && k < starts.size(); ++k)
        if (Valid(indexes[k])) moved.push_back(where[std::size_t(indexes[k])]);
    return moved;
}

int EventEdit::SetStart(int index, double start)
{
    if (!Valid(index)) return index;
    Record();
    EditEvent& event = state_.events[index];
    if (event.Find("end")) start = std::min(start, event.End());
    event.Set("start", FormatSeconds(std::max(0.0, start)));
    Finish();
    return Resort(index);
}

void EventEdit::SetEnd(int index, double end)
{
    if (!Valid(index)) return;
    Record();
    EditEvent& event = state_.events[index];
    event.Set("end", FormatSeconds(std::max(event.Start(), end)));
    Finish();
}

int EventEdit::SetAttribute(int index, const std::string& name, const std::string& value)
{
    if (!Valid(index) || name.empty()) return index;
    Record();
    state_.events[index].Set(name, value);
    Finish();
    return name == "start" ? Resort(index) : index;
}

int EventEdit::Add(const EditEvent& event)
{
    EditEvent added = event;
    added.content = -1;
    const std::vector<int> placed = AddAll({added});
    return placed.empty() ? -1 : placed.front();
}

std::vector<int> EventEdit::AddAll(const std::vector<EditEvent>& events)
{
    std::vector<EditEvent> added = events;
    for (EditEvent& event : added) event.content = -1;
    return Insert(std::move(added));
}

// Each copy goes right after its original, then where its start puts it.
std::vector<int> EventEdit::Duplicate(const std::vector<int>& indexes, double offset)
{
    std::vector<int> copyOf(state_.events.size(), -1);   // where each original's copy is
    bool any = false;
    for (const int index : indexes) any = any || Valid(index);
    if (!any || base().project.self_closing) return {};
    Record();
    std::vector<EditEvent> events;
    std::vector<bool> placing;
    std::vector<bool> copied(state_.events.size(), false);
    for (const int index : indexes)
        if (Valid(index)) copied[std::size_t(index)] = true;
    for (std::size_t i = 0; i < state_.events.size(); ++i) {
        events.push_back(state_.events[i]);
        placing.push_back(false);
        if (!copied[i]) continue;
        copyOf[i] = int(events.size());
        EditEvent copy = MovedTo(state_.events[i], state_.events[i].Start() + offset);
        copy.origin = -1;
        events.push_back(std::move(copy));
        placing.push_back(offset != 0.0);
    }
    state_.events = std::move(events);
    const std::vector<int> where = Place(placing);
    Finish();
    std::vector<int> copies;
    for (const int index : indexes)
        if (index >= 0 && index < int(copyOf.size()) && copyOf[std::size_t(index)] >= 0) {
            copies.push_back(where[std::size_t(copyOf[std::size_t(index)])]);
            copyOf[std::size_t(index)] = -1;   // asked twice, copied once
        }
    return copies;
}

// New events (their content an element of this script's, or none) placed by their starts.
std::vector<int> EventEdit::Insert(std::vector<EditEvent> events)
{
    // An engineDEMO that closes itself has no place for children without rewriting it.
    if (base().project.self_closing || events.empty()) return {};
    Record();
    const std::size_t first = state_.events.size();
    for (EditEvent& event : events) {
        event.origin = -1;
        state_.events.push_back(std::move(event));
    }
    std::vector<bool> placing(state_.events.size(), false);
    std::fill(placing.begin() + std::ptrdiff_t(first), placing.end(), true);
    const std::vector<int> where = Place(placing);
    Finish();
    return std::vector<int>(where.begin() + std::ptrdiff_t(first), where.end());
}

void EventEdit::Delete(int index) { DeleteAll({index}); }

void EventEdit::DeleteAll(const std::vector<int>& indexes)
{
    std::vector<bool> deleted(state_.events.size(), false);
    for (const int index : indexes)
        if (Valid(index)) deleted[std::size_t(index)] = true;
    if (std::find(deleted.begin(), deleted.end(), true) == deleted.end()) return;
    Record();
    std::vector<EditEvent> kept;
    for (std::size_t i = 0; i < state_.events.size(); ++i)
        if (!deleted[i]) kept.push_back(std::move(state_.events[i]));
    state_.events = std::move(kept);
    Finish();
}

void EventEdit::SetBpm(double bpm)
{
    std::optional<std::string> value;
    if (bpm > 0.0) value = FormatSeconds(bpm);
    if (value == state_.bpm) return;
    Record();
    state_.bpm = value;
    Finish();
}

void EventEdit::BeginGesture()
{
    gesture_ = true;
    gestureRecorded_ = false;
}

void EventEdit::RewindGesture()
{
    if (!gesture_ || !gestureRecorded_ || undo_.empty() || undo_.back() == state_) return;
    state_ = undo_.back();
    Changed();
}

void EventEdit::EndGesture()
{
    // A drag that ended where it began is no step of undo.
    if (gesture_ && gestureRecorded_ && !undo_.empty() && undo_.back() == state_) undo_.pop_back();
    gesture_ = gestureRecorded_ = false;
}

bool EventEdit::Undo() { return StepBack(undo_, redo_); }

bool EventEdit::Redo() { return StepBack(redo_, undo_); }

// Takes the state last kept in `from` and keeps the one it replaces in `to`.
bool EventEdit::StepBack(std::vector<State>& from, std::vector<State>& to)
{
    EndGesture();
    if (from.empty()) return false;
    to.push_back(std::move(state_));
    state_ = std::move(from.back());
    from.pop_back();
    stepped_ = FirstNewEvent(to.back().events, state_.events);
    Changed();
    return true;
}

// ---- writing -----------------------------------------------------------------------

// The element's start tag as written, with the attributes changed, removed and added that
// `after` asks for; everything else (blanks, quotes, order) as it was.
std::string EventEdit::SpliceTag(const scriptscan::Element& element, const std::vector<EditAttribute>& after) const
{
    std::string spliced;
    std::size_t position = element.start_tag.begin;
    const auto copyTo = [&](std::size_t end) {
        spliced.append(base().text, position, end - position);
        position = end;
    };
    for (const scriptscan::Attribute& attribute : element.attributes) {
        const EditAttribute* wanted = FindAttribute(after, attribute.name);
        if (!wanted) {
            copyTo(attribute.whole.begin);
            position = attribute.whole.end;
        } else if (wanted->value != attribute.value) {
            copyTo(attribute.value_range.begin);
            // A value the maker wrote without quotes gets them: it may hold blanks now.
            const char quote = attribute.quote ? attribute.quote : '"';
            const std::string around = attribute.quote ? "" : "\"";
            spliced += around + scriptscan::EncodeValue(wanted->value, quote) + around;
            position = attribute.value_range.end;
        }
    }
    copyTo(element.attributes_end);
    // An empty value without quotes ends at the tag's end ("name=>"): before an attribute
    // added after it, it gets its quotes, or the parser would take the next one as it.
    const scriptscan::Attribute* last = element.attributes.empty() ? nullptr : &element.attributes.back();
    bool bare = last && !last->quote && last->value_range.begin == last->value_range.end && FindAttribute(after, last->name) &&
                FindAttribute(after, last->name)->value.empty();
    for (const EditAttribute& attribute : after) {
        if (element.Find(attribute.name)) continue;
        if (bare) spliced += "\"\"";
        bare = false;
        spliced += " " + attribute.name + "=\"" + scriptscan::EncodeValue(attribute.value) + "\"";
    }
    copyTo(element.start_tag.end);
    return spliced;
}

// The whole element of an event: its start tag and, when it carries an element's content,
// that content and end tag as written.
std::string EventEdit::ElementText(const EditEvent& event) const
{
    if (event.content >= 0) {
        const scriptscan::Element& element = base().elements[std::size_t(event.content)];
        return SpliceTag(element, event.attributes) +
               base().text.substr(element.start_tag.end, element.whole.end - element.start_tag.end);
    }
    std::string text = "<FX";
    for (const EditAttribute& attribute : event.attributes)
        text += " " + attribute.name + "=\"" + scriptscan::EncodeValue(attribute.value) + "\"";
    return text + "/>";
}

std::vector<bool> EventEdit::StayingInPlace() const
{
    std::vector<int> origins;
    for (const EditEvent& event : state_.events) origins.push_back(event.origin);
    return LongestIncreasing(origins);
}

std::string EventEdit::Text() const
{
    using scriptscan::Range;
    const std::vector<bool> staying = StayingInPlace();
    const std::size_t elements = base().elements.size();
    // Where each element stands now: -1 when it moved or was deleted.
    std::vector<int> stayingEvent(elements, -1);
    std::vector<std::vector<int>> after(elements);   // events written after element k
    std::vector<int> beforeFirst;                     // before the first staying one
    int anchor = -1;
    for (std::size_t i = 0; i < state_.events.size(); ++i) {
        if (staying[i]) {
            anchor = state_.events[i].origin;
            stayingEvent[std::size_t(anchor)] = int(i);
        } else {
            (anchor >= 0 ? after[std::size_t(anchor)] : beforeFirst).push_back(int(i));
        }
    }
    const std::size_t sectionClose = base().project.end_tag.begin;
    const std::string defaultIndent = elements > 0 ? scriptscan::IndentOf(base().text, base().elements[0].whole.begin)
                                                   : scriptscan::IndentOf(base().text, sectionClose) + "    ";
    // Events on lines of their own, each with the indentation and line end of the place.
    const auto lines = [&](const std::vector<int>& events, const std::string& indent, const std::string& lineEnd) {
        std::string text;
        for (const int i : events) text += indent + ElementText(state_.events[std::size_t(i)]) + lineEnd;
        return text;
    };

    // Copies the script up to `at` (an element's or the close tag's '<') with events placed
    // before it: on lines of their own before its line's indentation, or, after other text
    // on its line, on new lines.
    const auto writeBefore = [&](std::string& text, std::size_t& position, std::size_t at, const std::vector<int>& events) {
        std::size_t lineStart = at;
        while (lineStart > position && (base().text[lineStart - 1] == ' ' || base().text[lineStart - 1] == '\t')) --lineStart;
        const bool atLineStart = lineStart == 0 || base().text[lineStart - 1] == '\n' || base().text[lineStart - 1] == '\r';
        const std::string lineEnd = scriptscan::LineEndOf(base().text, at);
        if (!atLineStart) lineStart = at;
        text.append(base().text, position, lineStart - position);
        if (!atLineStart && !events.empty()) text += lineEnd;
        text += lines(events, defaultIndent, lineEnd);
        text.append(base().text, lineStart, at - lineStart);
        position = at;
    };

    EditEvent tempo{base().projectAttributes, -1, -1};
    tempo.Set(kTempoAttribute, state_.bpm.value_or(""));
    std::string text = base().text.substr(0, base().project.start_tag.begin) + SpliceTag(base().project, tempo.attributes);
    std::size_t position = base().project.start_tag.end;
    bool firstWritten = false;
    for (std::size_t k = 0; k < elements; ++k) {
        const scriptscan::Element& element = base().elements[k];
        const Range line = scriptscan::LineOf(base().text, element.whole);
        if (stayingEvent[k] < 0) {   // moved elsewhere, or deleted: its line goes
            text.append(base().text, position, line.begin - position);
            position = line.end;
            continue;
        }
        writeBefore(text, position, element.whole.begin, firstWritten ? std::vector<int>{} : beforeFirst);
        firstWritten = true;
        text += ElementText(state_.events[std::size_t(stayingEvent[k])]);
        position = element.whole.end;
        const std::string indent = scriptscan::IndentOf(base().text, element.whole.begin);
        const std::string lineEnd = scriptscan::LineEndOf(base().text, element.whole.end);
        const bool wholeLine = line.end > element.whole.end && (base().text[line.end - 1] == '\n' || base().text[line.end - 1] == '\r');
        if (wholeLine) {
            text.append(base().text, position, line.end - position);
            position = line.end;
            text += lines(after[k], indent, lineEnd);
        } else {
            // The element shares its line: the events after it start new lines of their own.
            for (const int i : after[k]) text += lineEnd + indent + ElementText(state_.events[std::size_t(i)]);
        }
    }
    if (!firstWritten && !beforeFirst.empty()) writeBefore(text, position, sectionClose, beforeFirst);
    text.append(base().text, position, std::string::npos);
    return text;
}

// The written script must be one the player reads, with the events and tempo edited.
bool EventEdit::ReadsBackAsEdited(const std::string& text, std::string& error) const
{
    EventEdit again;
    if (!again.Load(text, error)) return error = "the edited script would not parse (" + error + ")", false;
    bool same = again.Events().size() == state_.events.size() && again.state_.bpm == state_.bpm;
    for (std::size_t i = 0; same && i < state_.events.size(); ++i)
        same = again.Events()[i].attributes == state_.events[i].attributes;
    if (!same) error = "the edited script would not read back as edited";
    return same;
}

bool EventEdit::Save(const std::string& path, std::string& error)
{
    // The file it replaces is kept whole as the backup: only a script the readers would take.
    std::error_code code;
    if (std::filesystem::is_regular_file(path, code) && std::filesystem::file_size(path, code) > showfiles::kMaxScriptBytes) {
        error = path + " is larger than 64 MB: not replaced";
        return false;
    }
    const std::string text = Text();
    if (!ReadsBackAsEdited(text, error)) {
        error = path + " not replaced: " + error;
        return false;
    }
    if (backupWritten_) return outputfile::WriteAtomically(path, text.data(), text.size(), error);
    if (!outputfile::ReplaceKeepingBackup(path, text.data(), text.size(), error)) return false;
    backupWritten_ = true;
    return true;
}
