#include "VEK_EventEdit.h"

#include "VEK_OutputFile.h"
#include "VEK_ScriptDocument.h"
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

std::string Join(const std::vector<std::string>& parts)
{
    std::string joined;
    for (const std::string& part : parts) joined += part;
    return joined;
}

const EditAttribute* FindAttribute(const std::vector<EditAttribute>& attributes, const std::string& name)
{
    for (const EditAttribute& attribute : attributes)
        if (attribute.name == name) return &attribute;
    return nullptr;
}

std::vector<EditAttribute> AttributesOf(const scripttext::TagSpan& tag)
{
    std::vector<EditAttribute> attributes;
    for (const scripttext::AttributeSpan& span : tag.attributes) attributes.push_back({span.name, span.value});
    return attributes;
}

// The readers' own parser must read the script too: the editor never writes back a
// script that the player would read differently.
bool ParsesAsScript(const std::string& text, std::string& error)
{
    // The player reads a script up to its first zero byte; the editor would edit the rest
    // as well and write back what the player never reads (found by fuzzing).
    if (const std::size_t zero = text.find('\0'); zero != std::string::npos) {
        const auto line = std::count(text.begin(), text.begin() + std::ptrdiff_t(zero), '\n') + 1;
        error = "line " + std::to_string(line) + ": a zero byte, where the player stops reading the script";
        return false;
    }
    if (ScriptNestingDepth(text) > kMaxScriptNesting) {
        error = kScriptTooDeep;
        return false;
    }
    TiXmlDocument document;
    ParseScriptText(document, text);
    if (!document.Error()) return true;
    error = std::string("line ") + std::to_string(document.ErrorRow()) + ": " + document.ErrorDesc();
    return false;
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
// A time the editor can place: what is not a finite number counts as 0.
double Seconds(const std::string& text)
{
    const double seconds = std::atof(text.c_str());
    return std::isfinite(seconds) ? seconds : 0.0;
}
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

bool EventEdit::Load(std::string text, std::string& error)
{
    scripttext::ScriptLayout layout;
    if (!ParsesAsScript(text, error) || !scripttext::ScanScript(text, layout, error)) return false;
    original_ = std::move(text);
    layout_ = std::move(layout);
    projectAttributes_ = AttributesOf(layout_.project);
    state_ = {};
    for (std::size_t i = 0; i < layout_.events.size(); ++i)
        state_.events.push_back({AttributesOf(layout_.events[i]), int(i)});
    if (const EditAttribute* bpm = FindAttribute(projectAttributes_, kTempoAttribute)) state_.bpm = bpm->value;
    undo_.clear();
    redo_.clear();
    gesture_ = gestureRecorded_ = false;
    Changed();
    return true;
}

double EventEdit::Bpm() const { return state_.bpm ? std::atof(state_.bpm->c_str()) : 0.0; }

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

int EventEdit::Resort(int index)
{
    std::vector<EditEvent>& events = state_.events;
    const double start = events[index].Start();
    const bool afterPrevious = index == 0 || events[index - 1].Start() <= start;
    const bool beforeNext = index + 1 == Count() || start <= events[index + 1].Start();
    if (afterPrevious && beforeNext) return index;
    EditEvent event = std::move(events[index]);
    events.erase(events.begin() + index);
    const auto place = std::upper_bound(events.begin(), events.end(), start,
                                        [](double time, const EditEvent& other) { return time < other.Start(); });
    const int placed = int(place - events.begin());
    events.insert(place, std::move(event));
    return placed;
}

int EventEdit::Move(int index, double start)
{
    if (!Valid(index)) return index;
    Record();
    EditEvent& event = state_.events[index];
    start = std::max(0.0, start);
    if (event.Find("end")) event.Set("end", FormatSeconds(event.End() + start - event.Start()));
    event.Set("start", FormatSeconds(start));
    Finish();
    return Resort(index);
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
    // An engineDEMO that closes itself has no place for children without rewriting it.
    if (layout_.self_closing) return -1;
    Record();
    EditEvent added = event;
    added.origin = -1;
    const double start = added.Start();
    std::vector<EditEvent>& events = state_.events;
    const auto place = std::upper_bound(events.begin(), events.end(), start,
                                        [](double time, const EditEvent& other) { return time < other.Start(); });
    const int placed = int(place - events.begin());
    events.insert(place, std::move(added));
    Finish();
    return placed;
}

int EventEdit::Duplicate(int index)
{
    if (!Valid(index) || layout_.self_closing) return -1;
    Record();
    EditEvent copy = state_.events[index];
    copy.origin = -1;
    state_.events.insert(state_.events.begin() + index + 1, std::move(copy));
    Finish();
    return index + 1;
}

void EventEdit::Delete(int index)
{
    if (!Valid(index)) return;
    Record();
    state_.events.erase(state_.events.begin() + index);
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
    Changed();
    return true;
}

// ---- writing -----------------------------------------------------------------------

// The tag's original bytes with the attributes changed, removed and added that `after`
// asks for; everything else (blanks, quotes, order) as it was.
std::string EventEdit::SpliceTag(const scripttext::TagSpan& tag, const std::vector<EditAttribute>& after) const
{
    std::string spliced;
    std::size_t position = tag.tag.begin;
    const auto copyTo = [&](std::size_t end) {
        spliced.append(original_, position, end - position);
        position = end;
    };
    for (const scripttext::AttributeSpan& span : tag.attributes) {
        const EditAttribute* wanted = FindAttribute(after, span.name);
        if (!wanted) {
            copyTo(span.whole.begin);
            position = span.whole.end;
        } else if (wanted->value != span.value) {
            copyTo(span.value_range.begin);
            spliced += scripttext::EncodeValue(wanted->value, span.quote);
            position = span.value_range.end;
        }
    }
    copyTo(tag.attributes_end);
    for (const EditAttribute& attribute : after) {
        const bool known = std::any_of(tag.attributes.begin(), tag.attributes.end(),
                                       [&](const scripttext::AttributeSpan& span) { return span.name == attribute.name; });
        if (!known) spliced += " " + attribute.name + "=\"" + scripttext::EncodeValue(attribute.value) + "\"";
    }
    copyTo(tag.tag.end);
    return spliced;
}

// An event that does not stay where its element stood: its element written on a line of
// its own.
std::string EventEdit::EventText(const EditEvent& event, const std::string& indent) const
{
    if (event.origin >= 0) {
        const scripttext::TagSpan& tag = layout_.events[std::size_t(event.origin)];
        return scripttext::IndentOf(original_, tag.tag.begin) + SpliceTag(tag, event.attributes) + "\n";
    }
    std::string text = indent + "<FX";
    for (const EditAttribute& attribute : event.attributes)
        text += " " + attribute.name + "=\"" + scripttext::EncodeValue(attribute.value) + "\"";
    return text + "/>\n";
}

std::vector<bool> EventEdit::StayingInPlace() const
{
    std::vector<int> origins;
    for (const EditEvent& event : state_.events) origins.push_back(event.origin);
    return LongestIncreasing(origins);
}

std::string EventEdit::Text() const
{
    using scripttext::Range;
    const std::vector<bool> staying = StayingInPlace();
    const std::size_t elements = layout_.events.size();
    // Where each element stands now: -1 when it moved or was deleted.
    std::vector<int> stayingEvent(elements, -1);
    std::vector<std::vector<std::string>> after(elements);   // written after element k
    std::vector<std::string> beforeFirst;                     // before the first staying one
    const std::string defaultIndent = elements > 0 ? scripttext::IndentOf(original_, layout_.events[0].tag.begin)
                                                   : scripttext::IndentOf(original_, layout_.section_close) + "    ";
    int anchor = -1;
    for (std::size_t i = 0; i < state_.events.size(); ++i) {
        const EditEvent& event = state_.events[i];
        if (staying[i]) {
            anchor = event.origin;
            stayingEvent[std::size_t(anchor)] = int(i);
            continue;
        }
        const std::string indent =
            anchor >= 0 ? scripttext::IndentOf(original_, layout_.events[std::size_t(anchor)].tag.begin) : defaultIndent;
        (anchor >= 0 ? after[std::size_t(anchor)] : beforeFirst).push_back(EventText(event, indent));
    }

    std::vector<EditAttribute> project = projectAttributes_;
    EditEvent tempo{project, -1};
    tempo.Set(kTempoAttribute, state_.bpm.value_or(""));
    std::string text = original_.substr(0, layout_.project.tag.begin) + SpliceTag(layout_.project, tempo.attributes);
    std::size_t position = layout_.project.tag.end;
    bool firstWritten = false;
    for (std::size_t k = 0; k < elements; ++k) {
        const Range tag = layout_.events[k].tag;
        const Range line = scripttext::LineOf(original_, tag);
        text.append(original_, position, line.begin - position);
        position = line.end;
        if (stayingEvent[k] < 0) continue;   // moved elsewhere, or deleted
        if (!firstWritten) text += Join(beforeFirst);
        firstWritten = true;
        text.append(original_, line.begin, tag.begin - line.begin);
        text += SpliceTag(layout_.events[k], state_.events[std::size_t(stayingEvent[k])].attributes);
        text.append(original_, tag.end, line.end - tag.end);
        const bool wholeLine = line.end > tag.end && original_[line.end - 1] == '\n';
        for (const std::string& moved : after[k]) text += wholeLine ? moved : "\n" + moved.substr(0, moved.size() - 1);
    }
    if (!firstWritten && !beforeFirst.empty()) {
        // On the close tag's line, before its indentation; after other text, on a new line.
        std::size_t at = layout_.section_close;
        while (at > position && (original_[at - 1] == ' ' || original_[at - 1] == '\t')) --at;
        const bool lineStart = at == 0 || original_[at - 1] == '\n';
        if (!lineStart) at = layout_.section_close;
        text.append(original_, position, at - position);
        position = at;
        if (!lineStart) text += "\n";
        text += Join(beforeFirst);
    }
    text.append(original_, position, std::string::npos);
    return text;
}

bool EventEdit::Save(const std::string& path, std::string& error) const
{
    // The file it replaces is kept whole as the backup: only a script the readers would take.
    std::error_code code;
    if (std::filesystem::is_regular_file(path, code) && std::filesystem::file_size(path, code) > showfiles::kMaxScriptBytes) {
        error = path + " is larger than 64 MB: not replaced";
        return false;
    }
    const std::string text = Text();
    return outputfile::ReplaceKeepingBackup(path, text.data(), text.size(), error);
}
