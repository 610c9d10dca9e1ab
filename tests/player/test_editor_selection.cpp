// The show editor's quick driving without a window: the selection and the stacked blocks a
// click reaches, several events moved, duplicated, pasted and deleted, the markers kept in
// the script, the keys' steps from event to event, the loop region, and labels cut to fit.
#include "TempDir.h"
#include "authoring/VEK_EventEdit.h"
#include "authoring/VEK_Selection.h"
#include "authoring/VEK_TimelineLabels.h"
#include "authoring/VEK_TimelineSteps.h"
#include "check/VEK_ShowCheck.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

constexpr const char* kScript = R"(<?xml version="1.0" ?>
<demoproject>
    <engineDEMO name="t" mp3="1" loadactions='1'>
        <FX type="2d" class="flash" name="a" start="1" end="1.5"/>
        <!-- b and c stand at one time -->
        <FX type="3d" name="b" start="2"/>
        <FX type="2d" class="skin" name="c" start="2" end="4" fadein="0.1" />
    </engineDEMO>
</demoproject>
)";

// A failed load is reported without stopping the test, and the model is still returned, so later
// checks run on whatever it holds.
EventEdit Loaded(const std::string& text)
{
    EventEdit model;
    std::string error;
    EXPECT_TRUE(model.Load(text, error)) << error;
    return model;
}

// The end is always set, with an empty string when none is given. The paste test expects the
// placed copy of such an event to carry no end at all.
EditEvent At(const std::string& name, const std::string& start, const std::string& end = "")
{
    EditEvent event;
    event.Set("type", "2d");
    event.Set("class", "flash");
    event.Set("name", name);
    event.Set("start", start);
    event.Set("end", end);
    return event;
}

// Names are joined in the order of the indexes given, not the list's order, so "ca" means the
// first index asked for now points at c.
std::string Names(const EventEdit& model, const std::vector<int>& indexes)
{
    std::string names;
    for (const int index : indexes) names += model.Events()[std::size_t(index)].Value("name");
    return names;
}

// ---- several events at once ---------------------------------------------------------

TEST(SeveralEvents, EditsAnswerWhereTheEventsWentInTheOrderAsked)
{
    // Moving c to 6 and a to 5 re-sorts the list by start to b@2 a@5 c@6. The answer keeps the
    // order asked, c then a, giving {2, 1}. Each duplicate is offset by 0.5 and the list is
    // re-sorted. The copy of c keeps its 2-second hold (2 to 4), so it runs from 6.5 to 8.5.
    EventEdit model = Loaded(kScript);
    const std::vector<int> moved = model.MoveAll({2, 0}, {6, 5});
    EXPECT_EQ(Names(model, moved), "ca");
    EXPECT_EQ(moved, (std::vector<int>{2, 1}));   // b@2 a@5 c@6
    const std::vector<int> copies = model.Duplicate({2, 1}, 0.5);
    EXPECT_EQ(copies, (std::vector<int>{4, 2}));   // b@2 a@5 a@5.5 c@6 c@6.5
    EXPECT_EQ(model.Events()[std::size_t(copies[0])].Value("start"), "6.5");
    EXPECT_EQ(model.Events()[std::size_t(copies[0])].Value("end"), "8.5");
}

// As the editor drags: each position applied to the events as the drag found them. Past
// c and back, b is again before c, which starts at the same time.
TEST(SeveralEvents, ADragThatEndsWhereItBeganIsNoStepOfUndo)
{
    EventEdit model = Loaded(kScript);
    // Each RewindGesture puts the events back as BeginGesture found them, so each MoveAll applies
    // a position to the original list. Moving a to 3 and b to 4 gives c@2 a@3 b@4, so a and b sit
    // at indexes 1 and 2. Rewound and moved back to 1 and 2, b again sorts before c at the same
    // time.
    model.BeginGesture();
    EXPECT_EQ(model.MoveAll({0, 1}, {3, 4}), (std::vector<int>{1, 2}));
    model.RewindGesture();
    EXPECT_EQ(model.MoveAll({0, 1}, {1, 2}), (std::vector<int>{0, 1}));
    model.EndGesture();
    EXPECT_FALSE(model.CanUndo());
    EXPECT_EQ(model.Text(), kScript) << "the blocks stand where they stood, in the list too";

    // The second drag ends away from its start, so EndGesture records the whole drag as a single
    // undo step.
    model.BeginGesture();
    model.MoveAll({0, 1}, {3, 4});
    model.RewindGesture();
    model.MoveAll({0, 1}, {5, 6});
    model.EndGesture();
    ASSERT_TRUE(model.Undo()) << "a drag that moved is one step";
    EXPECT_EQ(model.Text(), kScript);
    EXPECT_FALSE(model.CanUndo());
}

TEST(SeveralEvents, APasteStartsAtThePlayHeadKeepingTheirDistancesAndHolds)
{
    // The earliest start, 2.5, lands on the play head at 10, and every other event keeps its
    // distance from it. So y at 3.25 goes to 10.75, and its end at 4 goes to 11.5. The answer
    // keeps the input order, not time order.
    const std::vector<EditEvent> placed = PlacedFrom({At("y", "3.25", "4"), At("x", "2.5")}, 10);
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[0].Value("start"), "10.75");
    EXPECT_EQ(placed[0].Value("end"), "11.5");
    EXPECT_EQ(placed[1].Value("start"), "10");
    EXPECT_FALSE(placed[1].Find("end")) << "an event without a hold gets none";
    EXPECT_TRUE(PlacedFrom({}, 3).empty());
}

TEST(SeveralEvents, NothingIsAddedToAnEngineDemoThatClosesItself)
{
    // A self-closing engineDEMO has no body to insert into, so nothing is added and no undo step
    // is recorded.
    EventEdit model = Loaded("<demoproject><engineDEMO name=\"t\"/></demoproject>");
    EXPECT_TRUE(model.AddAll({At("x", "1")}).empty());
    EXPECT_FALSE(model.CanUndo());
}

// ---- the selection ------------------------------------------------------------------

struct SelectionCase {
    const char* what;
    // The events are handed in because ExtendTo picks its range by the events' times, not by their
    // indexes.
    std::function<void(Selection&, const std::vector<EditEvent>&)> clicks;
    std::vector<int> expected;
};

// Events at 1, 2, 2, 3 and 5 s.
const std::vector<EditEvent> kTimes = {At("a", "1"), At("b", "2"), At("c", "2"), At("d", "3"), At("e", "5")};

// Indexes() is expected in ascending order whatever order the clicks came in. For Shift, the range
// runs from the anchor d@3 back to b@2 and takes in c@2, which shares b's time. KeepWithin(4)
// drops every index that is 4 or more.
const SelectionCase kSelectionCases[] = {
    {"a click selects one", [](Selection& s, auto&) { s.Set(3); s.Set(1); }, {1}},
    {"Ctrl adds", [](Selection& s, auto&) { s.Set(3); s.Toggle(0); }, {0, 3}},
    {"Ctrl again takes away", [](Selection& s, auto&) { s.Set(3); s.Toggle(0); s.Toggle(3); }, {0}},
    {"Shift selects the range in time, both ways",
     [](Selection& s, auto& events) { s.Set(3); s.ExtendTo(1, events); }, {1, 2, 3}},
    {"Shift goes from the first chosen, not the last",
     [](Selection& s, auto& events) { s.Set(0); s.ExtendTo(2, events); s.ExtendTo(4, events); }, {0, 1, 2, 3, 4}},
    {"Shift with nothing selected selects one", [](Selection& s, auto& events) { s.ExtendTo(2, events); }, {2}},
    {"a box adds what it touches once", [](Selection& s, auto&) { s.Set(4); s.Add({1, 4, 2}); }, {1, 2, 4}},
    {"after a delete what lies past the end goes",
     [](Selection& s, auto&) { s.Set(std::vector<int>{0, 3, 4}); s.KeepWithin(4); }, {0, 3}},
};

class SelectionClicks : public testing::TestWithParam<SelectionCase> {};

TEST_P(SelectionClicks, SelectTheEventsExpected)
{
    Selection selection;
    GetParam().clicks(selection, kTimes);
    EXPECT_EQ(selection.Indexes(), GetParam().expected);
    // Single() is the one selected index, or -1 when none or several are selected.
    EXPECT_EQ(selection.Single(), GetParam().expected.size() == 1 ? GetParam().expected[0] : -1);
}

// Test names may hold only letters, digits and underscores, so every other character of the
// description becomes '_', e.g. "Ctrl adds" becomes "Ctrl_adds".
INSTANTIATE_TEST_SUITE_P(Clicks, SelectionClicks, testing::ValuesIn(kSelectionCases), [](const auto& info) {
    std::string name;
    // The char is cast to unsigned char because std::isalnum has undefined behaviour for negative
    // values other than EOF.
    for (const char c : std::string(info.param.what)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
});

TEST(StackedEvents, AClickAgainAtOnePlacePicksEachOfThemInTurn)
{
    struct Case {
        std::vector<int> under;
        int selected;
        int picked;
    };
    // The first entry in under is the top block. A selected index found in the list yields the one
    // after it, and the last one wraps to the first. A selection that is not in the list yields
    // the top block, and an empty list yields -1.
    const Case cases[] = {
        {{5, 7, 3}, -1, 7},   // none selected: the top one
        {{5, 7, 3}, 7, 5},    // then the one under it
        {{5, 7, 3}, 5, 3},
        {{5, 7, 3}, 3, 7},    // and round again
        {{5, 7, 3}, 9, 7},    // a selection elsewhere: the top one
        {{4}, 4, 4},
        {{}, 2, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(NextUnderPointer(c.under, c.selected), c.picked) << "selected " << c.selected;
}

// ---- markers --------------------------------------------------------------------------

TEST(Markers, AreKeptInTheScriptOnLinesOfTheirOwnAndEditedInPlace)
{
    EventEdit model = Loaded(kScript);
    std::string error;
    // AddMarker returns the new marker's index in Markers(). Markers are kept in the order they
    // were added, not in time order, so 0.5 gets index 1.
    ASSERT_EQ(model.AddMarker({2.5, "drop"}, error), 0) << error;
    ASSERT_EQ(model.AddMarker({0.5, "in & out"}, error), 1) << error;
    std::string expected = kScript;
    // Markers are written before the closing engineDEMO, each on its own 8-space-indented line,
    // with & escaped as &amp;.
    expected.insert(expected.find("    </engineDEMO>"),
                    "        <marker start=\"2.5\" name=\"drop\"/>\n        <marker start=\"0.5\" name=\"in &amp; out\"/>\n");
    EXPECT_EQ(model.Text(), expected);
    EXPECT_EQ(model.Markers(), (std::vector<Marker>{{2.5, "drop"}, {0.5, "in & out"}}));

    ASSERT_TRUE(model.SetMarker(0, {3.75, "chorus"}, error)) << error;
    std::string renamed = expected;
    // 23 is the length of the text start="2.5" name="drop" (11 + 1 + 11).
    renamed.replace(renamed.find("start=\"2.5\" name=\"drop\""), 23, "start=\"3.75\" name=\"chorus\"");
    EXPECT_EQ(model.Text(), renamed);

    ASSERT_TRUE(model.DeleteMarker(1, error)) << error;
    std::string deleted = renamed;
    deleted.erase(deleted.find("        <marker start=\"0.5\""), std::string("        <marker start=\"0.5\" name=\"in &amp; out\"/>\n").size());
    EXPECT_EQ(model.Text(), deleted);
    // An index past the end returns false and leaves the text unchanged.
    EXPECT_FALSE(model.DeleteMarker(4, error));
    EXPECT_EQ(model.Text(), deleted) << "a marker that is not there changes nothing";

    // Each was one step of undo.
    for (const std::string& before : {renamed, expected}) {
        // Undo takes the steps back newest first: the delete first, giving renamed, then the
        // rename, giving expected.
        ASSERT_TRUE(model.Undo());
        EXPECT_EQ(model.Text(), before);
    }
}

TEST(Markers, LeaveTheEventsAndTheirEditsAlone)
{
    EventEdit model = Loaded(kScript);
    std::string error;
    // Moving a from 1 to 7 keeps its 0.5 hold, so the text shows end="7.5".
    model.Move(0, 7);
    const std::vector<EditEvent> moved = model.Events();
    ASSERT_EQ(model.AddMarker({1, "m"}, error), 0) << error;
    EXPECT_EQ(model.Events(), moved);
    EXPECT_NE(model.Text().find("name=\"a\" start=\"7\" end=\"7.5\""), std::string::npos) << model.Text();
    model.Undo();   // the marker goes, the move stays
    EXPECT_TRUE(model.Markers().empty());
    EXPECT_EQ(model.Events(), moved);
}

TEST(Markers, OfAMakerAreChangedKeepingTheirOtherBytes)
{
    std::string text = kScript;
    // This marker has a bare value, a double space, an extra attribute, single quotes and a
    // separate closing tag. SetMarker must keep all of these except the two values it changes.
    text.insert(text.find("    </engineDEMO>"), "<marker  name=verse colour=\"red\" start='12'></marker>\n");
    EventEdit model = Loaded(text);
    ASSERT_EQ(model.Markers(), (std::vector<Marker>{{12, "verse"}}));
    std::string error;
    ASSERT_TRUE(model.SetMarker(0, {12.5, "verse two"}, error)) << error;
    std::string expected = text;
    // 44 is the length of the whole opening tag being replaced. The new name "verse two" is
    // written in double quotes where the old value was bare, while start keeps its single quotes.
    expected.replace(expected.find("<marker  name=verse colour=\"red\" start='12'>"), 44,
                     "<marker  name=\"verse two\" colour=\"red\" start='12.5'>");
    EXPECT_EQ(model.Text(), expected);
    // Setting the same values succeeds but changes nothing, so the only undo step is the earlier
    // edit.
    EXPECT_TRUE(model.SetMarker(0, {12.5, "verse two"}, error));
    EXPECT_EQ(model.Text(), expected);
    model.Undo();
    EXPECT_EQ(model.Text(), text) << "setting a marker to what it is was no step of undo";
}

// An empty value without quotes at the end of the tag would swallow an attribute added
// after it: such an edit is refused, the script left as it was.
TEST(Markers, AnEditThatWouldNotReadBackIsRefused)
{
    std::string text = kScript;
    // The value of colour= is empty, unquoted and last in the tag.
    text.insert(text.find("    </engineDEMO>"), "<marker name=\"x\" colour=></marker>\n");
    EventEdit model = Loaded(text);
    ASSERT_EQ(model.Markers().size(), 1u);
    std::string error;
    // The edit is refused with an error, and neither the text nor the undo history changes.
    EXPECT_FALSE(model.SetMarker(0, {2, "x"}, error));
    EXPECT_NE(error.find("would not read back"), std::string::npos) << error;
    EXPECT_EQ(model.Text(), text);
    EXPECT_FALSE(model.CanUndo());
}

TEST(Markers, SurviveASaveAndTheCheckerKnowsThem)
{
    TempDir show;
    EventEdit model = Loaded(kScript);
    std::string error;
    ASSERT_EQ(model.AddMarker({2.5, "drop"}, error), 0) << error;
    // The script is saved and read back from disk, so the marker must survive a round trip through
    // the file.
    ASSERT_TRUE(model.Save((show / "demotest.xml").string(), error)) << error;
    const EventEdit again = Loaded(TempDir::ReadFile(show / "demotest.xml"));
    EXPECT_EQ(again.Markers(), model.Markers());
    EXPECT_EQ(again.Events(), Loaded(kScript).Events()) << "a marker is no event";

    // The checker runs on the saved file, and none of its findings may mention the marker.
    const showcheck::Report report = showcheck::CheckShow((show / "demotest.xml").string());
    for (const showcheck::Finding& finding : report.findings)
        EXPECT_EQ(finding.text.find("marker"), std::string::npos) << finding.text;
}

TEST(Markers, CannotGoIntoAnEngineDemoThatClosesItself)
{
    EventEdit model = Loaded("<demoproject><engineDEMO name=\"t\"/></demoproject>");
    std::string error;
    // -1 means no marker was added, and the error explains that the engineDEMO closes itself.
    EXPECT_EQ(model.AddMarker({1, "m"}, error), -1);
    EXPECT_NE(error.find("closes itself"), std::string::npos) << error;
    EXPECT_FALSE(model.CanUndo());
}

// ---- steps and the loop -----------------------------------------------------------------

TEST(TimelineSteps, GoToTheNextOrPreviousTime)
{
    // The times are unsorted and hold a duplicate. StepTime returns the nearest time strictly
    // after now (direction 1) or strictly before it (-1), or nothing when there is none. From 100
    // going back, the answer is 9.
    const std::vector<double> times = {4, 1, 2.5, 2.5, 9};
    struct Case {
        double now;
        int direction;
        std::optional<double> to;
    };
    const Case cases[] = {
        {0, 1, 1},        {1, 1, 2.5},  {2.5004, 1, 4},   // where the play head stands is no step
        {9, 1, std::nullopt}, {9, -1, 4}, {2.5, -1, 1}, {1, -1, std::nullopt}, {100, -1, 9},
    };
    for (const Case& c : cases) EXPECT_EQ(StepTime(times, c.now, c.direction), c.to) << c.now << " " << c.direction;
    EXPECT_EQ(StepTime({}, 3, 1), std::nullopt);
}

TEST(LoopRegion, SendsThePlayHeadBackAtItsOutPointOnlyWhenOn)
{
    LoopRegion loop;
    loop.SetIn(4);
    loop.SetOut(8);
    // A loop with both points set still does nothing until Toggle switches it on.
    EXPECT_EQ(loop.JumpBack(7.9, 8.1), std::nullopt) << "not switched on";
    loop.Toggle();
    struct Case {
        double from, to;
        std::optional<double> back;
    };
    // A step that starts before 8 and reaches it, even exactly (7.99 to 8), is sent back to the in
    // point 4. A step starting already past 8, a step backwards, or a step from 6 to 9 is not.
    const Case cases[] = {
        {7.9, 8.1, 4}, {7.99, 8, 4}, {5, 7.9, std::nullopt}, {8.2, 8.3, std::nullopt},   // put past it by the maker
        {1, 2, std::nullopt}, {8.1, 4, std::nullopt}, {6, 9, std::nullopt},   // a jump over it
    };
    for (const Case& c : cases) EXPECT_EQ(loop.JumpBack(c.from, c.to), c.back) << c.from << " to " << c.to;

    // An in point set after the out point clears the out point, so Loops() is false.
    loop.SetIn(9);   // after the out point: the out point goes, nothing loops
    EXPECT_FALSE(loop.Loops());
    EXPECT_EQ(loop.JumpBack(7.9, 8.1), std::nullopt);
    // An out point set before the in point clears the in point and keeps the new out point.
    loop.SetOut(3);  // before the in point: the in point goes
    EXPECT_EQ(loop.In(), std::nullopt);
    EXPECT_EQ(loop.Out(), 3.0);
}

// ---- labels -------------------------------------------------------------------------------

TEST(TimelineLabels, AreCutToTheRoomTheyHave)
{
    // Each byte counts 7 units. The label is cut to the longest prefix that fits with a '~' added:
    // "white" is 35 and fits in 35, while in 34 "whit~" (35) is too wide, so the answer is "whi~"
    // (28). In 13, not even "w~" (14) fits, so the answer is empty. The two bytes after h form one
    // UTF-8 character, so in 21 the label becomes "h~" rather than keeping half of it.
    const auto widthOf = [](const std::string& text) { return 7.0f * float(text.size()); };   // bytes, as a fixed font
    struct Case {
        const char* label;
        float room;
        const char* fitted;
    };
    const Case cases[] = {
        {"white", 35, "white"}, {"white", 34, "whi~"}, {"white", 14, "w~"}, {"white", 13, ""},
        {"", 0, ""},            {"h\xc3\xa9llo", 21, "h~"},   // a character is never cut in two
    };
    for (const Case& c : cases) EXPECT_EQ(FitLabel(c.label, c.room, widthOf), c.fitted) << c.label << " in " << c.room;
}

}  // namespace
