// The show editor's model: edits of the events with undo and redo, the script written
// back with only the edited bytes changed, and the text layout it relies on.
#include "TempDir.h"
#include "authoring/VEK_EventEdit.h"
#include "VEK_ScriptScanner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

// Three events: a at 1 s, b at 2 s, c at 3 s; a and c also have ends. The script mixes single and
// double quotes, puts two spaces before one attribute and has comments before and between
// elements. It also has an engine2D section outside engineDEMO; the tests check that all these
// bytes survive editing.
constexpr const char* kScript = R"(<?xml version="1.0" ?>
<!-- a comment before the project -->
<demoproject>
    <engineDEMO name="t"  mp3="1" loadactions='1'>
        <FX type="2d" class="flash" name="a" start="1" end="1.5"/>
        <!-- between a and b -->
        <FX type="3d" name="b" start="2"/>
        <FX  type="2d" class="skin" name="c" start="3" end="4" fadein="0.1" />
    </engineDEMO>
    <engine2D><object class="flash" name="a"/></engine2D>
</demoproject>
)";

// "name@start" or "name@start-end" for each event, in list order.
std::string Summary(const EventEdit& model)
{
    std::string summary;
    for (const EditEvent& event : model.Events()) {
        if (!summary.empty()) summary += ' ';
        summary += event.Value("name") + "@" + event.Value("start");
        // The end appears only when the event has the attribute, so removing it shows up as "a@1"
        // rather than "a@1-".
        if (event.Find("end")) summary += "-" + event.Value("end");
    }
    return summary;
}

// A failed load is reported as a test failure, but the model is still returned so the test can go
// on.
EventEdit Loaded(const std::string& text)
{
    EventEdit model;
    std::string error;
    EXPECT_TRUE(model.Load(text, error)) << error;
    return model;
}

std::string ReadFile(const std::filesystem::path& path) { return TempDir::ReadFile(path); }

// The event has no end attribute, so Summary shows just "name@start".
EditEvent Flash(const std::string& name, const std::string& start)
{
    EditEvent event;
    event.Set("type", "2d");
    event.Set("class", "flash");
    event.Set("name", name);
    event.Set("start", start);
    return event;
}

struct EditCase {
    const char* what;
    std::function<void(EventEdit&)> edits;
    const char* expected;
};

// The rules these cases pin down. The list stays sorted by start. Move shifts the end by the same
// amount, so c 3–4 moved to 3.25 becomes 3.25–4.25. A moved event that lands on a neighbour's time
// stays on the side it came from, and starts are kept at 0 or later. SetStart keeps the end and is
// clamped to it, and SetEnd is clamped to the start. Typing a start through SetAttribute re-sorts
// the list but leaves the end alone. An empty value removes the attribute.
const EditCase kEditCases[] = {
    {"no edit", [](EventEdit&) {}, "a@1-1.5 b@2 c@3-4"},
    {"a move within its neighbours keeps the order", [](EventEdit& m) { m.Move(1, 2.5); }, "a@1-1.5 b@2.5 c@3-4"},
    {"the end moves with the start", [](EventEdit& m) { m.Move(2, 3.25); }, "a@1-1.5 b@2 c@3.25-4.25"},
    {"a move past a neighbour moves in the list", [](EventEdit& m) { m.Move(0, 2.5); }, "b@2 a@2.5-3 c@3-4"},
    {"a move to the front", [](EventEdit& m) { m.Move(2, 0.5); }, "c@0.5-1.5 a@1-1.5 b@2"},
    {"a move onto a neighbour's time keeps its place", [](EventEdit& m) { m.Move(0, 2); }, "a@2-2.5 b@2 c@3-4"},
    {"a move past an equal time goes after it", [](EventEdit& m) { m.Move(2, 1); m.Move(0, 1.5); },
     "c@1-2 a@1.5-2 b@2"},
    {"no start before 0", [](EventEdit& m) { m.Move(1, -3); }, "b@0 a@1-1.5 c@3-4"},
    {"the start edge keeps the end", [](EventEdit& m) { m.SetStart(2, 3.5); }, "a@1-1.5 b@2 c@3.5-4"},
    {"the start edge stops at the end", [](EventEdit& m) { m.SetStart(0, 9); }, "a@1.5-1.5 b@2 c@3-4"},
    {"the end edge stops at the start", [](EventEdit& m) { m.SetEnd(2, 1); }, "a@1-1.5 b@2 c@3-3"},
    {"an end added to an event without one", [](EventEdit& m) { m.SetEnd(1, 2.75); }, "a@1-1.5 b@2-2.75 c@3-4"},
    {"an added event goes where its start puts it", [](EventEdit& m) { m.Add(Flash("x", "2.5")); },
     "a@1-1.5 b@2 x@2.5 c@3-4"},
    {"added first and last", [](EventEdit& m) { m.Add(Flash("x", "0")); m.Add(Flash("y", "9")); },
     "x@0 a@1-1.5 b@2 c@3-4 y@9"},
    {"a duplicate follows its original", [](EventEdit& m) { m.Duplicate({1}, 0); }, "a@1-1.5 b@2 b@2 c@3-4"},
    {"a duplicate moved away", [](EventEdit& m) { m.Move(m.Duplicate({0}, 0).front(), 5); }, "a@1-1.5 b@2 c@3-4 a@5-5.5"},
    {"several moved as one keep their distances", [](EventEdit& m) { m.MoveAll({0, 1}, {1.5, 2.5}); },
     "a@1.5-2 b@2.5 c@3-4"},
    {"several moved past a neighbour", [](EventEdit& m) { m.MoveAll({0, 1}, {3.5, 4.5}); }, "c@3-4 a@3.5-4 b@4.5"},
    {"several moved to one time keep their order", [](EventEdit& m) { m.MoveAll({1, 0}, {5, 5}); }, "c@3-4 a@5-5.5 b@5"},
    {"a move of several is one step of undo", [](EventEdit& m) { m.MoveAll({0, 1, 2}, {4, 5, 6}); m.Undo(); },
     "a@1-1.5 b@2 c@3-4"},
    {"duplicates land the offset later, each after its original",
     [](EventEdit& m) { m.Duplicate({0, 1}, 0.5); }, "a@1-1.5 a@1.5-2 b@2 b@2.5 c@3-4"},
    {"a duplicate placed past its neighbours", [](EventEdit& m) { m.Duplicate({0}, 2.5); }, "a@1-1.5 b@2 c@3-4 a@3.5-4"},
    {"several duplicated are one step of undo", [](EventEdit& m) { m.Duplicate({0, 2}, 0.5); m.Undo(); },
     "a@1-1.5 b@2 c@3-4"},
    {"several added at once", [](EventEdit& m) { m.AddAll({Flash("y", "2.5"), Flash("x", "0.5")}); },
     "x@0.5 a@1-1.5 b@2 y@2.5 c@3-4"},
    {"several deleted at once", [](EventEdit& m) { m.DeleteAll({2, 0}); }, "b@2"},
    {"several deleted are one step of undo", [](EventEdit& m) { m.DeleteAll({0, 2}); m.Undo(); }, "a@1-1.5 b@2 c@3-4"},
    {"delete", [](EventEdit& m) { m.Delete(1); }, "a@1-1.5 c@3-4"},
    {"delete them all", [](EventEdit& m) { m.Delete(0); m.Delete(0); m.Delete(0); }, ""},
    {"delete all, then add", [](EventEdit& m) { m.Delete(0); m.Delete(0); m.Delete(0); m.Add(Flash("x", "1")); }, "x@1"},
    {"an attribute set, one removed", [](EventEdit& m) { m.SetAttribute(2, "fadein", "0.3"); m.SetAttribute(0, "end", ""); },
     "a@1 b@2 c@3-4"},
    {"a start typed in re-sorts", [](EventEdit& m) { m.SetAttribute(0, "start", "3.5"); }, "b@2 c@3-4 a@3.5-1.5"},
    {"undo of a move", [](EventEdit& m) { m.Move(0, 2.5); m.Undo(); }, "a@1-1.5 b@2 c@3-4"},
    {"undo then redo", [](EventEdit& m) { m.Move(0, 2.5); m.Undo(); m.Redo(); }, "b@2 a@2.5-3 c@3-4"},
    {"undo of each edit in turn", [](EventEdit& m) { m.Delete(0); m.Add(Flash("x", "0")); m.Undo(); m.Undo(); },
     "a@1-1.5 b@2 c@3-4"},
    {"undo after the last does nothing", [](EventEdit& m) { m.Delete(0); m.Undo(); m.Undo(); }, "a@1-1.5 b@2 c@3-4"},
    {"a new edit drops what could be redone", [](EventEdit& m) { m.Delete(0); m.Undo(); m.Delete(2); m.Redo(); },
     "a@1-1.5 b@2"},
    {"a drag is one step of undo",
     [](EventEdit& m) {
         // This move happens before the gesture, so it stays its own step of undo. Only the three
         // moves inside the gesture are undone together.
         m.Move(1, 2.5);
         m.BeginGesture();
         // Move returns the event's new index. The drag must follow that index, because a passes b
         // at 2.75 (index 1) and c at 3.5 (index 2).
         int index = m.Move(0, 1.5);
         index = m.Move(index, 2.75);
         m.Move(index, 3.5);
         m.EndGesture();
         m.Undo();
     },
     "a@1-1.5 b@2.5 c@3-4"},
    {"redo of a drag",
     [](EventEdit& m) {
         m.BeginGesture();
         // The first move returns 0, since a at 1.5 s is still first. The second move, to 2.75 s,
         // passes b.
         m.Move(m.Move(0, 1.5), 2.75);
         m.EndGesture();
         m.Undo();
         // Redo replays the whole gesture as one step, bringing a back to 2.75.
         m.Redo();
     },
     "b@2 a@2.75-3.25 c@3-4"},
};

class EditSequence : public testing::TestWithParam<EditCase> {};

// Each case is checked twice: once on the edited model, and again after writing the text and
// loading it back. The second check shows that the order and values come from the written bytes,
// not just the model's memory.
TEST_P(EditSequence, GivesTheEventsAndWritesThemBack)
{
    EventEdit model = Loaded(kScript);
    GetParam().edits(model);
    EXPECT_EQ(Summary(model), GetParam().expected);
    // The written script reads back as the same events, in the same order.
    const std::string text = model.Text();
    EXPECT_EQ(Summary(Loaded(text)), GetParam().expected) << text;
    EXPECT_NE(text.find("<!-- between a and b -->"), std::string::npos) << "comments stay";
}

// Test names may hold only letters, digits and underscores, so every other character of the
// description becomes '_'. The cast to unsigned char keeps isalnum defined for bytes above 127.
INSTANTIATE_TEST_SUITE_P(Edits, EditSequence, testing::ValuesIn(kEditCases), [](const auto& info) {
    std::string name;
    for (const char c : std::string(info.param.what)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
});

// Undo and Redo return whether there was a step to take. After the one redo, nothing is left to
// redo.
TEST(EventEdit, UndoAndRedoSayWhetherTheyActed)
{
    EventEdit model = Loaded(kScript);
    EXPECT_FALSE(model.Undo());
    EXPECT_FALSE(model.Redo());
    model.Move(1, 2.5);
    EXPECT_TRUE(model.CanUndo());
    EXPECT_TRUE(model.Undo());
    EXPECT_TRUE(model.Redo());
    EXPECT_FALSE(model.Redo());
}

// An edit that changes nothing adds no step of undo and leaves Revision as it was. That covers
// moving b to its own start, setting a name to its current value, and a gesture that moves a to
// where it already is.
TEST(EventEdit, AnEditThatChangesNothingIsNoStepOfUndo)
{
    EventEdit model = Loaded(kScript);
    const unsigned revision = model.Revision();
    model.Move(1, 2.0);
    model.SetAttribute(0, "name", "a");
    model.BeginGesture();
    model.Move(0, 1.0);
    model.EndGesture();
    EXPECT_FALSE(model.CanUndo());
    EXPECT_EQ(model.Revision(), revision);
}

TEST(EventEdit, WritesOnlyTheBytesOfAnEdit)
{
    EventEdit model = Loaded(kScript);
    // Loading and writing back without an edit reproduces the script byte for byte.
    EXPECT_EQ(model.Text(), kScript);
    model.SetAttribute(2, "fadein", "0.25");
    model.SetBpm(128);
    std::string expected = kScript;
    // 12 is the length of fadein="0.1", and 16 the length of loadactions='1'>. bpm is added after
    // the last attribute, in double quotes, even though the attribute before it uses single
    // quotes.
    expected.replace(expected.find("fadein=\"0.1\""), 12, "fadein=\"0.25\"");
    expected.replace(expected.find("loadactions='1'>"), 16, "loadactions='1' bpm=\"128\">");
    EXPECT_EQ(model.Text(), expected);
    model.SetBpm(0);   // the tempo taken out again
    model.SetAttribute(2, "fadein", "0.1");
    // Taking the tempo out and restoring the value brings back the original bytes exactly, with no
    // extra spaces or quotes left behind.
    EXPECT_EQ(model.Text(), kScript);
}

TEST(EventEdit, AnAddedEventTakesTheIndentOfTheLineBefore)
{
    EventEdit model = Loaded(kScript);
    model.Add(Flash("x", "2.5"));
    const std::string line = "        <FX type=\"2d\" class=\"flash\" name=\"x\" start=\"2.5\"/>\n";
    const std::string text = model.Text();
    // The new element goes on its own line, after b's and before c's. It uses b's eight-space
    // indent, a self-closing tag, and the attributes in the order Set was called.
    EXPECT_NE(text.find("start=\"2\"/>\n" + line + "        <FX  type"), std::string::npos) << text;
}

TEST(EventEdit, ValuesAreEscapedBothWays)
{
    EventEdit model = Loaded(kScript);
    model.SetAttribute(0, "name", "a<\"&'b");
    // <, " and & are written as entities. The apostrophe is not, since values are written in
    // double quotes. Loading the text back restores the raw value.
    EXPECT_NE(model.Text().find("name=\"a&lt;&quot;&amp;'b\""), std::string::npos);
    EXPECT_EQ(Loaded(model.Text()).Events()[0].Value("name"), "a<\"&'b");
}

TEST(EventEdit, TheTempoIsTheProjectsAttribute)
{
    // A project without a bpm attribute has a tempo of 0.
    EXPECT_EQ(Loaded(kScript).Bpm(), 0.0);
    std::string withTempo = kScript;
    // 8 is the length of name="t".
    withTempo.replace(withTempo.find("name=\"t\""), 8, "name=\"t\" bpm=\"96.5\"");
    EventEdit model = Loaded(withTempo);
    EXPECT_EQ(model.Bpm(), 96.5);
    model.SetBpm(120);
    EXPECT_NE(model.Text().find("bpm=\"120\""), std::string::npos);
    model.Undo();
    // Undoing SetBpm puts back the earlier value's bytes, not just the number.
    EXPECT_EQ(model.Text(), withTempo);
}

TEST(EventEdit, TimesThatAreNoNumbersCountAsZero)
{
    std::string text = kScript;
    // 9 is the length of start="2". "nan" and "inf" are read as 0, so b's start and end both count
    // as zero.
    text.replace(text.find("start=\"2\""), 9, "start=\"nan\" end=\"inf\"");
    EventEdit model = Loaded(text);
    EXPECT_EQ(model.Events()[1].Start(), 0.0);
    EXPECT_EQ(model.Events()[1].End(), 0.0);
    // Loading keeps b at index 1 even though its start reads as 0. Moving it to 0.5 s puts it
    // before a at 1 s, so Move returns 0.
    EXPECT_EQ(model.Move(1, 0.5), 0);   // now first
}

TEST(EventEdit, FormatsTimesAsTheScriptWritesThem)
{
    // Times are rounded to three decimals and written without trailing zeros or a bare point.
    // Anything that rounds to zero, including -0.0001, is written "0" with no minus sign.
    const std::pair<double, const char*> cases[] = {
        {4.0, "4"}, {4.5, "4.5"}, {0.0, "0"}, {12.3456, "12.346"}, {0.0004, "0"}, {-0.0001, "0"}, {59.999, "59.999"}};
    for (const auto& [seconds, text] : cases) EXPECT_EQ(FormatSeconds(seconds), text) << seconds;
}

// ---- what the editor takes ----------------------------------------------------------

TEST(EventEdit, RefusesAScriptWithoutAProjectSectionOrThatDoesNotParse)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", "empty"},
        {"<demoproject><engine2D/></demoproject>", "no engineDEMO"},
        {"<other><engineDEMO></engineDEMO></other>", "engineDEMO under another root"},
        {"<demoproject><engineDEMO><FX start=\"1\"/>", "never closed"},
        {"<demoproject><!-- <engineDEMO>", "unterminated comment"},
        {"<demoproject><engineDEMO><FX start=\"1/></engineDEMO></demoproject>", "unterminated value"},
        {"<demoproject><engineDEMO></engine2D></demoproject>", "a stray end tag"},
    };
    // Every case must fail to load and leave a non-empty error.
    for (const auto& [text, what] : cases) {
        EventEdit model;
        std::string error;
        EXPECT_FALSE(model.Load(text, error)) << what;
        EXPECT_FALSE(error.empty()) << what;
    }
}

TEST(EventEdit, CountsTheFirstSectionsEventsOnly)
{
    // Only FX elements directly inside the first engineDEMO count. The FX in <x>, the one in the
    // comment, the one in CDATA and the one in the second engineDEMO are all left out. Spaces
    // around '=' are accepted.
    const EventEdit model = Loaded(
        "<demoproject><engineDEMO a='1'><x><FX start='9'/></x><FX start='1'/><!-- <FX start='5'/> -->"
        "<![CDATA[<FX start='6'/>]]><FX start = \"2\" /></engineDEMO><engineDEMO><FX start='3'/>"
        "</engineDEMO></demoproject>");
    ASSERT_EQ(model.Count(), 2);
    EXPECT_EQ(model.Events()[0].Value("start"), "1");
    EXPECT_EQ(model.Events()[1].Value("start"), "2");
}

TEST(EventEdit, RefusesAScriptItsReaderCannotParse)
{
    EventEdit model;
    std::string error;
    // The FX element is opened but never closed before </engineDEMO>, so the load fails.
    EXPECT_FALSE(model.Load("<demoproject><engineDEMO><FX start='1'></engineDEMO></demoproject>", error));
    EXPECT_FALSE(error.empty());
}

// The player reads a script up to its first zero byte, its parser refuses an element that
// gives an attribute twice: the editor refuses both and says where, so that it never edits
// text the player reads otherwise (found by fuzzing: after a zero byte the parser saw
// nothing more, the editor a whole section).
TEST(EventEdit, RefusesWhatThePlayerReadsOtherwise)
{
    using namespace std::string_literals;
    const struct {
        std::string script;
        const char* said;
    } cases[] = {
        {"<demoproject>\n<!-- a\0b -->\n<engineDEMO><FX name='a' start='1' name='b'/></engineDEMO></demoproject>"s,
         "line 2: a zero byte"},
        {"<demoproject><engineDEMO>\n<FX name='a' start='1' name='b'/></engineDEMO></demoproject>", "line 2"},
    };
    for (const auto& c : cases) {
        EventEdit model;
        std::string error;
        EXPECT_FALSE(model.Load(c.script, error));
        // rfind with position 0 matches only at the start, so this checks that the error begins
        // with the expected words.
        EXPECT_EQ(error.rfind(c.said, 0), 0u) << error;
    }
}

// ---- FX elements of every shape -----------------------------------------------------

// An FX event "b" at 2 s written in one of the shapes a maker may use, between "a" at 1 s
// and "c" at 3 s; what must travel with it (or stay) when it is edited.
struct FxShape {
    const char* what;
    const char* element;   // {I} stands for one step of indentation, {E} for the line end
    const char* marker;    // bytes of the element that no other part of the script holds
    bool carried;          // the marker belongs to the element (else it stays where it is)
};

// The comment after the element on its own line is not carried: after a move or duplicate it stays
// where it was, so exactly one copy remains. The other markers travel with the element.
const FxShape kFxShapes[] = {
    {"self-closing", R"(<FX type="2d" class="skin" name="b" start="2" fadein="0.2"/>)", "fadein=\"0.2\"/>", true},
    {"end tag", R"(<FX type="2d" class="skin" name="b" start="2" fadein="0.2"></FX>)", "fadein=\"0.2\"></FX>", true},
    {"child on lines of its own", "<FX type=\"3d\" name=\"b\" start=\"2\">{E}{I}{I}{I}<note text=\"kept\"/>{E}{I}{I}</FX>",
     "<note text=\"kept\"/>", true},
    {"text", R"(<FX type="3d" name="b" start="2">scene one</FX>)", ">scene one</FX>", true},
    {"comment inside", R"(<FX type="3d" name="b" start="2"><!-- kept --></FX>)", "<!-- kept --></FX>", true},
    {"comment after it on its line", R"(<FX type="3d" name="b" start="2"/> <!-- kept -->)", "<!-- kept -->", false},
    {"numeric references", R"(<FX type="3d" name="&#x62;" start="&#50;"/>)", "name=\"&#x62;\"", true},
};

std::string Expand(std::string text, const std::string& indent, const std::string& lineEnd)
{
    // The replacement text holds no "{I}" or "{E}", so both loops end.
    for (std::size_t at; (at = text.find("{I}")) != std::string::npos;) text.replace(at, 3, indent);
    for (std::size_t at; (at = text.find("{E}")) != std::string::npos;) text.replace(at, 3, lineEnd);
    return text;
}

std::string ShapeScript(const FxShape& shape, const std::string& indent, const std::string& lineEnd)
{
    // The script is a at 1 s, then the shape's b, then c at 3 s, each on its own line with two
    // indents, in the given line ending.
    return Expand(std::string("<?xml version=\"1.0\" ?>{E}<demoproject>{E}{I}<engineDEMO name=\"t\">{E}") +
                      "{I}{I}<FX type=\"2d\" class=\"flash\" name=\"a\" start=\"1\"/>{E}{I}{I}" + shape.element +
                      "{E}{I}{I}<FX type=\"3d\" name=\"c\" start=\"3\"/>{E}{I}</engineDEMO>{E}</demoproject>{E}",
                  indent, lineEnd);
}

std::size_t Occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    // The search resumes one byte after each match, so overlapping matches are counted too.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

struct ShapeEdit {
    const char* what;
    std::function<void(EventEdit&)> edit;
    const char* expected;   // names and starts, see Summary
    std::size_t copies;     // of b's element afterwards
};

// copies is how many times a carried marker should appear afterwards: 0 after a delete, 1 after a
// move or add, 2 after a duplicate.
const ShapeEdit kShapeEdits[] = {
    {"delete", [](EventEdit& m) { m.Delete(1); }, "a@1 c@3", 0},
    {"move past its neighbour", [](EventEdit& m) { m.Move(1, 5); }, "a@1 c@3 b@5", 1},
    {"move to the front", [](EventEdit& m) { m.Move(1, 0.5); }, "b@0.5 a@1 c@3", 1},
    {"duplicate", [](EventEdit& m) { m.Duplicate({1}, 0); }, "a@1 b@2 b@2 c@3", 2},
    {"duplicate moved away", [](EventEdit& m) { m.Move(m.Duplicate({1}, 0).front(), 4); }, "a@1 b@2 c@3 b@4", 2},
    {"add after it", [](EventEdit& m) { m.Add(Flash("x", "2.5")); }, "a@1 b@2 x@2.5 c@3", 1},
    {"delete the others, add", [](EventEdit& m) { m.Delete(2); m.Delete(0); m.Add(Flash("x", "0")); }, "x@0 b@2", 1},
};

TEST(EventEdit, EditsAnFxOfEveryShapeWhole)
{
    // 7 shapes × 2 line endings × 2 indents × 7 edits give 196 runs.
    for (const FxShape& shape : kFxShapes)
        for (const char* lineEnd : {"\n", "\r\n"})
            for (const char* indent : {"    ", "\t"})
                for (const ShapeEdit& edit : kShapeEdits) {
                    const std::string where = std::string(shape.what) + ", " + edit.what + (lineEnd[0] == '\r' ? ", CRLF" : "") +
                                              (indent[0] == '\t' ? ", tabs" : "");
                    EventEdit model = Loaded(ShapeScript(shape, indent, lineEnd));
                    // Even the shape with numeric references must read as b at 2 before any edit.
                    ASSERT_EQ(Summary(model), "a@1 b@2 c@3") << where;
                    edit.edit(model);
                    EXPECT_EQ(Summary(model), edit.expected) << where;
                    const std::string text = model.Text();
                    // It parses, and the player reads the events edited.
                    EventEdit again;
                    std::string error;
                    ASSERT_TRUE(again.Load(text, error)) << where << ": " << error << "\n" << text;
                    ASSERT_EQ(again.Count(), model.Count()) << where;
                    for (int i = 0; i < model.Count(); ++i)
                        EXPECT_EQ(again.Events()[std::size_t(i)].attributes, model.Events()[std::size_t(i)].attributes) << where;
                    EXPECT_EQ(Occurrences(text, Expand(shape.marker, indent, lineEnd)), shape.carried ? edit.copies : 1u)
                        << where << "\n" << text;
                    // Every line ends as the script's lines do, and every event's line is indented as the others.
                    EXPECT_EQ(Occurrences(text, "\n"), Occurrences(text, lineEnd)) << where << "\n" << text;
                    for (std::size_t line = 0; line < text.size(); line = text.find('\n', line) + 1) {
                        const std::size_t fx = text.find("<FX", line);
                        // Only lines whose first non-blank text is "<FX" are checked. Their
                        // leading whitespace must be exactly two indents.
                        if (fx != std::string::npos && fx < text.find('\n', line) && text.find_first_not_of(" \t", line) == fx) {
                            EXPECT_EQ(text.substr(line, fx - line), std::string(indent) + indent) << where << "\n" << text;
                        }
                        // Without this, find would return npos on the last line, and npos + 1
                        // wraps to 0, restarting the loop from the start.
                        if (text.find('\n', line) == std::string::npos) break;
                    }
                }
}

TEST(EventEdit, ReadsCharacterReferencesAsThePlayerDoes)
{
    std::string text = kScript;
    // 18 is the length of name="a" start="1". The references decode to the values expected below.
    text.replace(text.find("name=\"a\" start=\"1\""), 18, "name=\"&#x77;hite\" start=\"&#52;\"");
    EventEdit model = Loaded(text);
    EXPECT_EQ(model.Events()[0].Value("name"), "white");
    EXPECT_EQ(model.Events()[0].Start(), 4.0);
    model.Duplicate({0}, 0);
    const EventEdit again = Loaded(model.Text());
    // The duplicate goes right after a at index 1. Reloaded, it decodes to the same name and
    // start.
    ASSERT_EQ(again.Count(), 4);
    EXPECT_EQ(again.Events()[1].Value("name"), "white");
    EXPECT_EQ(again.Events()[1].Start(), 4.0);
}

TEST(EventEdit, AValueWithoutQuotesGetsThemWhenEdited)
{
    std::string text = kScript;
    // 9 is the length of start="2". The unquoted value is read and left unchanged until an edit.
    text.replace(text.find("start=\"2\""), 9, "start=2");
    EventEdit model = Loaded(text);
    EXPECT_EQ(model.Events()[1].Value("start"), "2");
    EXPECT_EQ(model.Text(), text);
    model.SetAttribute(1, "name", "b c");
    model.Move(1, 2.5);
    // Edited values are written in double quotes, whether or not the original had them.
    EXPECT_NE(model.Text().find("name=\"b c\" start=\"2.5\"/>"), std::string::npos) << model.Text();
    // An empty value without quotes ends at the tag's end: an attribute added after it
    // must not become its value (found by fuzzing).
    std::string bare = kScript;
    // 16 is the length of loadactions='1'>. The value left is empty and unquoted.
    bare.replace(bare.find("loadactions='1'>"), 16, "loadactions=>");
    EventEdit project = Loaded(bare);
    project.SetBpm(100);
    // The empty value is written as "", so bpm becomes its own attribute and reads back as 100.
    EXPECT_NE(project.Text().find("loadactions=\"\" bpm=\"100\">"), std::string::npos) << project.Text();
    EXPECT_EQ(Loaded(project.Text()).Bpm(), 100.0);
}

// ---- saving ---------------------------------------------------------------------------

TEST(EventEdit, NeverSavesAScriptThatWouldNotReadBackAsEdited)
{
    // Each value writes text that would not read back as edited. Save must refuse it, say "not
    // replaced", leave the file's bytes alone and create no "~" backup.
    const struct {
        const char* what;
        const char* value;
    } cases[] = {
        {"a UTF-8 lead byte that takes the closing quote along", "\xC3"},
        {"a CR the player reads as a line feed", "a\rb"},
    };
    for (const auto& c : cases) {
        const TempDir folder;
        const std::filesystem::path path = folder / "demotest.xml";
        folder.write("demotest.xml", kScript);
        EventEdit model = Loaded(kScript);
        model.SetAttribute(0, "name", c.value);
        std::string error;
        EXPECT_FALSE(model.Save(path.string(), error)) << c.what;
        EXPECT_NE(error.find("not replaced"), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(ReadFile(path), kScript) << c.what;
        EXPECT_FALSE(std::filesystem::exists(path.string() + "~")) << c.what;
    }
}

// The backup next to the file, with "~" appended, holds the file as it was before this model's
// first save. A second save by the same model leaves the backup alone; a save by a newly loaded
// model backs up what that model found.
TEST(EventEdit, TheBackupKeepsTheScriptAsItWasBeforeTheEditing)
{
    const TempDir folder;
    const std::string path = (folder / "demotest.xml").string();
    folder.write("demotest.xml", kScript);
    EventEdit model = Loaded(kScript);
    std::string error;
    model.Move(0, 1.25);
    ASSERT_TRUE(model.Save(path, error)) << error;
    const std::string first = model.Text();
    model.Move(0, 1.5);
    ASSERT_TRUE(model.Save(path, error)) << error;
    EXPECT_EQ(ReadFile(path), model.Text());
    EXPECT_EQ(ReadFile(path + "~"), kScript);   // not the first save's script
    // Another editing session keeps the script as that one found it.
    EventEdit next = Loaded(ReadFile(path));
    next.Delete(0);
    ASSERT_TRUE(next.Save(path, error)) << error;
    EXPECT_EQ(ReadFile(path + "~"), model.Text());
    EXPECT_NE(first, model.Text());
}

// ---- the sample show's script -------------------------------------------------------

const std::string kSampleScript = std::string(VEK_TEST_SOURCE_DIR) + "/content/demotest.xml";

int IndexOf(const EventEdit& model, const std::string& name, const std::string& start)
{
    // A linear search by the name and start text. It returns -1 when no event matches.
    for (int i = 0; i < model.Count(); ++i)
        if (model.Events()[std::size_t(i)].Value("name") == name && model.Events()[std::size_t(i)].Value("start") == start)
            return i;
    return -1;
}

TEST(SampleScript, SavedWithoutAnEditIsTheSameBytesAndKeepsTheOneBefore)
{
    const std::string original = ReadFile(kSampleScript);
    ASSERT_FALSE(original.empty());
    const TempDir folder;
    const std::filesystem::path saved = folder / "demotest.xml";
    // The file is already on disk before the save, so the backup can be told apart from the loaded
    // script.
    folder.write("demotest.xml", "the file before");
    EventEdit model = Loaded(original);
    std::string error;
    ASSERT_TRUE(model.Save(saved.string(), error)) << error;
    EXPECT_EQ(ReadFile(saved), original);
    // The backup holds the file that was on disk, not the script the model loaded.
    EXPECT_EQ(ReadFile(saved.string() + "~"), "the file before");
}

TEST(SampleScript, OneMoveChangesOneAttributeValueOnly)
{
    const std::string original = ReadFile(kSampleScript);
    EventEdit model = Loaded(original);
    const int sparks = IndexOf(model, "Sparks", "7");
    ASSERT_GE(sparks, 0);
    model.Move(sparks, 7.5);
    const std::string edited = model.Text();
    // Everything but the value's bytes is the original's.
    const scriptscan::Scan scan = scriptscan::ScanText(original);
    ASSERT_EQ(scan.error, "");
    // FirstChild from -1 starts at the document root. The loop takes the sparks-th FX sibling, so
    // it relies on the model's index matching the element's place among the FX elements.
    int fx = scan.FirstChild(scan.FirstChild(scan.FirstChild(-1, "demoproject"), "engineDEMO"), "FX");
    for (int i = 0; i < sparks; ++i) fx = scan.NextSibling(fx, "FX");
    ASSERT_GE(fx, 0);
    // The start is taken to be the last attribute of the element.
    const scriptscan::Range value = scan.elements[std::size_t(fx)].attributes.back().value_range;
    // Only the start value may change: the bytes before it, then "7.5", then everything after the
    // old value's end.
    EXPECT_EQ(edited.substr(0, value.begin), original.substr(0, value.begin));
    EXPECT_EQ(edited.substr(value.begin, 3), "7.5");
    EXPECT_EQ(edited.substr(value.begin + 3), original.substr(value.end));
}

TEST(SampleScript, TheFlashAtFourMovedToTheNextBeatMovesItsHoldAlong)
{
    EventEdit model = Loaded(ReadFile(kSampleScript));
    const int flash = IndexOf(model, "white", "4");
    ASSERT_GE(flash, 0);
    // At 4.5 s the flash passes no neighbour, so its index stays the same. Its end moves by the
    // same 0.5 s, so the hold keeps its length.
    EXPECT_EQ(model.Move(flash, 4.5), flash);
    const std::string text = model.Text();
    EXPECT_NE(text.find("name=\"white\" start=\"4.5\" end=\"4.5\" fadein=\"0.2\""), std::string::npos);
    EXPECT_EQ(text.find("name=\"white\" start=\"4\" "), std::string::npos);
}

}  // namespace
