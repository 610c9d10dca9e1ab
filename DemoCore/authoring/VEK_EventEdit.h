// EventEdit: the show editor's model of the project script's timed events (the FX
// elements of engineDEMO) and its tempo. Every edit (move, hold, attribute, add,
// duplicate, delete, tempo) can be undone and redone; the edited script is the original
// text with the edits spliced in, so a script saved without edits is the same bytes and
// an edit changes only the bytes it must.
#pragma once

#include "VEK_Markers.h"
#include "VEK_ScriptScanner.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct EditAttribute {
    std::string name;
    std::string value;
    bool operator==(const EditAttribute&) const = default;
};

struct EditEvent {
    std::vector<EditAttribute> attributes;   // in the script's order
    int origin = -1;                         // the FX element it came from; -1 added here
    // The FX element whose content (children, text, end tag) it carries: its own, or the
    // one it was duplicated from; -1 for none (written as an element that closes itself).
    int content = -1;

    const std::string* Find(const std::string& name) const;
    std::string Value(const std::string& name) const;   // "" when absent
    // Sets a value (added at the end when absent); an empty value removes the attribute.
    void Set(const std::string& name, const std::string& value);
    double Start() const;
    bool HasHold() const;   // flashes and skins hold from start to end
    double End() const;     // the end when given, else the start
    // The timeline lane of the event's type and class: "flash", "skin", "layer", "glow",
    // "radial", "r2txt", "3d" or "hitcam"; "other" for what the player skips.
    std::string Lane() const;
    bool operator==(const EditEvent&) const = default;
};

// Times as the script writes them: at most three decimals, no trailing zeros ("4.5").
std::string FormatSeconds(double seconds);
// The event moved in time to `start` (not before 0), its end along with it.
EditEvent MovedTo(EditEvent event, double start);

class EventEdit {
public:
    // Reads the script's text; false with the reason when its layout cannot be found.
    bool Load(std::string text, std::string& error);
    // The whole script replaced by another text (the file as another program saved it, or
    // an autosave taken back), as one step of undo; false with the reason, nothing changed,
    // when it cannot be edited.
    bool ReplaceText(std::string text, std::string& error);
    // The camera recorder's <camerafile file="cameraFile"/> added to the scene element named
    // sceneName, as one step of undo; false with the reason, nothing changed, when it cannot.
    bool AddCameraFile(const std::string& sceneName, const std::string& cameraFile, std::string& error);

    const std::vector<EditEvent>& Events() const { return state_.events; }
    int Count() const { return int(state_.events.size()); }
    // The project's tempo; 0 when the script gives none.
    double Bpm() const;
    // The script's markers, in its order (see VEK_Markers.h).
    const std::vector<Marker>& Markers() const { return base().markers; }

    // Each edit below is one step of undo. Indexes are positions in Events(); edits that
    // change a start keep the list sorted by start (an event moved past its neighbours
    // moves in the list; events that stay in order stay where they are) and return the
    // events' new indexes, in the order asked for. Events placed at the same start go after
    // the ones there already, in their own order.
    int Move(int index, double start);                 // the end moves with the start
    // Several events to their starts (each end along), as one step; invalid indexes are
    // left out of the answer.
    std::vector<int> MoveAll(const std::vector<int>& indexes, const std::vector<double>& starts);
    int SetStart(int index, double start);             // the end stays (not before the start)
    void SetEnd(int index, double end);                // the hold; not before the start
    int SetAttribute(int index, const std::string& name, const std::string& value);
    int Add(const EditEvent& event);                   // placed by its start
    // Events placed by their starts, as one step; empty when the script's engineDEMO closes
    // itself (nothing can go into it).
    std::vector<int> AddAll(const std::vector<EditEvent>& events);
    // Copies of the events `offset` seconds after them (with the content of an FX written
    // with children), as one step; empty when nothing can be added.
    std::vector<int> Duplicate(const std::vector<int>& indexes, double offset);
    void Delete(int index);
    void DeleteAll(const std::vector<int>& indexes);
    void SetBpm(double bpm);
    // Markers: each one step of undo, the events' edits kept. False (or -1) with the
    // reason, nothing changed, when the script cannot take it.
    int AddMarker(const Marker& marker, std::string& error);   // its index in Markers()
    bool SetMarker(int index, const Marker& marker, std::string& error);
    bool DeleteMarker(int index, std::string& error);

    // The edits between Begin and End (a drag) are one step of undo.
    void BeginGesture();
    // The events as the gesture found them, its step of undo kept: a drag applies each of
    // its positions to them, so that one that ends where it began leaves the list as it
    // was (events at one time in their order), however far it went meanwhile.
    void RewindGesture();
    void EndGesture();

    bool Undo();
    bool Redo();
    // The event the last undo or redo brought back or changed (its index now); -1 when it
    // removed one or changed no event.
    int SteppedEvent() const { return stepped_; }
    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    // Counts every change of the events or the tempo, undo and redo included.
    unsigned Revision() const { return revision_; }

    // The script with the edits spliced into the original text.
    std::string Text() const;
    // Writes Text() to path atomically, only when it parses and reads back as the events
    // and tempo edited (false with the reason, the file left as it was, otherwise). The
    // first save after Load keeps the file it replaces as path~; later saves leave that
    // backup alone, so it holds the script as it was before the editing.
    bool Save(const std::string& path, std::string& error);

private:
    // The script text the events are spliced into, and where its elements lie in it.
    struct Base {
        std::string text;
        scriptscan::Element project;               // the first demoproject/engineDEMO
        std::vector<scriptscan::Element> elements;  // its FX children, in document order
        std::vector<EditAttribute> projectAttributes;
        std::vector<Marker> markers;
    };
    struct State {
        std::shared_ptr<const Base> base;
        std::vector<EditEvent> events;
        std::optional<std::string> bpm;
        bool operator==(const State&) const = default;
    };
    // The state of a script's text as it stands, without edits.
    static bool ReadState(std::string text, State& state, std::string& error);
    // The text the events are spliced into replaced by one with the same FX elements (a
    // line added elsewhere), as one step of undo.
    bool ReplaceBase(std::string text, std::string& error);
    const Base& base() const { return *state_.base; }
    void Record();
    void Finish();
    bool StepBack(std::vector<State>& from, std::vector<State>& to);
    void Changed() { ++revision_; }
    int Resort(int index);
    std::vector<int> Place(const std::vector<bool>& placing);
    std::vector<int> Insert(std::vector<EditEvent> events);
    bool Valid(int index) const { return index >= 0 && index < Count(); }
    std::string SpliceTag(const scriptscan::Element& element, const std::vector<EditAttribute>& after) const;
    std::string ElementText(const EditEvent& event) const;
    std::vector<bool> StayingInPlace() const;
    bool ReadsBackAsEdited(const std::string& text, std::string& error) const;

    bool backupWritten_ = false;               // by a save since Load
    State state_;
    State before_;              // the state before the edit at hand
    bool recordedNow_ = false;  // that edit made a step of undo
    std::vector<State> undo_;
    std::vector<State> redo_;
    bool gesture_ = false;
    bool gestureRecorded_ = false;
    unsigned revision_ = 0;
    int stepped_ = -1;
};
