// ShowEditor: the show editor drawn with Dear ImGui over the running show (demo --edit, or
// F2 while authoring): a timeline along the bottom with the music's waveform, the beats
// and bars of its tempo, the play head and every FX event as a block on the lane of its
// class; a side panel with the selected event's attributes. The editing itself is
// EventEdit's; this is its view. It is drawn after the frame is finished and captured, so
// the show's picture outside the panels is the show's own.
#pragma once

#include "VEK_EventEdit.h"
#include "VEK_TempoGrid.h"
#include "VEK_WaveformPeaks.h"

#include <memory>
#include <optional>
#include <string>

class DemoEngine;

class ShowEditor {
public:
    // Asked of the frame loop after a frame of the editor.
    struct Requests {
        std::optional<double> seekTo;   // a click on the timeline
        bool togglePause = false;
        bool eventsChanged = false;     // apply Text() to the show
    };

    static constexpr int kOpenKey = 0x71;   // F2
    static constexpr float kTimelineHeight = 210.0f;
    static constexpr float kSidePanelWidth = 260.0f;

    ShowEditor();
    ~ShowEditor();
    ShowEditor(const ShowEditor&) = delete;
    ShowEditor& operator=(const ShowEditor&) = delete;

    // The first time, reads the script from the show's folder and starts reading the
    // music's peaks; false with the reason when the script cannot be edited. Closed and
    // opened again, it keeps its edits.
    bool Open(const DemoEngine& demo, std::string& error);
    void Close();
    bool IsOpen() const { return open_; }

    // A key pressed while the editor is open. True when it is the editor's: its shortcuts
    // (Ctrl+Z undo, Ctrl+Shift+Z or Ctrl+Y redo, Ctrl+S save, Ctrl+D duplicate, Delete)
    // and every key while a text field has the keyboard. The show's keys are false.
    bool TakeKey(int key, bool control, bool shift);

    Requests Draw(const DemoEngine& demo, bool paused, int width, int height);
    // While the GL context is still there.
    void Release();

    const EventEdit& Model() const { return model_; }
    const std::string& Status() const { return status_; }

private:
    struct Drag;
    struct Canvas;
    void DrawToolbar(const DemoEngine& demo, bool paused, Requests& requests);
    void DrawTimeline(const DemoEngine& demo, bool paused, Requests& requests);
    void PlaceLanes(Canvas& canvas) const;
    void DrawGrid(const Canvas& canvas) const;
    void DrawWaveform(const Canvas& canvas) const;
    void DrawEvents(const Canvas& canvas) const;
    void HandlePointer(const Canvas& canvas, Requests& requests);
    void DragTo(float mouseX);
    void DrawEventPanel(int width, int height);
    void Save();
    void AddEvent(const DemoEngine& demo);
    void Select(int index) { selected_ = index; }

    bool open_ = false;
    bool loaded_ = false;   // the script is read once, when the editor first opens
    bool glueReady_ = false;
    EventEdit model_;
    WaveformJob waveform_;
    int selected_ = -1;
    unsigned appliedRevision_ = 0;
    double viewStart_ = 0.0;         // seconds at the timeline's left edge
    double pixelsPerSecond_ = 0.0;   // 0: fit the music on the first frame
    std::unique_ptr<Drag> drag_;
    std::string status_;
    bool wantsKeyboard_ = false;
};
