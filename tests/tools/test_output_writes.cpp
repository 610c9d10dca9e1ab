// What the writers do to the file they replace and to what stands in its place: logs never
// go through a link, a FIFO or a second name of another file; an atomic write keeps a link
// (writing the file it leads to, only inside the link's folder), the file's rights and its
// hard links, refuses a read-only file, writes a device or FIFO directly and leaves no
// temporary file behind when the program is interrupted.
#include "TempDir.h"
#include "VEK_LogFile.h"
#include "VEK_OutputFile.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A folder holding the show (where the writers write) and, beside it, a file of the
// user's that nothing may touch.
struct ShowAndVictim {
    // dir is declared first, so it is built before show and victim are derived from it; each
    // instance gets its own folder.
    TempDir dir;
    fs::path show = dir / "show";
    fs::path victim = dir / "victim.txt";
    // The victim's exact content, which victimUntouched compares byte for byte.
    static constexpr const char* kUserData = "the user's own file\n";
    ShowAndVictim()
    {
        // The show folder is created, and the victim is written beside it, outside the show.
        fs::create_directories(show);
        dir.write("victim.txt", kUserData);
    }
    std::string at(const std::string& name) const { return (show / name).string(); }
    // Reads the victim anew each time, so any write through a link or a second name shows up as
    // changed content.
    bool victimUntouched() const { return TempDir::ReadFile(victim) == kUserData; }
};

// ---- logs --------------------------------------------------------------------------------

// How a show ships the log in place of a file of its own.
enum class Planted { linkToVictim, relativeLinkToVictim, danglingLinkOut, hardLinkToVictim, fifo };

struct PlantedCase {
    Planted planted;
    const char* name;
};

// The names are joined with the opening mode to make the instance names, for example
// LinkToVictimReplaced.
const PlantedCase kPlanted[] = {
    {Planted::linkToVictim, "LinkToVictim"},
    {Planted::relativeLinkToVictim, "RelativeLinkToVictim"},
    {Planted::danglingLinkOut, "DanglingLinkOut"},
    {Planted::hardLinkToVictim, "HardLinkToVictim"},
    {Planted::fifo, "Fifo"},
};

// Each kind puts, at the log's name inside the show, something that is not a regular file of the
// show's own.
void Plant(const ShowAndVictim& where, const std::string& name, Planted planted)
{
    const fs::path log = where.show / name;
    switch (planted) {
    case Planted::linkToVictim: fs::create_symlink(where.victim, log); break;
    // A relative link is resolved from the show folder, so ../victim.txt reaches the victim beside
    // it.
    case Planted::relativeLinkToVictim: fs::create_symlink("../victim.txt", log); break;
    // The link leads to a file that does not exist; opening it for writing would create that file
    // outside the show, which the test checks never happens.
    case Planted::danglingLinkOut: fs::create_symlink("../planted-by-the-show.txt", log); break;
    // A second name of the victim inside the show: writing to it would change the victim's own
    // bytes.
    case Planted::hardLinkToVictim: fs::create_hard_link(where.victim, log); break;
    case Planted::fifo: ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0); break;
    }
}

// Every planted kind is combined with both openings, giving 10 instances.
class PlantedLog : public ::testing::TestWithParam<std::tuple<PlantedCase, logfile::Opening>> {};

TEST_P(PlantedLog, IsRefusedAndNothingOutsideTheShowChanges)
{
    const auto& [planted, opening] = GetParam();
    const ShowAndVictim where;
    Plant(where, "Loader.LOG", planted.planted);
    std::string error;
    std::FILE* log = logfile::Open(where.at("Loader.LOG"), opening, &error);
    EXPECT_EQ(log, nullptr);
    if (log) std::fclose(log);
    // The error names the file and says that the log is not written.
    EXPECT_NE(error.find("Loader.LOG"), std::string::npos) << error;
    EXPECT_NE(error.find("the log is not written"), std::string::npos) << error;
    EXPECT_TRUE(where.victimUntouched());
    EXPECT_FALSE(fs::exists(where.dir / "planted-by-the-show.txt"));
}

INSTANTIATE_TEST_SUITE_P(EveryKind, PlantedLog,
                         ::testing::Combine(::testing::ValuesIn(kPlanted),
                                            ::testing::Values(logfile::Opening::replace, logfile::Opening::append)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == logfile::Opening::replace ? "Replaced" : "Appended");
                         });

// The first open replaces the older run's text; the second, in append mode, adds after the first
// line.
TEST(LogFile, ReplacesAndAppendsItsOwnRegularFile)
{
    const TempDir dir;
    dir.write("Zalpha.log", "an older run\n");
    const std::string path = (dir / "Zalpha.log").string();
    std::FILE* log = logfile::Open(path, logfile::Opening::replace);
    ASSERT_NE(log, nullptr);
    logfile::Print(log, "first %d\n", 1);
    std::fclose(log);
    log = logfile::Open(path, logfile::Opening::append);
    ASSERT_NE(log, nullptr);
    // Print takes a std::string directly for %s, as well as a C string.
    logfile::Print(log, "second %s\n", std::string("two"));
    std::fclose(log);
    EXPECT_EQ(dir.read("Zalpha.log"), "first 1\nsecond two\n");
}

// A name chosen by the show (a light named with "&#10;" in the script, an object of a
// scene file) never starts a line of its own in a log: the file holds only the format's
// line breaks.
TEST(LogFile, NamesFromTheShowStayOnTheirLine)
{
    struct Case {
        std::string name;
        std::string written;
    };
    const Case cases[] = {
        {"Omni01", "Omni01"},
        {"Omni01\necho INJECTED-COMMAND-RAN", "Omni01?echo INJECTED-COMMAND-RAN"},
        {"a\r\nb", "a??b"},
        {"tab\there", "tab?here"},
        {std::string("bell\x07\x7f", 6), "bell??"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},   // UTF-8 letters are no control characters
    };
    const TempDir dir;
    for (const Case& c : cases) {
        std::FILE* log = logfile::Open((dir / "debug.log").string(), logfile::Opening::replace);
        ASSERT_NE(log, nullptr);
        // The format's own leading "\n" is kept; only the bytes of the arguments are replaced.
        logfile::Print(log, "\nlight %s of %s", c.name, c.name.c_str());
        std::fclose(log);
        EXPECT_EQ(dir.read("debug.log"), "\nlight " + c.written + " of " + c.written) << c.name;
    }
}

// ---- where a path leads -------------------------------------------------------------------

TEST(LiesInside, FollowsEveryLinkOnTheWay)
{
    const ShowAndVictim where;
    fs::create_directories(where.show / "Data");
    fs::create_directories(where.dir / "elsewhere");
    fs::create_symlink("../elsewhere", where.show / "out");
    fs::create_symlink("Data", where.show / "textures");
    fs::create_symlink("../victim.txt", where.show / "to-victim");
    fs::create_symlink("loop2", where.show / "loop1");
    fs::create_symlink("loop1", where.show / "loop2");
    struct Case {
        const char* path;
        bool inside;
    };
    // "textures" resolves into Data and counts as inside; "out" and "to-victim" resolve outside;
    // "Data/../../x" climbs above the show; the link loop never resolves and is refused; a file
    // that does not exist yet is inside; "." is the show folder itself, which does not count as
    // inside it.
    const Case cases[] = {
        {"Data/a.jpg", true},     {"textures/a.jpg", true},  {"Data/../Data/x", true},  {"out/a.jpg", false},
        {"../victim.txt", false}, {"to-victim", false}, {"Data/../../x", false},   {"loop1", false},
        {"new-file", true},       {".", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(outputfile::LiesInside(where.at(c.path), where.show.string()), c.inside) << c.path;
}

// ---- the atomic writer and the backup writer -------------------------------------------

unsigned RightsOf(const fs::path& path)
{
    // Includes the setuid, setgid and sticky bits (07777); stat follows links, and a path stat
    // cannot reach reads as rights 0.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? unsigned(info.st_mode & 07777) : 0u;
}

// symlink_status does not follow the link, and the error_code overload gives false for a missing
// path instead of throwing.
bool IsLink(const fs::path& path)
{
    std::error_code error;
    return fs::is_symlink(fs::symlink_status(path, error));
}

// Sorted so that comparisons do not depend on directory order; the tests use it to prove that no
// temporary or backup file is left behind.
std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

using Writer = std::function<bool(const std::string& path, const std::string& bytes, std::string& error)>;

struct WriterCase {
    const char* name;
    Writer write;
};

// Both writers share one signature, so each TEST_P below runs once for each.
const WriterCase kWriters[] = {
    {"WriteAtomically",
     [](const std::string& path, const std::string& bytes, std::string& error) {
         return outputfile::WriteAtomically(path, bytes.data(), bytes.size(), error);
     }},
    {"ReplaceKeepingBackup",
     [](const std::string& path, const std::string& bytes, std::string& error) {
         return outputfile::ReplaceKeepingBackup(path, bytes.data(), bytes.size(), error);
     }},
};

class Writers : public ::testing::TestWithParam<WriterCase> {};

INSTANTIATE_TEST_SUITE_P(Both, Writers, ::testing::ValuesIn(kWriters),
                         [](const auto& info) { return std::string(info.param.name); });

// The link lies inside the show and leads to a file inside it: the bytes go to that file, the link
// stays a link, and no temporary file is left beside the target.
TEST_P(Writers, ALinkInsideItsFolderStaysALinkAndItsFileGetsTheBytes)
{
    const ShowAndVictim where;
    fs::create_directories(where.show / "shared");
    where.dir.write("show/shared/script.xml", "before");
    fs::create_symlink("shared/script.xml", where.show / "demotest.xml");
    std::string error;
    ASSERT_TRUE(GetParam().write(where.at("demotest.xml"), "after", error)) << error;
    EXPECT_TRUE(IsLink(where.show / "demotest.xml"));
    EXPECT_EQ(where.dir.read("show/shared/script.xml"), "after");
    EXPECT_EQ(Names(where.show / "shared"), std::vector<std::string>{"script.xml"});
}

// Three links out of the folder: to the victim by an absolute path, into a directory that does not
// exist, and a relative dangling link. Each is refused and left unchanged, and no file appears
// anywhere.
TEST_P(Writers, ALinkLeadingOutOfItsFolderIsRefusedAndLeftAsItIs)
{
    for (const std::string& target : {std::string("../victim.txt"), std::string("/nonexistent-dir-of-nobody/x"),
                                     std::string("../planted-by-the-show.txt")}) {
        const ShowAndVictim where;
        // The victim is reached by its absolute path here, not by the relative text.
        const std::string link = target == "../victim.txt" ? where.victim.string() : target;
        fs::create_symlink(link, where.show / "demotest.xml");
        std::string error;
        EXPECT_FALSE(GetParam().write(where.at("demotest.xml"), "the show's bytes", error)) << target;
        EXPECT_NE(error.find("demotest.xml is a symbolic link leading out of its folder"), std::string::npos) << error;
        EXPECT_TRUE(IsLink(where.show / "demotest.xml")) << target;
        EXPECT_TRUE(where.victimUntouched()) << target;
        EXPECT_FALSE(fs::exists(where.dir / "planted-by-the-show.txt")) << target;
        EXPECT_EQ(Names(where.show), std::vector<std::string>{"demotest.xml"}) << target;
    }
}

TEST_P(Writers, TheReplacedFileKeepsItsRights)
{
    // These include rights where others can read but the group cannot (0604), and owner-only
    // execute rights (0700).
    for (const unsigned rights : {0600u, 0640u, 0664u, 0700u, 0604u}) {
        const TempDir dir;
        dir.write("demotest.xml", "before");
        ::chmod((dir / "demotest.xml").c_str(), rights);
        std::string error;
        ASSERT_TRUE(GetParam().write((dir / "demotest.xml").string(), "after", error)) << error;
        EXPECT_EQ(dir.read("demotest.xml"), "after");
        EXPECT_EQ(RightsOf(dir / "demotest.xml"), rights) << std::oct << rights;
    }
}

// A read-only file is refused before anything is written, so the folder holds no backup and no
// temporary file.
TEST_P(Writers, AReadOnlyFileIsRefusedAndSaysSo)
{
    const TempDir dir;
    dir.write("demotest.xml", "the maker's script");
    ::chmod((dir / "demotest.xml").c_str(), 0444);
    std::string error;
    EXPECT_FALSE(GetParam().write((dir / "demotest.xml").string(), "an edit", error));
    EXPECT_NE(error.find("demotest.xml is read-only"), std::string::npos) << error;
    EXPECT_EQ(dir.read("demotest.xml"), "the maker's script");
    EXPECT_EQ(RightsOf(dir / "demotest.xml"), 0444u);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"demotest.xml"});   // no backup, no temporary file
}

// Writing goes into the shared file, so both names see the new bytes and the link count stays 2.
// The second, shorter write reading back exactly "short" shows that the longer old content is not
// left over.
TEST_P(Writers, EveryHardLinkSeesTheNewBytes)
{
    const TempDir dir;
    fs::create_directories(dir / "other-show");
    dir.write("demotest.xml", "before");
    fs::create_hard_link(dir / "demotest.xml", dir / "other-show/demotest.xml");
    std::string error;
    ASSERT_TRUE(GetParam().write((dir / "demotest.xml").string(), "after, longer than before", error)) << error;
    EXPECT_EQ(dir.read("demotest.xml"), "after, longer than before");
    EXPECT_EQ(dir.read("other-show/demotest.xml"), "after, longer than before");
    EXPECT_EQ(fs::hard_link_count(dir / "demotest.xml"), 2u);
    ASSERT_TRUE(GetParam().write((dir / "demotest.xml").string(), "short", error)) << error;
    EXPECT_EQ(dir.read("other-show/demotest.xml"), "short");
    EXPECT_EQ(Names(dir / "other-show"), std::vector<std::string>{"demotest.xml"});
}

// The backup takes the rights of the file it keeps, not the 0666 of the older backup it replaces;
// kept reports that a backup was made.
TEST(ReplaceKeepingBackup, TheBackupHasTheRightsOfTheFileItKeeps)
{
    for (const unsigned rights : {0600u, 0640u, 0644u}) {
        const TempDir dir;
        dir.write("demotest.xml", "before");
        dir.write("demotest.xml~", "an older backup");
        ::chmod((dir / "demotest.xml").c_str(), rights);
        ::chmod((dir / "demotest.xml~").c_str(), 0666);
        std::string error;
        bool kept = false;
        // 5 is the length of "after".
        ASSERT_TRUE(outputfile::ReplaceKeepingBackup((dir / "demotest.xml").string(), "after", 5, error, &kept)) << error;
        EXPECT_TRUE(kept);
        EXPECT_EQ(dir.read("demotest.xml~"), "before");
        EXPECT_EQ(RightsOf(dir / "demotest.xml~"), rights) << std::oct << rights;
    }
}

// A FIFO or a device named as the output is written as a shell redirection writes it; the
// node stays what it was.
TEST(AtomicFile, AFifoWithAReaderIsWrittenDirectly)
{
    const TempDir dir;
    const fs::path fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The reader: the FIFO open for reading before anything is written; what is written
    // fits in the FIFO's buffer, so the write never waits for it.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    // Opened without blocking, so the open does not wait for a writer; 16 is the length of
    // "through the pipe".
    ASSERT_GE(reader, 0);
    std::string error;
    EXPECT_TRUE(outputfile::WriteAtomically(fifo.string(), "through the pipe", 16, error)) << error;
    char received[64];
    const ssize_t got = ::read(reader, received, sizeof received);
    ::close(reader);
    // A failed read (-1) is clamped to 0 and read as empty text.
    EXPECT_EQ(std::string(received, std::size_t(std::max<ssize_t>(got, 0))), "through the pipe");
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"pipe"});
}

// The check asked before an output takes its name: it is asked once; when it refuses, the
// old file (or none) stays, with its other names, and no temporary file is left; a FIFO is
// asked before a byte goes into it.
TEST(AtomicFile, AnOutputTheCheckRefusesNeverTakesItsName)
{
    const TempDir dir;
    dir.write("old.vek", "old");
    dir.write("linked.vek", "old");
    // second.vek is a hard link to linked.vek, used to check that a refused write leaves both
    // names at the old text.
    ASSERT_EQ(::link((dir / "linked.vek").c_str(), (dir / "second.vek").c_str()), 0);
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    const std::vector<std::string> before = Names(dir.path());
    // An existing file, an absent one, one with two names, and a FIFO, each first refused and then
    // accepted.
    for (const char* name : {"old.vek", "absent.vek", "linked.vek", "pipe"}) {
        for (const bool accepted : {false, true}) {
            SCOPED_TRACE(std::string(name) + (accepted ? " accepted" : " refused"));
            const fs::path path = dir / name;
            const bool fifo = fs::is_fifo(path);
            // The FIFO gets a reader in each round, so the writer finds one when the check
            // accepts.
            const int reader = fifo ? ::open(path.c_str(), O_RDONLY | O_NONBLOCK) : -1;
            int asked = 0;
            // The reason the check gives is expected back as the writer's whole error text.
            const outputfile::ReplaceCheck check = [&](std::string& why) {
                ++asked;
                if (!accepted) why = "refused by the check";
                return accepted;
            };
            std::string error;
            EXPECT_EQ(outputfile::WriteAtomically(path.string(), "new", 3, error, true, check), accepted) << error;
            EXPECT_EQ(asked, 1);
            if (!accepted) {
                EXPECT_EQ(error, "refused by the check");
            }
            char received[8];
            // On a refusal nothing was written, so the read yields nothing and the clamp below
            // turns it into "".
            const ssize_t got = fifo ? ::read(reader, received, sizeof received) : 0;
            if (reader >= 0) ::close(reader);
            if (fifo) {
                EXPECT_EQ(std::string(received, std::size_t(std::max<ssize_t>(got, 0))), accepted ? "new" : "");
            } else if (accepted) {
                EXPECT_EQ(dir.read(name), "new");
            } else {
                // A refused absent file stays absent and reads as ""; the others keep "old".
                EXPECT_EQ(fs::exists(path) ? dir.read(name) : "", std::string(name) == "absent.vek" ? "" : "old");
            }
            if (std::string(name) == "linked.vek") {
                EXPECT_EQ(dir.read("second.vek"), accepted ? "new" : "old");
            }
            // Only an accepted absent.vek adds a name.
            std::vector<std::string> expected = before;
            if (accepted && std::string(name) == "absent.vek") expected.push_back("absent.vek");
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(Names(dir.path()), expected);
            // absent.vek is removed again, so the folder matches before for the next name.
            if (accepted && std::string(name) == "absent.vek") fs::remove(path);
        }
    }
}

// With no reader, both writers refuse at once instead of waiting; the error names the pipe, and
// the folder gains nothing.
TEST(AtomicFile, AFifoThatNoProgramReadsIsRefusedAtOnce)
{
    const TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    for (const bool backup : {false, true}) {
        std::string error;
        const bool written = backup ? outputfile::ReplaceKeepingBackup((dir / "pipe").string(), "x", 1, error)
                                    : outputfile::WriteAtomically((dir / "pipe").string(), "x", 1, error);
        EXPECT_FALSE(written);
        EXPECT_NE(error.find("pipe"), std::string::npos) << error;
        EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
        EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"pipe"});
    }
}

// A device is written directly; through AtomicFile, the temporary path is the device itself, and
// Commit succeeds on it.
TEST(AtomicFile, TheNullDeviceIsWrittenAndStaysADevice)
{
    std::string error;
    EXPECT_TRUE(outputfile::WriteAtomically("/dev/null", "discarded", 9, error)) << error;
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    outputfile::AtomicFile file("/dev/null");
    ASSERT_TRUE(file.Open(error)) << error;
    EXPECT_EQ(file.temporaryPath(), "/dev/null");   // written directly: there is no temporary file
    EXPECT_TRUE(file.Commit(error)) << error;
}

// ---- an interrupted program ----------------------------------------------------------------

// A child process writes part of a large output and waits; once its hidden temporary file
// exists it is sent the signal. It ends by that signal, and the folder holds only the
// output as it was before.
class InterruptedWrite : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(SigintAndSigterm, InterruptedWrite, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return std::string(info.param == SIGINT ? "Sigint" : "Sigterm"); });

// The hidden temporary file is recognised by a name starting with ".scene."; rfind at position 0
// tests the prefix.
bool HasTemporaryFile(const fs::path& folder)
{
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind(".scene.", 0) == 0) return true;
    return false;
}

TEST_P(InterruptedWrite, RemovesTheTemporaryFile)
{
    const TempDir dir;
    dir.write("scene.vek", "the old scene");
    // hold keeps the child waiting until its signal comes; ready carries one byte from the child
    // once its output is partly written.
    int hold[2], ready[2];
    ASSERT_EQ(::pipe(hold), 0);
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // Exit codes tell the child's failures apart: 3 means Open failed, 5 means the ready byte
    // could not be sent, 4 means the wait ended without a signal.
    if (child == 0) {
        ::close(hold[1]);
        ::close(ready[0]);
        // As a tool starts: the signals at their defaults.
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGTERM, SIG_DFL);
        outputfile::AtomicFile output((dir / "scene.vek").string());
        std::string error;
        if (!output.Open(error)) ::_exit(3);
        // 8 chunks of 1 MiB each, 8 MiB in all.
        const std::string chunk(1 << 20, 'v');
        for (int i = 0; i < 8; ++i) std::fwrite(chunk.data(), 1, chunk.size(), output.stream());
        // The flush moves the buffered bytes into the file before the parent is told to interrupt.
        std::fflush(output.stream());
        // Part of the output is written: the parent may interrupt now.
        if (::write(ready[1], "w", 1) != 1) ::_exit(5);
        char never;
        // Interrupted reads are retried, so only the signal ending the process, or end of file on
        // hold, stops the wait.
        while (::read(hold[0], &never, 1) < 0 && errno == EINTR) {
        }
        ::_exit(4);   // reached only when the parent gave up
    }
    ::close(hold[0]);
    ::close(ready[1]);
    pollfd written {ready[0], POLLIN, 0};
    // The child is interrupted only after it has sent its byte and a temporary file exists;
    // otherwise, after up to 60 s, it is killed so that it cannot linger, and the test fails on
    // started.
    const bool started = ::poll(&written, 1, 60000) == 1 && HasTemporaryFile(dir.path());
    ::kill(child, started ? GetParam() : SIGKILL);
    int status = 0;
    // The child is reaped before hold's write end is closed, so it cannot see end of file and
    // leave by _exit(4) first.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(hold[1]);
    ::close(ready[0]);
    ASSERT_TRUE(started) << "the child never wrote into its temporary file";
    // The child must end by the signal, not by _exit; the exit status is printed when it did not.
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), GetParam());
    // Only the old output remains, with its old text: the temporary file is gone and the name was
    // never replaced.
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"scene.vek"});
    EXPECT_EQ(dir.read("scene.vek"), "the old scene");
}

}  // namespace
