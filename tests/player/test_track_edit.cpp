// The editor's model of the value tracks' keys: each edit one step of undo and redo, with
// the selection it had; rows snapped to rows or beats; a box of keys selected and moved
// over others; keys copied and pasted at the play head; one order of undo across the events
// and the keys.
#include "authoring/VEK_EventEdit.h"
#include "authoring/VEK_TrackEdit.h"
#include "authoring/VEK_TrackLanes.h"
#include "authoring/VEK_UndoOrder.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace {

using tracks::Interpolation;
using tracks::Key;
using tracks::TrackStore;

// "track:row=value/interpolation ..." for every key of the store, for readable failures.
std::string Keys(const TrackStore& store)
{
    std::string all;
    for (std::size_t i = 0; i < store.Count(); ++i)
        for (const Key& key : store.At(int(i)).Keys())
            all += store.At(int(i)).Name() + ":" + std::to_string(key.row) + "=" + std::to_string(key.value) + "/" +
                   std::to_string(int(key.interpolation)) + " ";
    return all;
}

// Two tracks: fog with keys at rows 0, 8, 16, 24 (values 0, 1, 2, 3, linear) and lamp
// with one at row 8.
class TrackEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fog = store.AddTrack("fog");
        lamp = store.AddTrack("lamp");
        for (int i = 0; i < 4; ++i) store.SetKey(fog, i * 8, float(i), Interpolation::linear);
        store.SetKey(lamp, 8, 5.0f, Interpolation::smooth);
        store.MarkSaved();
    }
    TrackStore store;
    int fog = 0, lamp = 0;
    TrackEdit edit{store};
};

TEST_F(TrackEditTest, EachEditIsOneStepUndoneAndRedone)
{
    struct Case {
        const char* what;
        std::vector<KeyRef> selected;   // before the edit
        std::function<bool(TrackEdit&)> edit;
        std::string after;
    };
    const Case cases[] = {
        {"a key added between two (it takes the interpolation of the key before)", {{lamp, 8}},
         [&](TrackEdit& e) { return e.AddKey(fog, 12, 7.5f); },
         "fog:0=0.000000/1 fog:8=1.000000/1 fog:12=7.500000/1 fog:16=2.000000/1 fog:24=3.000000/1 lamp:8=5.000000/2 "},
        {"a key added before the first (step)", {}, [&](TrackEdit& e) { return e.AddKey(lamp, 2, 1.0f); },
         "fog:0=0.000000/1 fog:8=1.000000/1 fog:16=2.000000/1 fog:24=3.000000/1 lamp:2=1.000000/0 lamp:8=5.000000/2 "},
        {"keys of two tracks deleted", {{fog, 8}, {lamp, 8}}, [&](TrackEdit& e) { return e.DeleteSelected(); },
         "fog:0=0.000000/1 fog:16=2.000000/1 fog:24=3.000000/1 "},
        {"an interpolation set", {{fog, 16}}, [&](TrackEdit& e) { return e.SetInterpolation(Interpolation::ramp); },
         "fog:0=0.000000/1 fog:8=1.000000/1 fog:16=2.000000/3 fog:24=3.000000/1 lamp:8=5.000000/2 "},
        {"two keys moved, one onto another", {{fog, 0}, {fog, 8}},
         [&](TrackEdit& e) {
             e.BeginMove();
             e.MoveSelected(16, 0.5f);
             e.EndMove();
             return true;
         },
         "fog:16=0.500000/1 fog:24=1.500000/1 lamp:8=5.000000/2 "},
        {"keys of an autosave taken back", {{fog, 24}},
         [&](TrackEdit& e) {
             TrackStore autosaved;
             autosaved.SetKey(autosaved.AddTrack("lamp"), 1, 9.0f, Interpolation::step);
             return e.ReplaceKeys(autosaved);
         },
         "fog:0=0.000000/1 fog:8=1.000000/1 fog:16=2.000000/1 fog:24=3.000000/1 lamp:1=9.000000/0 "},
    };
    const std::string before = Keys(store);
    for (const Case& c : cases) {
        edit.ClearSelection();
        for (const KeyRef& key : c.selected) edit.Select(key, true);
        ASSERT_TRUE(c.edit(edit)) << c.what;
        EXPECT_EQ(Keys(store), c.after) << c.what;
        const std::vector<KeyRef> selectedAfter = edit.Selection();
        ASSERT_TRUE(edit.Undo()) << c.what;
        EXPECT_EQ(Keys(store), before) << c.what;
        EXPECT_FALSE(edit.Undo()) << c.what << ": one step";
        ASSERT_TRUE(edit.Redo()) << c.what;
        EXPECT_EQ(Keys(store), c.after) << c.what;
        EXPECT_EQ(edit.Selection(), selectedAfter) << c.what;
        ASSERT_TRUE(edit.Undo()) << c.what;
        EXPECT_EQ(edit.Selection(), c.selected) << c.what;
        EXPECT_TRUE(store.Edited()) << c.what;   // the show's store is the one edited
    }
}

TEST_F(TrackEditTest, EditsThatChangeNothingMakeNoStep)
{
    EXPECT_FALSE(edit.DeleteSelected());   // nothing selected
    edit.Select({fog, 8}, false);
    EXPECT_FALSE(edit.SetInterpolation(Interpolation::linear));   // it is linear
    EXPECT_FALSE(edit.AddKey(fog, 8, 1.0f));                      // the same key again
    EXPECT_FALSE(edit.AddKey(7, 8, 1.0f));                        // no such track
    edit.BeginMove();
    edit.MoveSelected(0, 0.0f);
    edit.EndMove();
    EXPECT_FALSE(edit.CanUndo());
    EXPECT_EQ(edit.StepsMade(), 0u);
}

TEST(SnapRow, RowsBeatsAndFree)
{
    struct Case {
        double row;
        RowSnap snap;
        bool free;
        int expected;
    };
    const Case cases[] = {
        {12.4, RowSnap::rows, false, 12},  {12.6, RowSnap::rows, false, 13},  {12.6, RowSnap::beats, false, 16},
        {11.9, RowSnap::beats, false, 8},  {12.6, RowSnap::beats, true, 13},  {-3.0, RowSnap::rows, false, 0},
        {-3.0, RowSnap::beats, false, 0},  {1e12, RowSnap::rows, false, INT_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SnapRow(c.row, c.snap, 8, c.free), c.expected) << c.row << (c.snap == RowSnap::beats ? " beats" : " rows");
}

// A box over the middle keys of one track selects those alone; moved, they pass over the
// last key (replacing it only while they stand on it) and the whole drag is one step.
TEST_F(TrackEditTest, ABoxOfKeysMovesAsOneStep)
{
    edit.SelectBox(fog, 4, 20, 0.5f, 2.5f, false);
    EXPECT_EQ(edit.Selection(), (std::vector<KeyRef>{{fog, 8}, {fog, 16}}));
    edit.SelectBox(lamp, 0, 100, 0.0f, 10.0f, true);   // Ctrl adds
    EXPECT_EQ(edit.Selection(), (std::vector<KeyRef>{{fog, 8}, {fog, 16}, {lamp, 8}}));
    edit.SelectBox(lamp, 0, 100, 0.0f, 10.0f, false);
    edit.SelectBox(fog, 4, 20, 0.5f, 2.5f, false);

    edit.BeginMove();
    edit.MoveSelected(8, 0.5f);   // 16 lands on 24
    EXPECT_EQ(Keys(store), "fog:0=0.000000/1 fog:16=1.500000/1 fog:24=2.500000/1 lamp:8=5.000000/2 ");
    edit.MoveSelected(2, 0.0f);   // moved on: the key at 24 is back
    EXPECT_EQ(Keys(store), "fog:0=0.000000/1 fog:10=1.000000/1 fog:18=2.000000/1 fog:24=3.000000/1 lamp:8=5.000000/2 ");
    EXPECT_EQ(edit.Selection(), (std::vector<KeyRef>{{fog, 10}, {fog, 18}}));
    edit.MoveSelected(-100, 0.0f);   // no key before row 0
    EXPECT_EQ(Keys(store), "fog:0=1.000000/1 fog:8=2.000000/1 fog:24=3.000000/1 lamp:8=5.000000/2 ");
    edit.EndMove();
    EXPECT_EQ(edit.StepsMade(), 1u);
    ASSERT_TRUE(edit.Undo());
    EXPECT_EQ(Keys(store), "fog:0=0.000000/1 fog:8=1.000000/1 fog:16=2.000000/1 fog:24=3.000000/1 lamp:8=5.000000/2 ");
    EXPECT_EQ(edit.Selection(), (std::vector<KeyRef>{{fog, 8}, {fog, 16}}));
}

// Copied from two tracks, the keys go back each to its track, the earliest at the play
// head's row, keeping their distances; what stood at those rows is replaced until undone.
TEST_F(TrackEditTest, KeysArePastedAtThePlayHead)
{
    EXPECT_FALSE(edit.Paste(40));   // nothing copied
    edit.Select({fog, 16}, false);
    edit.Select({fog, 24}, true);
    edit.Select({lamp, 8}, true);
    ASSERT_TRUE(edit.Copy());
    ASSERT_TRUE(edit.Paste(16));
    EXPECT_EQ(Keys(store), "fog:0=0.000000/1 fog:8=1.000000/1 fog:16=2.000000/1 fog:24=2.000000/1 fog:32=3.000000/1 "
                           "lamp:8=5.000000/2 lamp:16=5.000000/2 ")
        << "lamp's key at 8 is the earliest: it goes to 16, fog's 16 and 24 to 24 (replacing the 3 there) and 32";
    EXPECT_EQ(edit.Selection(), (std::vector<KeyRef>{{fog, 24}, {fog, 32}, {lamp, 16}}));
    ASSERT_TRUE(edit.Undo());
    EXPECT_EQ(Keys(store), "fog:0=0.000000/1 fog:8=1.000000/1 fog:16=2.000000/1 fog:24=3.000000/1 lamp:8=5.000000/2 ");
}

TEST_F(TrackEditTest, ASelectionOfKeysNoLongerThereIsDropped)
{
    edit.Select({fog, 8}, false);
    edit.Select({lamp, 8}, true);
    store.DeleteKey(lamp, 8);   // a sync editor deleted it meanwhile
    EXPECT_TRUE(edit.DeleteSelected());
    EXPECT_EQ(Keys(store), "fog:0=0.000000/1 fog:16=2.000000/1 fog:24=3.000000/1 ");
}

// Ctrl+Z takes the most recent step of either history, Ctrl+Y redoes in the same order, and
// a new step forgets what could be redone.
TEST(UndoOrder, TheMostRecentStepOfEitherHistory)
{
    using History = UndoOrder::History;
    UndoOrder order;
    EXPECT_EQ(order.NextUndo(), std::nullopt);
    order.Made(History::events);
    order.Made(History::tracks);
    order.Made(History::events);
    const History undone[] = {History::events, History::tracks, History::events};
    for (const History expected : undone) {
        EXPECT_EQ(order.NextUndo(), expected);
        order.Undone();
    }
    EXPECT_EQ(order.NextUndo(), std::nullopt);
    EXPECT_EQ(order.NextRedo(), History::events);
    order.Redone();
    EXPECT_EQ(order.NextRedo(), History::tracks);
    order.Made(History::tracks);
    EXPECT_EQ(order.NextRedo(), std::nullopt);
    EXPECT_EQ(order.NextUndo(), History::tracks);
}

// A show that binds values to tracks but names no tracks file has no lanes to edit: the
// lanes' area says where the file is named, naming the bound tracks.
TEST(TrackLanes, WithoutATracksFileTheBoundNamesAreSaidInsteadOfLanes)
{
    struct Case {
        const char* what;
        std::vector<std::string> bound;
        std::string path;
        bool said;
    };
    const Case cases[] = {
        {"bound, no file", {"fog.end", "cam.z"}, "", true},
        {"nothing bound, no file", {}, "", false},
        {"a file named", {"fog.end"}, "sync.xml", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrackStore store;
        tracks::TrackFile file;
        TrackLanes lanes;
        lanes.Tracks().Attach(store, file, c.path);
        for (const std::string& name : c.bound) store.AddBoundTrack(name);
        if (c.path.empty()) lanes.SetTracksWithoutFile(store.Names());
        const std::string text = lanes.NoFileText();
        EXPECT_EQ(!text.empty(), c.said) << text;
        if (!c.said) continue;
        EXPECT_NE(text.find("@fog.end, @cam.z"), std::string::npos) << text;
        EXPECT_NE(text.find("tracks=\"sync.xml\""), std::string::npos) << text;
        EXPECT_EQ(lanes.Height(), TrackLanes::kToolbarHeight);
    }
}

// The editor's Ctrl+Z and Ctrl+Y over an event model and the lanes' keys, as ShowEditor
// runs them: the keys' step is taken when it is the most recent, the events' otherwise.
TEST(TrackLanes, OneUndoAcrossTheEventsAndTheKeys)
{
    TrackStore store;
    tracks::TrackFile file;
    const int fog = store.AddTrack("fog");
    TrackLanes lanes;
    lanes.Tracks().Attach(store, file, "sync.xml");
    EventEdit events;
    std::string error;
    ASSERT_TRUE(events.Load("<demoproject>\n    <engineDEMO name=\"t\" bpm=\"120\">\n"
                            "        <FX type=\"2d\" class=\"flash\" name=\"a\" start=\"1\"/>\n"
                            "    </engineDEMO>\n</demoproject>\n",
                            error))
        << error;
    auto undo = [&] {
        if (lanes.UndoIfNext(events.CanUndo())) return;
        if (events.Undo()) lanes.EventsUndone(events.Revision());
    };
    auto redo = [&] {
        if (lanes.RedoIfNext(events.CanRedo())) return;
        if (events.Redo()) lanes.EventsRedone(events.Revision());
    };
    // A frame after each edit notes its step, as the editor's frames do.
    lanes.NoteSteps(events.Revision(), false);
    events.SetBpm(100);
    lanes.NoteSteps(events.Revision(), false);
    ASSERT_TRUE(lanes.Tracks().Edit().AddKey(fog, 8, 1.0f));
    lanes.NoteSteps(events.Revision(), false);
    events.SetBpm(90);
    lanes.NoteSteps(events.Revision(), false);

    struct State {
        double bpm;
        std::size_t keys;
    };
    auto now = [&] { return State{events.Bpm(), store.At(fog).Keys().size()}; };
    const State undone[] = {{100, 1}, {100, 0}, {120, 0}};
    for (const State& expected : undone) {
        undo();
        lanes.NoteSteps(events.Revision(), false);
        EXPECT_EQ(now().bpm, expected.bpm);
        EXPECT_EQ(now().keys, expected.keys);
    }
    const State redone[] = {{100, 0}, {100, 1}, {90, 1}};
    for (const State& expected : redone) {
        redo();
        lanes.NoteSteps(events.Revision(), false);
        EXPECT_EQ(now().bpm, expected.bpm);
        EXPECT_EQ(now().keys, expected.keys);
    }
}

}  // namespace
