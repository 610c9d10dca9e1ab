// The tracks file: read, written and read again with the same keys; saved without edits
// with the same bytes; after edits with the editor's own elements kept; damaged files read
// as far as they go with FILE:LINE:COLUMN; never written outside the show or over changes
// made by another program.
#include "tracks/VEK_TrackFile.h"
#include "VEK_ShowFiles.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>

namespace {

using tracks::Interpolation;
using tracks::Key;
using tracks::Problem;
using tracks::TrackFile;
using tracks::TrackStore;

// As the editor writes it, with what we do not use: a track's colour, bookmarks.
const char kEditorFile[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<sync rows=\"10000\">\r\n"
    "\t<tracks>\r\n"
    "\t\t<track name=\"fog.end\" folded=\"0\" muted=\"0\" color=\"ffb27474\">\r\n"
    "\t\t\t<key row=\"0\" value=\"700\" interpolation=\"2\"/>\r\n"
    "\t\t\t<key row=\"64\" value=\"300.25\" interpolation=\"0\"/>\r\n"
    "\t\t</track>\r\n"
    "\t\t<track name=\"light:pulse\">\r\n"
    "\t\t\t<key row=\"0\" value=\"1\" interpolation=\"3\"/>\r\n"
    "\t\t\t<key row=\"8\" value=\"-0.000125\" interpolation=\"1\"/>\r\n"
    "\t\t\t<key row=\"16\" value=\"1e-07\" interpolation=\"0\"/>\r\n"
    "\t\t</track>\r\n"
    "\t\t<track name=\"empty\"/>\r\n"
    "\t</tracks>\r\n"
    "\t<bookmarks>\r\n"
    "\t\t<bookmark row=\"32\"/>\r\n"
    "\t</bookmarks>\r\n"
    "</sync>\r\n";

// Lists each track's keys in store order, so two stores can be compared whole, order included.
std::vector<std::vector<Key>> AllKeys(const TrackStore& store)
{
    std::vector<std::vector<Key>> keys;
    for (std::size_t i = 0; i < store.Count(); ++i) keys.push_back(store.At(int(i)).Keys());
    return keys;
}

// The file name here is what starts each formatted problem. That is why expected texts begin with
// "sync.xml:" even for text given straight to Parse.
std::string Texts(const std::vector<Problem>& problems)
{
    std::string all;
    for (const Problem& problem : problems) all += tracks::FormatProblem("sync.xml", problem) + "\n";
    return all;
}

// Each test runs in a new folder that is also the working directory, so a relative path like
// "sync.xml" lies inside the show's folder.
class TrackFileTest : public ::testing::Test {
protected:
    TempDir dir;
    ScopedChdir inShow{dir.path()};
};

TEST_F(TrackFileTest, ReadsTheEditorsFile)
{
    dir.write("sync.xml", kEditorFile);
    TrackFile file;
    TrackStore store;
    std::vector<Problem> problems;
    ASSERT_TRUE(file.Load("sync.xml", store, problems)) << Texts(problems);
    EXPECT_TRUE(problems.empty()) << Texts(problems);
    // Tracks keep the file's order, and the track with no keys is listed too.
    EXPECT_EQ(store.Names(), (std::vector<std::string>{"fog.end", "light:pulse", "empty"}));
    // The interpolation numbers in the file map 0 to step, 1 to linear, 2 to smooth and 3 to ramp.
    EXPECT_EQ(AllKeys(store), (std::vector<std::vector<Key>>{
                                  {{0, 700.0f, Interpolation::smooth}, {64, 300.25f, Interpolation::step}},
                                  {{0, 1.0f, Interpolation::ramp},
                                   {8, -0.000125f, Interpolation::linear},
                                   {16, 1e-07f, Interpolation::step}},
                                  {}}));
    // Loading is not an edit.
    EXPECT_FALSE(store.Edited());
}

TEST_F(TrackFileTest, SavedWithoutEditsKeepsEveryByte)
{
    dir.write("sync.xml", kEditorFile);
    TrackFile file;
    TrackStore store;
    std::vector<Problem> problems;
    ASSERT_TRUE(file.Load("sync.xml", store, problems));
    std::string error;
    // Nothing was changed after the load, so the save must reproduce every byte: CRLF line ends,
    // tabs, the XML declaration and the attributes the reader does not use.
    ASSERT_TRUE(file.Save("sync.xml", store, error)) << error;
    EXPECT_EQ(dir.read("sync.xml"), kEditorFile);
}

TEST_F(TrackFileTest, ReadWriteReadGivesTheSameKeys)
{
    dir.write("sync.xml", kEditorFile);
    TrackFile file;
    TrackStore store;
    std::vector<Problem> problems;
    ASSERT_TRUE(file.Load("sync.xml", store, problems));
    // Edits of every kind: a new key, a changed one, a deleted one, a new track.
    store.SetKey(0, 32, 123.456789f, Interpolation::linear);
    // Row 8 already has a key, so this changes its value and interpolation.
    store.SetKey(1, 8, 0.1f, Interpolation::smooth);
    // Returns true because a key existed at row 16.
    ASSERT_TRUE(store.DeleteKey(1, 16));
    const int added = store.AddTrack("trails.strength");
    // Row 100000 lies past the sheet's 10000 rows. 3.4e38 is close to the largest float, so this
    // checks that such a value is written in a form that reads back to the same float.
    store.SetKey(added, 100000, 3.4e38f, Interpolation::ramp);
    std::string error;
    ASSERT_TRUE(file.Save("sync.xml", store, error)) << error;
    // A successful save clears the edited state.
    EXPECT_FALSE(store.Edited());

    TrackFile again;
    TrackStore reread;
    ASSERT_TRUE(again.Load("sync.xml", reread, problems)) << Texts(problems);
    EXPECT_TRUE(problems.empty()) << Texts(problems);
    EXPECT_EQ(reread.Names(), store.Names());
    EXPECT_EQ(AllKeys(reread), AllKeys(store));

    // What the editor keeps of its own is still there, and the sheet reaches the last key.
    const std::string written = dir.read("sync.xml");
    EXPECT_NE(written.find("color=\"ffb27474\""), std::string::npos) << written;
    EXPECT_NE(written.find("<bookmark row=\"32\""), std::string::npos) << written;
    // The sheet grows to the last key's row plus one: 100000 + 1 = 100001.
    EXPECT_NE(written.find("rows=\"100001\""), std::string::npos) << written;

    // Written again without edits: the same bytes.
    ASSERT_TRUE(again.Save("sync.xml", reread, error)) << error;
    // The second TrackFile loaded what the first wrote, so saving it unedited must give those same
    // bytes.
    EXPECT_EQ(dir.read("sync.xml"), written);
}

TEST_F(TrackFileTest, ANewFileIsATracksFile)
{
    TrackFile file;
    TrackStore store;
    // A bound track with no keys is kept in the store, but the reread file below does not contain
    // it.
    store.AddBoundTrack("bound.only");   // a value names it; it has no keys to write
    store.SetKey(store.AddTrack("fov"), 4, 75.0f, Interpolation::step);
    std::string error;
    ASSERT_TRUE(file.Save("new.xml", store, error)) << error;
    TrackFile again;
    TrackStore reread;
    std::vector<Problem> problems;
    ASSERT_TRUE(again.Load("new.xml", reread, problems)) << Texts(problems);
    EXPECT_EQ(reread.Names(), std::vector<std::string>{"fov"});
    EXPECT_EQ(reread.At(0).Keys(), store.At(store.TrackIndex("fov")).Keys());
    // The new file must start with the XML declaration.
    EXPECT_EQ(dir.read("new.xml").rfind("<?xml", 0), 0u);
}

// A value bound to a track the file lacks makes it in the store, without keys: that is no
// edit, and the file holds the store still.
TEST_F(TrackFileTest, ATrackMadeForABoundValueIsNoEdit)
{
    dir.write("sync.xml", kEditorFile);
    TrackFile file;
    TrackStore store;
    std::vector<Problem> problems;
    ASSERT_TRUE(file.Load("sync.xml", store, problems));
    const int bound = store.AddBoundTrack("fog.start");
    // Binding a name the file already has returns that track's index, 0 for fog.end, and adds
    // nothing.
    EXPECT_EQ(store.AddBoundTrack("fog.end"), 0) << "a track the file has is that track";
    // Binding the same name again returns the same index, with no second track.
    EXPECT_EQ(store.AddBoundTrack("fog.start"), bound);
    EXPECT_FALSE(store.Edited());
    EXPECT_TRUE(file.Holds(store));
    // The bound track with no keys leaves the text byte for byte as loaded.
    EXPECT_EQ(file.Text(store), kEditorFile);
    // Only the first key turns the bound track into an edit, after which the file no longer holds
    // the store.
    store.SetKey(bound, 0, 1.0f, Interpolation::step);
    EXPECT_TRUE(store.Edited());
    EXPECT_FALSE(file.Holds(store));
}

// A damaged file: the rest is read, each fault named with its line and column.
TEST_F(TrackFileTest, DamagedKeysAreNamedAndLeftOut)
{
    const struct {
        const char* key;
        const char* problem;
    } cases[] = {
        {"<key value=\"1\"/>", "sync.xml:4:1: a key's row must be a whole number"},
        {"<key row=\"-3\" value=\"1\"/>", "sync.xml:4:1: a key's row must be a whole number"},
        {"<key row=\"4x\" value=\"1\"/>", "not \"4x\""},
        {"<key row=\"99999999999\" value=\"1\"/>", "from 0 to 2147483647"},
        {"<key row=\"4\"/>", "the key at row 4 has no number as its value (missing)"},
        {"<key row=\"4\" value=\"1,5\"/>", "(\"1,5\")"},
        {"<key row=\"4\" value=\"nan\"/>", "(\"nan\")"},
        {"<key row=\"4\" value=\"1e39\"/>", "(\"1e39\")"},
        {"<key row=\"4\" value=\"1\" interpolation=\"4\"/>", "interpolation=\"4\": 0 step, 1 linear, 2 smooth or 3 ramp"},
        {"<key row=\"4\" value=\"1\" interpolation=\"-1\"/>", "interpolation=\"-1\""},
        {"<key row=\"0\" value=\"9\"/>", "sync.xml:4:1: the track \"t\" has two keys at row 0; the later one is kept"},
    };
    for (const auto& c : cases) {
        const std::string text = std::string("<sync>\n<tracks>\n<track name=\"t\"><key row=\"0\" value=\"2\"/>\n") + c.key +
                                 "\n<key row=\"8\" value=\"3\"/></track>\n</tracks>\n</sync>\n";
        TrackFile file;
        TrackStore store;
        std::vector<Problem> problems;
        // A damaged key does not refuse the file: Parse still succeeds and reports the problem.
        ASSERT_TRUE(file.Parse(text, store, problems)) << c.key;
        ASSERT_EQ(problems.size(), 1u) << c.key << "\n" << Texts(problems);
        EXPECT_NE(Texts(problems).find(c.problem), std::string::npos) << Texts(problems);
        // The good keys around the damaged one are read.
        ASSERT_EQ(store.Count(), 1u);
        // The row-8 key has no interpolation attribute and reads as step.
        EXPECT_EQ(store.At(0).Keys().back(), (Key{8, 3.0f, Interpolation::step})) << c.key;
    }
}

TEST_F(TrackFileTest, FilesThatAreNoTracksFileAreRefusedWithWhy)
{
    const struct {
        std::string text;
        const char* problem;
    } cases[] = {
        {"<sync>\n<tracks><track name=\"a\">", "sync.xml:2:25: does not parse"},   // cut short: where it ends
        {"", "sync.xml:1:1: does not parse"},
        {std::string(300, '<'), "sync.xml:1:1: is not a tracks file"},
        {"<sync>" + std::string(1000, 'x'), "does not parse"},
        {std::string("<sync>\0<tracks/></sync>", 22), "does not parse"},   // ends at the zero
        {"<tracks/>", "sync.xml:1:1: is not a tracks file"},
        {[] {
             std::string deep;
             for (int i = 0; i < 5000; ++i) deep += "<a>";
             return deep;
         }(),
         "nested too deeply"},
    };
    for (const auto& c : cases) {
        TrackFile file;
        TrackStore store;
        std::vector<Problem> problems;
        // A refused file leaves the store empty, with no tracks read before the fault.
        EXPECT_FALSE(file.Parse(c.text, store, problems)) << c.text.substr(0, 40);
        EXPECT_EQ(store.Count(), 0u);
        EXPECT_NE(Texts(problems).find(c.problem), std::string::npos) << Texts(problems);
    }
    // A track without a name is left out; the others are read.
    TrackFile file;
    TrackStore store;
    std::vector<Problem> problems;
    ASSERT_TRUE(file.Parse("<sync><tracks>\n<track><key row=\"1\" value=\"1\"/></track>\n<track name=\"b\"/>"
                           "<track name=\"b\"/></tracks></sync>",
                           store, problems));
    EXPECT_EQ(store.Names(), (std::vector<std::string>{"b"}));
    EXPECT_NE(Texts(problems).find("sync.xml:2:1: a <track> without a name"), std::string::npos) << Texts(problems);
    EXPECT_NE(Texts(problems).find("the track \"b\" is given twice"), std::string::npos) << Texts(problems);
}

TEST_F(TrackFileTest, OnlyRegularFilesInsideTheShowAreRead)
{
    // The show's folder reads are held as the player and the checker hold them, so the path rules
    // below apply.
    const showfiles::ShowFolderReads heldShow;   // as the player and the checker hold it
    // A folder, a named pipe and a link that points out of the show each carry a .xml name.
    std::filesystem::create_directory("folder.xml");
    ASSERT_EQ(mkfifo("pipe.xml", 0600), 0);
    TempDir outside;
    outside.write("sync.xml", kEditorFile);
    std::filesystem::create_symlink(outside / "sync.xml", "link.xml");
    const struct {
        std::string path;
        const char* problem;
    } cases[] = {
        {"missing.xml", "cannot open missing.xml"},
        {"folder.xml", "is a folder"},
        {"pipe.xml", "not a regular file"},
        {"link.xml", "leaves the show's folder"},
        {(outside / "sync.xml").string(), "leaves the show's folder"},
        {"../sync.xml", "leaves the show's folder"},
    };
    for (const auto& c : cases) {
        TrackFile file;
        TrackStore store;
        std::vector<Problem> problems;
        EXPECT_FALSE(file.Load(c.path, store, problems)) << c.path;
        EXPECT_NE(Texts(problems).find(c.problem), std::string::npos) << c.path << ": " << Texts(problems);
    }
}

// Saved after edits, the file changes only in the key lines of the tracks whose keys
// changed (and the sheet's rows when a key lies beyond): each case's whole file is the
// editor's with those lines replaced, in its own indents and line ends.
TEST_F(TrackFileTest, AnEditChangesOnlyTheLinesOfTheTracksItChanged)
{
    // If the text to replace is missing, this returns a marker instead of the unchanged file. The
    // comparison then fails and shows what was not found, instead of passing against the editor's
    // bytes by chance.
    auto replaced = [](const std::string& from, const std::string& to) {
        std::string text = kEditorFile;
        const std::size_t at = text.find(from);
        return at == std::string::npos ? std::string("(not found: ") + from + ")" : text.replace(at, from.size(), to);
    };
    struct Case {
        const char* what;
        std::function<void(TrackStore&)> edit;
        std::string expected;
    };
    // The key-beyond case finds where to insert in the unedited text. "10000" and "20001" have the
    // same length, so that offset still points at the closing tag of fog.end.
    const Case cases[] = {
        {"a key's value", [](TrackStore& store) { store.SetKey(0, 64, 301.0f, Interpolation::step); },
         replaced("value=\"300.25\" interpolation=\"0\"", "value=\"301\" interpolation=\"0\"")},
        {"a key added to a track written as an empty element",
         [](TrackStore& store) { store.SetKey(store.TrackIndex("empty"), 4, 2.5f, Interpolation::linear); },
         replaced("\t\t<track name=\"empty\"/>\r\n", "\t\t<track name=\"empty\">\r\n\t\t\t<key row=\"4\" value=\"2.5\" "
                                                 "interpolation=\"1\"/>\r\n\t\t</track>\r\n")},
        {"every key of a track deleted",
         [](TrackStore& store) {
             // With all three keys gone, the key lines go, but the track keeps its opening and
             // closing tags.
             for (const int row : {0, 8, 16}) store.DeleteKey(store.TrackIndex("light:pulse"), row);
         },
         replaced("\t\t\t<key row=\"0\" value=\"1\" interpolation=\"3\"/>\r\n"
                  "\t\t\t<key row=\"8\" value=\"-0.000125\" interpolation=\"1\"/>\r\n"
                  "\t\t\t<key row=\"16\" value=\"1e-07\" interpolation=\"0\"/>\r\n",
                  "")},
        {"a new track, at the end of the list",
         [](TrackStore& store) { store.SetKey(store.AddTrack("a&b"), 3, -1.0f, Interpolation::ramp); },
         replaced("\t</tracks>", "\t\t<track name=\"a&amp;b\">\r\n\t\t\t<key row=\"3\" value=\"-1\" interpolation=\"3\"/>\r\n"
                                  "\t\t</track>\r\n\t</tracks>")},
        {"a key beyond the sheet's rows",
         [](TrackStore& store) { store.SetKey(0, 20000, 5.0f, Interpolation::step); },
         replaced("<sync rows=\"10000\">", "<sync rows=\"20001\">")
             .replace(std::string(kEditorFile).find("\t\t</track>"), 0,
                      "\t\t\t<key row=\"20000\" value=\"5\" interpolation=\"0\"/>\r\n")},
        {"a track edited and its edit undone by hand", [](TrackStore& store) { store.SetKey(0, 64, 300.25f, Interpolation::step); },
         kEditorFile},
        {"a track a value is bound to, without keys, beside a key's edit",
         [](TrackStore& store) {
             // A bound track with no keys is not written, even when a save happens because of
             // another edit.
             store.AddBoundTrack("fog.start");
             store.SetKey(0, 64, 301.0f, Interpolation::step);
         },
         replaced("value=\"300.25\" interpolation=\"0\"", "value=\"301\" interpolation=\"0\"")},
        {"a bound track's first key: the track at the end of the list",
         [](TrackStore& store) { store.SetKey(store.AddBoundTrack("fog.start"), 16, 40.0f, Interpolation::step); },
         replaced("\t</tracks>", "\t\t<track name=\"fog.start\">\r\n\t\t\t<key row=\"16\" value=\"40\" interpolation=\"0\"/>\r\n"
                                  "\t\t</track>\r\n\t</tracks>")},
        {"a bound track's first key deleted again",
         [](TrackStore& store) {
             // A key that is added and then deleted leaves the track as the file had it, so the
             // save writes the editor's bytes unchanged.
             const int bound = store.AddBoundTrack("fog.start");
             store.SetKey(bound, 16, 40.0f, Interpolation::step);
             store.DeleteKey(bound, 16);
         },
         kEditorFile},
    };
    for (const Case& c : cases) {
        // Each case starts again from the editor's file and a fresh load.
        dir.write("sync.xml", kEditorFile);
        TrackFile file;
        TrackStore store;
        std::vector<Problem> problems;
        ASSERT_TRUE(file.Load("sync.xml", store, problems));
        c.edit(store);
        std::string error;
        ASSERT_TRUE(file.Save("sync.xml", store, error)) << c.what << ": " << error;
        EXPECT_EQ(dir.read("sync.xml"), c.expected) << c.what;
        // After the save, the file holds the store again: there is nothing left unsaved.
        EXPECT_TRUE(file.Holds(store)) << c.what;
    }
}

TEST_F(TrackFileTest, NeverWritesOverAnotherProgramsChangesOrOutOfTheShow)
{
    dir.write("sync.xml", kEditorFile);
    TrackFile file;
    TrackStore store;
    std::vector<Problem> problems;
    ASSERT_TRUE(file.Load("sync.xml", store, problems));
    store.SetKey(0, 1, 2.0f, Interpolation::step);
    // The editor saved meanwhile: our save would undo its edit.
    const std::string theirs = std::string(kEditorFile) + "<!-- saved by the editor -->\n";
    // The bytes on disk now differ from what this TrackFile loaded.
    dir.write("sync.xml", theirs);
    std::string error;
    // The save is refused because the file changed since it was loaded, and the other program's
    // text stays as it is.
    EXPECT_FALSE(file.Save("sync.xml", store, error));
    EXPECT_NE(error.find("changed on disk"), std::string::npos) << error;
    EXPECT_EQ(dir.read("sync.xml"), theirs);
    // The refused save leaves the store edited, so the changes are not lost.
    EXPECT_TRUE(store.Edited());   // the edit is still there to save elsewhere

    // A store never read from a file does not replace one that is there.
    TrackFile fresh;
    // This TrackFile loaded nothing, so it has no earlier bytes to compare with and refuses to
    // replace a file that exists.
    EXPECT_FALSE(fresh.Save("sync.xml", store, error));
    EXPECT_EQ(dir.read("sync.xml"), theirs);

    TempDir outside;
    // An absolute path outside the show and a path through ".." are both refused, and the error
    // names the path that was given.
    for (const std::string& path : {(outside / "out.xml").string(), std::string("../out.xml")}) {
        EXPECT_FALSE(fresh.Save(path, store, error)) << path;
        EXPECT_NE(error.find(path), std::string::npos) << error;
    }
    // No refused save may leave a file behind outside the show.
    EXPECT_FALSE(std::filesystem::exists(outside / "out.xml"));
}

}  // namespace
