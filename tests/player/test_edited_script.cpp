// The editor's one copy of the script: the unsaved mark, the autosave and its offer at the
// next start, the backup of the session, the camera recorder's line as an edit, a change
// saved by another program, the selection after undo and redo, and the number fields.
#include "TempDir.h"
#include "VEK_ShowFiles.h"
#include "authoring/VEK_EditedScript.h"
#include "authoring/VEK_EventAttributes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

namespace {

constexpr const char* kScript = R"(<demoproject>
    <engineDEMO name="t" mp3="1">
        <FX type="2d" class="flash" name="a" start="1" end="1.5"/>
        <FX type="3d" name="room" start="2"/>
        <FX type="2d" class="skin" name="c" start="3" end="4"/>
    </engineDEMO>
    <engine3D>
        <scene name="room" file="room.vek"/>
    </engine3D>
</demoproject>
)";

using Clock = EditedScript::Clock;

// "name@start" for each event, in list order.
std::string Summary(const EventEdit& model)
{
    std::string summary;
    for (const EditEvent& event : model.Events())
        summary += (summary.empty() ? "" : " ") + event.Value("name") + "@" + event.Value("start");
    return summary;
}

// A show folder holding kScript, worked in for the life of the test.
class EditedScriptTest : public ::testing::Test {
protected:
    void SetUp() override { dir.write("demotest.xml", kScript); }

    EditedScript Opened()
    {
        EditedScript script("demotest.xml");
        std::string error;
        EXPECT_TRUE(script.Open(error)) << error;
        return script;
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(dir / name); }

    TempDir dir;
    ScopedChdir in{dir.path()};
};

// Modified is judged against the file's content, not an edit count: undoing back to the file
// clears it, and after a save the undo of the saved move sets it again.
TEST_F(EditedScriptTest, UnsavedWhileTheEditsDifferFromTheFile)
{
    EditedScript script = Opened();
    EXPECT_FALSE(script.Modified());
    script.Edit().Move(0, 1.25);
    EXPECT_TRUE(script.Modified());
    script.Edit().Undo();
    EXPECT_FALSE(script.Modified()) << "undone back to the file: nothing to save";
    script.Edit().Redo();
    std::string error;
    ASSERT_TRUE(script.Save(error)) << error;
    EXPECT_FALSE(script.Modified());
    script.Edit().Undo();
    EXPECT_TRUE(script.Modified()) << "the file holds the move now";
}

// Timing traced below: the first AutosaveIfDue after an edit writes at once; a second edit is
// written only once kAutosaveEvery has passed since the last write, not at half of it; and with no
// edit since that write, even five intervals later nothing is written.
TEST_F(EditedScriptTest, AutosavesEveryFewSecondsOnlyWhileThereAreUnsavedEdits)
{
    EditedScript script = Opened();
    const Clock::time_point start = Clock::now();
    std::string error;
    EXPECT_FALSE(script.AutosaveIfDue(start, error)) << "nothing to keep";
    EXPECT_FALSE(Exists("demotest.xml.autosave"));

    // Move(0, 1.25) shifts event "a" from start 1 to 1.25, so the edits now differ from the file
    // and an autosave is due.
    script.Edit().Move(0, 1.25);
    EXPECT_TRUE(script.AutosaveIfDue(start, error)) << error;
    EXPECT_EQ(dir.read("demotest.xml.autosave"), script.Edit().Text());
    EXPECT_EQ(dir.read("demotest.xml"), kScript) << "the script itself is not touched";

    script.Edit().Move(0, 1.5);
    EXPECT_FALSE(script.AutosaveIfDue(start + EditedScript::kAutosaveEvery / 2, error)) << "not yet";
    EXPECT_TRUE(script.AutosaveIfDue(start + EditedScript::kAutosaveEvery, error)) << error;
    EXPECT_EQ(dir.read("demotest.xml.autosave"), script.Edit().Text());
    EXPECT_FALSE(script.AutosaveIfDue(start + 5 * EditedScript::kAutosaveEvery, error)) << "no edit since";

    ASSERT_TRUE(script.Save(error)) << error;
    // The save deletes the autosave and still reports no error.
    EXPECT_FALSE(Exists("demotest.xml.autosave")) << "saved: the autosave goes";
    EXPECT_TRUE(error.empty()) << error;
}

// The inner block stands for a session that ends without a save: the autosave it wrote stays in
// the folder for the next Opened() to find.
TEST_F(EditedScriptTest, AnAutosaveLeftBehindIsOfferedBackAsAnUndoableEdit)
{
    std::string autosaved;
    {
        EditedScript crashed = Opened();
        // Deleting index 2 removes "c", leaving two of the three events, which the Count of 2
        // below confirms.
        crashed.Edit().Delete(2);
        std::string error;
        ASSERT_TRUE(crashed.AutosaveIfDue(Clock::now(), error)) << error;
        autosaved = crashed.Edit().Text();
    }   // the session ends without a save
    EditedScript next = Opened();
    const std::optional<std::string> offered = next.LeftAutosave();
    ASSERT_TRUE(offered);
    EXPECT_EQ(*offered, autosaved);
    std::string error;
    // Restore puts the autosave in as a single edit: one Undo takes the text back to kScript
    // exactly.
    ASSERT_TRUE(next.Restore(*offered, error)) << error;
    EXPECT_EQ(next.Edit().Count(), 2);
    EXPECT_TRUE(next.Modified()) << "restored edits are not saved yet";
    next.Edit().Undo();
    EXPECT_EQ(next.Edit().Text(), kScript);

    // RemoveAutosave deletes the leftover file, so LeftAutosave offers nothing afterwards.
    next.RemoveAutosave();
    EXPECT_FALSE(next.LeftAutosave());
    // An autosave that holds the script as saved offers nothing.
    dir.write("demotest.xml.autosave", kScript);
    EXPECT_FALSE(Opened().LeftAutosave());
}

// The autosave name is made a symbolic link to a file in another temporary folder; writing,
// removing and reading the autosave must all refuse to follow it.
TEST_F(EditedScriptTest, TheAutosaveNeverLeadsOutOfTheShow)
{
    const showfiles::ShowFolderReads heldShow;   // as the player holds it
    const TempDir outside;
    outside.write("kept.xml", "the maker's other file");
    // std::filesystem::create_symlink takes the target first and the link second, so the link sits
    // at demotest.xml.autosave inside the show folder.
    std::filesystem::create_symlink(outside / "kept.xml", dir / "demotest.xml.autosave");
    EditedScript script = Opened();
    script.Edit().Move(0, 1.25);
    std::string error;
    EXPECT_FALSE(script.AutosaveIfDue(Clock::now(), error));
    // The refusal is reported through error, which names the autosave file.
    EXPECT_NE(error.find("demotest.xml.autosave"), std::string::npos) << error;
    EXPECT_EQ(outside.read("kept.xml"), "the maker's other file");
    script.RemoveAutosave();
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "demotest.xml.autosave")) << "only a regular file is removed";
    EXPECT_FALSE(script.LeftAutosave()) << "nothing read through the link";
}

// The recorder's line is one edit among the others: undone alone, saved with the rest, and
// the script on disk is written by the save only.
TEST_F(EditedScriptTest, TheCameraRecordersLineIsAnEditOfTheScript)
{
    EditedScript script = Opened();
    script.Edit().Move(0, 1.25);
    std::string error;
    // Adding the camera file changes only the edited text; the script on disk still equals kScript
    // until Save.
    ASSERT_TRUE(script.Edit().AddCameraFile("room", "room.cameras.vek", error)) << error;
    EXPECT_EQ(dir.read("demotest.xml"), kScript);
    script.Edit().Move(2, 3.5);
    EXPECT_NE(script.Edit().Text().find(R"(<camerafile file="room.cameras.vek"/>)"), std::string::npos);
    script.Edit().Undo();
    EXPECT_NE(script.Edit().Text().find("camerafile"), std::string::npos) << "the last edit is undone, not the line";
    script.Edit().Undo();
    EXPECT_EQ(script.Edit().Text().find("camerafile"), std::string::npos);
    script.Edit().Redo();
    ASSERT_TRUE(script.Save(error)) << error;
    const std::string saved = dir.read("demotest.xml");
    // The scene's self-closing tag is opened up so that the camerafile line sits inside it as a
    // child, twelve spaces deep.
    EXPECT_NE(saved.find("        <scene name=\"room\" file=\"room.vek\">\n            <camerafile file=\"room.cameras.vek\"/>"),
              std::string::npos)
        << saved;
    // A move keeps the event's length: start 1 becomes 1.25 and end 1.5 becomes 1.75, so the
    // length stays 0.5.
    EXPECT_NE(saved.find(R"(name="a" start="1.25" end="1.75")"), std::string::npos) << saved;
    // The first save leaves the file as it was opened under the name with a trailing tilde.
    EXPECT_EQ(dir.read("demotest.xml~"), kScript);

    // There is no scene named "hall" in the script, so the line is refused and the error names the
    // scene.
    EXPECT_FALSE(script.Edit().AddCameraFile("hall", "hall.cameras.vek", error));
    EXPECT_NE(error.find("hall"), std::string::npos) << error;
}

// However the file changed meanwhile, the backup is the script as this session found it.
TEST_F(EditedScriptTest, TheBackupIsTheScriptAsTheSessionFoundIt)
{
    EditedScript script = Opened();
    std::string error;
    script.Edit().Move(0, 1.25);
    ASSERT_TRUE(script.Save(error)) << error;
    // The file is changed behind the session after its first save; taking that change and saving
    // again must still leave the first backup untouched.
    dir.write("demotest.xml", std::string(kScript) + "<!-- theirs -->\n");
    const std::optional<std::string> theirs = script.ChangedOnDisk();
    ASSERT_TRUE(theirs);
    ASSERT_TRUE(script.TakeTheirs(*theirs, error)) << error;
    ASSERT_TRUE(script.Edit().AddCameraFile("room", "room.cameras.vek", error)) << error;
    ASSERT_TRUE(script.Save(error)) << error;
    EXPECT_EQ(dir.read("demotest.xml~"), kScript);
}

TEST_F(EditedScriptTest, AChangeSavedByAnotherProgramIsSeenAndEitherSideCanBeKept)
{
    const std::string theirs = std::string(kScript) + "<!-- theirs -->\n";
    struct Case {
        const char* what;
        bool editedHere;
        bool takeTheirs;
        const char* savedSummary;   // the events saved afterwards
    };
    const Case cases[] = {
        {"no edits here: theirs is taken", false, true, "a@1 room@2 c@3"},
        {"edits here, theirs taken", true, true, "a@1 room@2 c@3"},
        {"edits here, mine kept", true, false, "room@2 a@2.5 c@3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from kScript again, because the case before it saved over the file.
        dir.write("demotest.xml", kScript);
        EditedScript script = Opened();
        // Right after opening, the file on disk is the one just read, so no change is reported.
        EXPECT_FALSE(script.ChangedOnDisk()) << "its own file";
        if (c.editedHere) script.Edit().Move(0, 2.5);
        dir.write("demotest.xml", theirs);
        const std::optional<std::string> seen = script.ChangedOnDisk();
        ASSERT_TRUE(seen);
        EXPECT_EQ(*seen, theirs);
        std::string error;
        if (c.takeTheirs) {
            ASSERT_TRUE(script.TakeTheirs(*seen, error)) << error;
            EXPECT_FALSE(script.Modified());
            EXPECT_EQ(script.Edit().Text(), theirs);
        } else {
            // KeepMine answers the change without loading it: the edits stay, and since they now
            // differ from their file, the script counts as unsaved.
            script.KeepMine(*seen);
            EXPECT_TRUE(script.Modified());
        }
        // Once TakeTheirs or KeepMine has answered a change, ChangedOnDisk reports nothing until
        // the file changes again.
        EXPECT_FALSE(script.ChangedOnDisk()) << "answered once";
        if (c.editedHere && c.takeTheirs) {
            // Taking their file is one step of undo; undoing it brings the moved "a" back on top
            // of their text.
            script.Edit().Undo();
            EXPECT_EQ(Summary(script.Edit()), "room@2 a@2.5 c@3") << "the edits here come back with undo";
            script.Edit().Redo();
        }
        ASSERT_TRUE(script.Save(error)) << error;
        EditedScript reread = Opened();
        EXPECT_EQ(Summary(reread.Edit()), c.savedSummary);
        // The comment they added survives the save only when their file was taken.
        EXPECT_EQ(reread.Edit().Text().find("<!-- theirs -->") != std::string::npos, c.takeTheirs);
    }
}

// Undo and redo select what they changed, never the event that now stands at the index.
TEST(EditSelection, UndoAndRedoSelectWhatTheyChanged)
{
    const struct {
        const char* what;
        std::function<void(EventEdit&)> edit;
        bool redo;            // the step checked: the redo after the undo
        const char* selects;  // "name@start", or "" for nothing
    } cases[] = {
        {"a move past its neighbour, undone", [](EventEdit& m) { m.Move(0, 3.5); }, false, "a@1"},
        {"a move past its neighbour, redone", [](EventEdit& m) { m.Move(0, 3.5); }, true, "a@3.5"},
        {"a delete undone brings the event back", [](EventEdit& m) { m.Delete(0); }, false, "a@1"},
        {"a delete redone selects nothing", [](EventEdit& m) { m.Delete(1); }, true, ""},
        {"an add undone selects nothing", [](EventEdit& m) { m.Duplicate({2}, 0); }, false, ""},
        {"a duplicate's move redone is the copy", [](EventEdit& m) { m.Move(m.Duplicate({0}, 0).front(), 5); }, true, "a@5"},
        {"an attribute", [](EventEdit& m) { m.SetAttribute(1, "name", "hall"); }, false, "room@2"},
        {"the tempo changes no event", [](EventEdit& m) { m.SetBpm(90); }, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EventEdit model;
        std::string error;
        ASSERT_TRUE(model.Load(kScript, error)) << error;
        c.edit(model);
        ASSERT_TRUE(model.Undo());
        if (c.redo) {
            ASSERT_TRUE(model.Redo());
        }
        // A negative value maps to the empty string; otherwise the selected event is named as
        // "name@start", the same form as Summary.
        const int selected = model.SteppedEvent();
        const std::string selects =
            selected < 0 ? "" : model.Events()[std::size_t(selected)].Value("name") + "@" + model.Events()[std::size_t(selected)].Value("start");
        EXPECT_EQ(selects, c.selects);
    }
}

// ValueRefusal returns an empty string for a value it accepts, and otherwise a message naming the
// field. In the cases, number fields accept a sign, a leading dot or an empty value. They refuse a
// second dot, a comma, a unit, a leading space, "inf", "nan" and exponent form. The text fields
// name and class accept anything.
TEST(EventAttributes, NumberFieldsTakeOnlyNumbers)
{
    // Looks up the attribute description by its name in the list EventAttributes returns.
    const auto attribute = [](const char* name) {
        const auto& all = EventAttributes();
        return *std::find_if(all.begin(), all.end(), [&](const EventAttribute& a) { return std::string(a.name) == name; });
    };
    const struct {
        const char* name;
        const char* value;
        bool taken;
    } cases[] = {
        {"fadein", "0.03", true},      {"fadein", "0.020.03", false}, {"start", "12", true},
        {"start", "-1.5", true},       {"start", "+2", true},         {"maxalpha", ".5", true},
        {"maxalpha", "0,5", false},    {"end", "4s", false},          {"end", " 4", false},
        {"passes", "inf", false},      {"passes", "nan", false},      {"fadeout", "1e3", false},
        {"fadein", "", true},          {"name", "0.020.03", true},    {"class", "flash", true},
    };
    for (const auto& c : cases) {
        const std::string refusal = ValueRefusal(attribute(c.name), c.value);
        EXPECT_EQ(refusal.empty(), c.taken) << c.name << "=\"" << c.value << "\": " << refusal;
        if (!c.taken) {
            EXPECT_NE(refusal.find(std::string(c.name) + " takes a number"), std::string::npos) << refusal;
        }
    }
}

}  // namespace
