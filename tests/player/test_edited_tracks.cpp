// The tracks file as the editor holds it: key edits count as unsaved until saved; the first
// save keeps the file as it was as FILE~; the autosave is written, offered back and taken
// back as one step of undo; a file another program changed is not overwritten unasked, and
// its keys are taken or the edits kept over it.
#include "TempDir.h"
#include "authoring/VEK_EditedTracks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using Clock = EditedTracks::Clock;
using tracks::Interpolation;

constexpr const char* kTracks = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                "<sync rows=\"256\">\n"
                                "  <tracks>\n"
                                "    <track name=\"garden.fog\">\n"
                                "      <key row=\"0\" value=\"0.0010\" interpolation=\"1\"/>\n"
                                "      <key row=\"64\" value=\"0.0050\" interpolation=\"0\"/>\n"
                                "    </track>\n"
                                "    <track name=\"hall.lamp\">\n"
                                "      <key row=\"8\" value=\"1\" interpolation=\"0\"/>\n"
                                "    </track>\n"
                                "  </tracks>\n"
                                "</sync>\n";

// The show's store and file, read from kTracks in a show folder, and the editor's hold on them.
class EditedTracksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir.write("sync.xml", kTracks);
        std::vector<tracks::Problem> problems;
        ASSERT_TRUE(file.Load("sync.xml", store, problems));
        edited.Attach(store, file, "sync.xml");
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(dir / name); }

    TempDir dir;
    ScopedChdir in{dir.path()};
    tracks::TrackStore store;
    tracks::TrackFile file;
    EditedTracks edited;
};

TEST_F(EditedTracksTest, UnsavedUntilSavedOrUndone)
{
    EXPECT_FALSE(edited.Modified());
    ASSERT_TRUE(edited.Edit().AddKey(0, 32, 0.003f));
    EXPECT_TRUE(edited.Modified());
    ASSERT_TRUE(edited.Edit().Undo());
    EXPECT_FALSE(edited.Modified()) << "undone, the keys are the file's again";
    ASSERT_TRUE(edited.Edit().Redo());
    std::string error;
    ASSERT_TRUE(edited.Save(error)) << error;
    EXPECT_FALSE(edited.Modified());
    // The line of the new key is all that changed.
    std::string expected = kTracks;
    expected.insert(expected.find("      <key row=\"64\""), "      <key row=\"32\" value=\"0.003\" interpolation=\"1\"/>\n");
    EXPECT_EQ(dir.read("sync.xml"), expected);
}

// A value bound to a track the file lacks: its first key makes the track, undone there is
// nothing to save, and the save adds the new track's lines alone, at the end of the list.
TEST_F(EditedTracksTest, ABoundTracksFirstKeyMakesTheTrackInTheFile)
{
    const int bound = store.AddBoundTrack("hall.fog");
    EXPECT_FALSE(edited.Modified());
    ASSERT_TRUE(edited.Edit().AddKey(bound, 16, 0.5f));
    EXPECT_TRUE(edited.Modified());
    ASSERT_TRUE(edited.Edit().Undo());
    EXPECT_FALSE(edited.Modified()) << "undone, the track has no keys and the file lacks it: nothing to save";
    EXPECT_EQ(file.Text(store), kTracks);
    ASSERT_TRUE(edited.Edit().Redo());
    std::string error;
    ASSERT_TRUE(edited.Save(error)) << error;
    std::string expected = kTracks;
    expected.insert(expected.find("  </tracks>"), "    <track name=\"hall.fog\">\n"
                                               "      <key row=\"16\" value=\"0.5\" interpolation=\"0\"/>\n"
                                               "    </track>\n");
    EXPECT_EQ(dir.read("sync.xml"), expected);
    EXPECT_FALSE(edited.Modified());
}

// A tracks file the script names that is not there yet is made by the first save.
TEST_F(EditedTracksTest, ANamedFileNotThereYetIsMadeByTheFirstSave)
{
    tracks::TrackStore keys;
    tracks::TrackFile none;
    std::vector<tracks::Problem> problems;
    ASSERT_FALSE(none.Load("new.xml", keys, problems));
    EditedTracks made;
    made.Attach(keys, none, "new.xml");
    ASSERT_TRUE(made.Edit().AddKey(keys.AddBoundTrack("fog.end"), 8, 300.0f));
    std::string error;
    ASSERT_TRUE(made.Save(error)) << error;
    tracks::TrackFile again;
    tracks::TrackStore reread;
    ASSERT_TRUE(again.Load("new.xml", reread, problems));
    ASSERT_EQ(reread.Names(), std::vector<std::string>{"fog.end"});
    EXPECT_EQ(reread.At(0).Keys(), (std::vector<tracks::Key>{{8, 300.0f, Interpolation::step}}));
    EXPECT_FALSE(Exists("new.xml~")) << "there was no file before to keep";
}

TEST_F(EditedTracksTest, TheFirstSaveKeepsTheFileAsItWasBeforeTheEditing)
{
    std::string error;
    for (const int row : {16, 24}) {
        ASSERT_TRUE(edited.Edit().AddKey(1, row, 0.5f));
        ASSERT_TRUE(edited.Save(error)) << error;
    }
    EXPECT_EQ(dir.read("sync.xml~"), kTracks) << "later saves leave the backup alone";
    EXPECT_NE(dir.read("sync.xml").find("row=\"24\""), std::string::npos);
}

TEST_F(EditedTracksTest, AnotherProgramsChangeIsNotOverwritten)
{
    ASSERT_TRUE(edited.Edit().AddKey(1, 16, 0.5f));
    const std::string theirs = std::string(kTracks) + "<!-- theirs -->\n";
    dir.write("sync.xml", theirs);
    std::string error;
    EXPECT_FALSE(edited.Save(error));
    EXPECT_NE(error.find("changed on disk"), std::string::npos) << error;
    EXPECT_EQ(dir.read("sync.xml"), theirs);
    EXPECT_FALSE(Exists("sync.xml~")) << "no backup of a file that is not replaced";
    EXPECT_TRUE(edited.Modified()) << "the edit is still there";
}

// Another program's save is seen once: taken, its keys are the show's as one step of undo
// (a track their file lacks has none; undone, the edits are back and unsaved against their
// file); kept, the save writes every key as edited over theirs, keeping theirs as FILE~.
TEST_F(EditedTracksTest, AnotherProgramsChangeIsTakenOrKeptKnowingly)
{
    // Theirs: garden.fog's second key moved, hall.lamp gone, a new track.
    const std::string theirs = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                               "<sync rows=\"256\">\n"
                               "  <tracks>\n"
                               "    <track name=\"garden.fog\">\n"
                               "      <key row=\"0\" value=\"0.0010\" interpolation=\"1\"/>\n"
                               "      <key row=\"80\" value=\"0.0070\" interpolation=\"0\"/>\n"
                               "    </track>\n"
                               "    <track name=\"trails.strength\">\n"
                               "      <key row=\"4\" value=\"3\" interpolation=\"0\"/>\n"
                               "    </track>\n"
                               "  </tracks>\n"
                               "</sync>\n";
    const std::vector<tracks::Key> theirFog{{0, 0.001f, Interpolation::linear}, {80, 0.007f, Interpolation::step}};
    for (const bool take : {true, false}) {
        SCOPED_TRACE(take ? "theirs taken" : "mine kept");
        dir.write("sync.xml", kTracks);
        std::vector<tracks::Problem> problems;
        ASSERT_TRUE(file.Load("sync.xml", store, problems));
        EditedTracks held;
        held.Attach(store, file, "sync.xml");
        ASSERT_TRUE(held.Edit().AddKey(1, 16, 0.5f));
        const std::vector<tracks::Key> myLamp = store.At(1).Keys();
        EXPECT_FALSE(held.ChangedOnDisk().has_value()) << "the file as read";
        dir.write("sync.xml", theirs);
        const std::optional<std::string> seen = held.ChangedOnDisk();
        ASSERT_EQ(seen, theirs);
        std::string error;
        if (take) {
            ASSERT_TRUE(held.TakeTheirs(*seen, error)) << error;
            EXPECT_EQ(store.At(0).Keys(), theirFog);
            EXPECT_TRUE(store.At(1).Keys().empty()) << "their file has no hall.lamp";
            const int added = store.TrackIndex("trails.strength");
            ASSERT_NE(added, tracks::TrackStore::kNoTrack);
            EXPECT_EQ(store.At(added).Keys(), (std::vector<tracks::Key>{{4, 3.0f, Interpolation::step}}));
            EXPECT_FALSE(held.Modified()) << "the keys are the file's";
            ASSERT_TRUE(held.Edit().Undo());
            EXPECT_EQ(store.At(1).Keys(), myLamp) << "the edits are back";
            EXPECT_TRUE(store.At(added).Keys().empty());
            EXPECT_TRUE(held.Modified()) << "unsaved against their file";
            ASSERT_TRUE(held.Edit().Redo());
            ASSERT_TRUE(held.Edit().AddKey(0, 96, 0.5f));   // edited on from theirs
        } else {
            held.KeepMine(*seen);
            EXPECT_EQ(store.At(1).Keys(), myLamp);
            EXPECT_TRUE(held.Modified());
            ASSERT_TRUE(held.Edit().Undo());
            EXPECT_TRUE(held.Modified()) << "the keys as first read differ from their file too";
            ASSERT_TRUE(held.Edit().Redo());
        }
        EXPECT_FALSE(held.ChangedOnDisk().has_value()) << "answered once";
        ASSERT_TRUE(held.Save(error)) << error;
        EXPECT_EQ(dir.read("sync.xml~"), theirs) << "the file the save replaced";
        tracks::TrackFile saved;
        tracks::TrackStore reread;
        ASSERT_TRUE(saved.Load("sync.xml", reread, problems));
        for (const std::string& name : store.Names()) {
            const int index = reread.TrackIndex(name);
            EXPECT_EQ(index == tracks::TrackStore::kNoTrack ? std::vector<tracks::Key>{} : reread.At(index).Keys(),
                      store.At(store.TrackIndex(name)).Keys())
                << name;
        }
        EXPECT_FALSE(held.Modified());
        std::filesystem::remove(dir / "sync.xml~");
    }
}

// Bytes that are no tracks file are not taken (the file named, the keys as they were); kept
// over, the save writes every key anew.
TEST_F(EditedTracksTest, ADamagedChangeIsNotTakenAndCanBeSavedOver)
{
    ASSERT_TRUE(edited.Edit().AddKey(1, 16, 0.5f));
    const std::vector<tracks::Key> myLamp = store.At(1).Keys();
    const std::string damaged = std::string(kTracks).substr(0, 120);
    dir.write("sync.xml", damaged);
    std::string error;
    EXPECT_FALSE(edited.TakeTheirs(damaged, error));
    EXPECT_EQ(error.rfind("sync.xml:", 0), 0u) << error;
    EXPECT_EQ(store.At(1).Keys(), myLamp);
    EXPECT_TRUE(edited.ChangedOnDisk().has_value()) << "still not answered";
    edited.KeepMine(damaged);
    EXPECT_TRUE(edited.Modified());
    ASSERT_TRUE(edited.Save(error)) << error;
    tracks::TrackFile saved;
    tracks::TrackStore reread;
    std::vector<tracks::Problem> problems;
    ASSERT_TRUE(saved.Load("sync.xml", reread, problems));
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(reread.At(reread.TrackIndex("hall.lamp")).Keys(), myLamp);
    EXPECT_EQ(reread.At(reread.TrackIndex("garden.fog")).Keys(), store.At(0).Keys());
}

// Written at the first edit, then looked at every few seconds (keys a sync-tracker editor
// set are kept too), offered back by a session that starts on it, taken back as one step;
// a save removes it.
TEST_F(EditedTracksTest, TheAutosaveIsWrittenOfferedAndTakenBack)
{
    const Clock::time_point start = Clock::now();
    std::string error;
    EXPECT_FALSE(edited.AutosaveIfDue(start, error)) << "nothing to keep";
    ASSERT_TRUE(edited.Edit().AddKey(0, 32, 0.003f));
    ASSERT_TRUE(edited.AutosaveIfDue(start, error)) << error;
    ASSERT_TRUE(edited.Edit().AddKey(0, 40, 0.004f));
    EXPECT_FALSE(edited.AutosaveIfDue(start + std::chrono::seconds(1), error)) << "not yet due";
    ASSERT_TRUE(edited.AutosaveIfDue(start + EditedScript::kAutosaveEvery, error)) << error;
    EXPECT_FALSE(edited.AutosaveIfDue(start + 2 * EditedScript::kAutosaveEvery, error)) << "nothing new to keep";
    store.SetKey(1, 99, 2.0f, Interpolation::step);   // as a sync-tracker editor sets keys
    ASSERT_TRUE(edited.AutosaveIfDue(start + 3 * EditedScript::kAutosaveEvery, error)) << error;
    EXPECT_NE(dir.read("sync.xml.autosave").find("<key row=\"99\" value=\"2\""), std::string::npos);
    EXPECT_EQ(dir.read("sync.xml"), kTracks);

    // The next session: the show reads the file as saved, the autosave is offered.
    tracks::TrackStore next;
    tracks::TrackFile nextFile;
    std::vector<tracks::Problem> problems;
    ASSERT_TRUE(nextFile.Load("sync.xml", next, problems));
    EditedTracks again;
    again.Attach(next, nextFile, "sync.xml");
    const std::optional<std::string> left = again.LeftAutosave();
    ASSERT_TRUE(left.has_value());
    ASSERT_TRUE(again.Restore(*left, error)) << error;
    EXPECT_EQ(next.At(0).Keys(), store.At(0).Keys());
    EXPECT_TRUE(again.Modified());
    ASSERT_TRUE(again.Edit().Undo());
    EXPECT_FALSE(again.Modified());
    ASSERT_TRUE(again.Edit().Redo());
    ASSERT_TRUE(again.Save(error)) << error;
    EXPECT_FALSE(Exists("sync.xml.autosave"));
    EXPECT_FALSE(again.LeftAutosave().has_value());
}

TEST_F(EditedTracksTest, AnAutosaveThatIsDamagedOrTheFilesOwnIsNotOffered)
{
    for (const std::string& autosave : {std::string(kTracks), std::string("<sync><tracks><track name=")}) {
        dir.write("sync.xml.autosave", autosave);
        EXPECT_FALSE(edited.LeftAutosave().has_value()) << autosave;
    }
}

}  // namespace
