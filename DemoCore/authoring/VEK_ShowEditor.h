// ShowEditor: the show editor drawn with Dear ImGui over the running show (demo --edit, or
// F2 while authoring): a timeline along the bottom with the music's waveform, the beats
// and bars of its tempo, the play head and every FX event as a block on the lane of its
// class, the script's markers along the ruler and the loop region; a side panel with the
// selected event's attributes (or the selected events, or the marker). The editing itself is
// EventEdit's; this is its view. It is drawn after the frame is finished and captured, so
// the show's picture outside the panels is the show's own.
#pragma once

#include "VEK_EditedScript.h"
#include "VEK_Selection.h"
#include "VEK_TempoGrid.h"
#include "VEK_TimelineSteps.h"
#include "VEK_TrackLanes.h"
#include "VEK_WaveformPeaks.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class DemoEngine;

class ShowEditor {
public:
    // Asked of the frame loop after a frame of the editor.
    struct Requests {
        std::optional<double> seekTo;   // a click on the timeline
        bool togglePause = false;
        bool eventsChanged = false;     // apply Text() to the show
        bool reloadShow = false;        // the script was replaced: read the whole show again
        bool quit = false;              // the player ends (answered, or nothing unsaved)
        bool byEscape = false;          // ...at Escape, not at the window's closing
        bool keysChanged = false;       // a track's keys were edited (the show plays them already)
        bool keysMoving = false;        // ...are being dragged
    };

    static constexpr int kOpenKey = 0x71;   // F2
    static constexpr float kTimelineHeight = 210.0f;
    static constexpr float kSidePanelWidth = 260.0f;

    ShowEditor();
    ~ShowEditor();
    ShowEditor(const ShowEditor&) = delete;
    ShowEditor& operator=(const ShowEditor&) = delete;

    // The first time, reads the script from the show's folder and starts reading the
    // music's peaks, and takes the show's value tracks to edit; false with the reason when
    // the script cannot be edited. Closed and opened again, it keeps its edits.
    bool Open(DemoEngine& demo, std::string& error);
    void Close();
    bool IsOpen() const { return open_; }

    // A key pressed while the editor is open. True when it is the editor's: its shortcuts
    // (Ctrl+Z undo, Ctrl+Shift+Z or Ctrl+Y redo, Ctrl+S save, Ctrl+D duplicate, Ctrl+C and
    // Ctrl+V copy and paste the selected events, Delete, Escape with unsaved edits; outside
    // the fields M adds a marker, Page Down and Page Up go to the next and previous event
    // (with Shift: marker), I and O set the loop's in and out points, L loops), every key
    // while a text field has the keyboard, and every key while a question waits. The
    // show's keys are false.
    bool TakeKey(int key, bool control, bool shift);

    Requests Draw(const DemoEngine& demo, bool paused, int width, int height);
    // While the GL context is still there.
    void Release();

    const EventEdit& Model() const { return script_.Edit(); }
    const std::string& Status() const { return status_; }
    // The script was read: the editor has the show's one copy of it.
    bool Loaded() const { return script_.IsOpen(); }
    bool HasUnsavedEdits() const { return script_.Modified() || lanes_.Tracks().Modified(); }

    // With unsaved edits, the open editor asks whether to save them, discard them or go
    // back to editing.
    void AskBeforeQuit();
    // The window's closing, decided as Escape is, once the next frame has taken in the
    // pointer: asked with unsaved edits, otherwise the player ends (Requests::quit).
    void RequestQuit();
    // The script or the tracks file changed on disk: each is taken in when it has no unsaved
    // edits; otherwise the maker is asked, one question for both, whether to take theirs or
    // keep the edits (the show reads the script when the answer takes it; taken keys are the
    // show's at once). Nothing when the files hold what the editor last read or wrote.
    struct DiskChange {
        bool scriptAsked = false;   // the show goes on with the script's edits until the answer
        bool keysAsked = false;
        bool Asked() const { return scriptAsked || keysAsked; }
    };
    DiskChange TakeChangeOnDisk();
    // Every pass, open or not: the unsaved edits into the autosave file every few seconds.
    void KeepAutosave();
    // The camera recorder's line naming a camera file, as an edit of the script.
    bool AddCameraFile(const std::string& sceneName, const std::string& cameraFile, std::string& error);

private:
    enum class Question { none, quit, changedOnDisk, autosave };
    struct Drag;
    struct BoxDrag;
    struct Canvas;
    void DrawToolbar(const DemoEngine& demo, bool paused, Requests& requests);
    void DrawTimeline(const DemoEngine& demo, bool paused, Requests& requests);
    void PlaceLanes(Canvas& canvas) const;
    void DrawGrid(const Canvas& canvas) const;
    void DrawWaveform(const Canvas& canvas) const;
    void DrawEvents(const Canvas& canvas) const;
    void DrawMarkers(const Canvas& canvas) const;
    void DrawLoop(const Canvas& canvas) const;
    void HandlePointer(const Canvas& canvas, Requests& requests);
    std::vector<int> EventsUnder(const Canvas& canvas, float x0, float y0, float x1, float y1) const;
    int MarkerUnder(const Canvas& canvas, float x, float y) const;
    void PressOnEvents(const Canvas& canvas, const std::vector<int>& under);
    void ReleaseClick();
    void SaySelection() const;
    void DragTo(float mouseX);
    void DragBox(const Canvas& canvas, bool released, Requests& requests);
    void DrawEventPanel(const DemoEngine& demo, int width, int height);
    void DrawSelectionPanel(int width, int height);
    void DrawMarkerPanel(int width, int height);
    void Save();
    std::string SaveTracks();
    // The tracks file as another program changed it, when its keys have unsaved edits (for
    // the maker to decide); a change without them is taken in here.
    std::optional<std::string> KeysChangedOnDisk();
    void AskAboutChangeOnDisk(std::optional<std::string> script, std::optional<std::string> keys, bool saveAfter);
    std::string AskedFiles() const;   // the files a question about changes on disk names
    void TakeTheirs(Requests& requests);
    void KeepMine();
    void Say(const std::string& status);
    void SayIfDone(const std::string& status);
    // The events' lanes and, under them, the tracks'.
    float TimelineHeight() const { return kTimelineHeight + lanes_.Height(); }
    void AddEvent(const DemoEngine& demo);
    void Select(int index)
    {
        selection_.Set(index);
        selectedMarker_ = -1;
    }
    void Select(std::vector<int> indexes)
    {
        selection_.Set(std::move(indexes));
        selectedMarker_ = -1;
    }
    TempoGrid Grid() const;
    void DuplicateSelected();
    void DeleteSelected();
    void AddMarker();
    void DeleteMarker();
    void Step(int direction, bool toMarker, Requests& requests);
    void SetLoopPoint(char point);
    void Undo();
    void Redo();
    void RunShortcuts(Requests& requests);
    void CopySelected();
    void Paste();
    void OfferAutosave();
    void DrawQuestion(Requests& requests);
    bool AnswerKey(int key, Requests& requests);
    void Answer(char answer, Requests& requests);

    EventEdit& model() { return script_.Edit(); }
    const EventEdit& model() const { return script_.Edit(); }

    bool open_ = false;
    bool glueReady_ = false;
    EditedScript script_;   // read once, when the editor first opens
    TrackLanes lanes_;      // the value tracks as curves, under the events
    WaveformJob waveform_;
    Selection selection_;
    int selectedMarker_ = -1;   // in Model().Markers(); its panel instead of the events'
    LoopRegion loop_;
    unsigned appliedRevision_ = 0;
    std::vector<EditEvent> appliedEvents_;   // as the show plays them
    double appliedBpm_ = 0.0;
    double viewStart_ = 0.0;         // seconds at the timeline's left edge
    double pixelsPerSecond_ = 0.0;   // 0: fit the music on the first frame
    std::unique_ptr<Drag> drag_;
    std::unique_ptr<BoxDrag> box_;   // a press on empty lane space: a box, or a click that jumps
    std::string status_;
    bool wantsKeyboard_ = false;   // a text field held the keyboard as the last frame ended
    bool fieldActive_ = false;     // one does in the frame being drawn
    static constexpr int kCloseRequest = -1;   // the window's closing, among the keys
    struct Shortcut {
        int key;
        bool control;
        bool shift;
    };
    std::vector<Shortcut> shortcuts_;   // typed since the last frame, run after its pointer
    std::vector<EditEvent> copied_;   // Ctrl+C outside the fields
    bool keysCopied_ = false;         // ...copied keys last, not events
    double playHead_ = 0.0;           // the show's time as last drawn: where Ctrl+V pastes
    Question question_ = Question::none;
    // The texts a question is about: the script's and the tracks file's, on disk or autosaved.
    std::optional<std::string> theirs_;
    std::optional<std::string> theirKeys_;
    bool saveAfterAnswer_ = false;  // a save waits for the answer about a change on disk
    Requests answered_;             // what a key's answer asks of the frame loop
    bool askedAtEscape_ = false;    // the question before ending came from Escape
};
