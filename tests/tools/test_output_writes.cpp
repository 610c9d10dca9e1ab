// What the writers do to a file a show ships in place of their own: a log never goes
// through a link, a FIFO or a second name of another file, and a name from the show never
// starts a line of its own in it; where a path leads once its links are followed.
#include "TempDir.h"
#include "VEK_LogFile.h"
#include "VEK_OutputFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// A folder holding the show (where the writers write) and, beside it, a file of the
// user's that nothing may touch.
struct ShowAndVictim {
    TempDir dir;
    fs::path show = dir / "show";
    fs::path victim = dir / "victim.txt";
    static constexpr const char* kUserData = "the user's own file\n";
    ShowAndVictim()
    {
        fs::create_directories(show);
        dir.write("victim.txt", kUserData);
    }
    std::string at(const std::string& name) const { return (show / name).string(); }
    bool victimUntouched() const { return TempDir::ReadFile(victim) == kUserData; }
};

// ---- logs --------------------------------------------------------------------------------

// How a show ships the log in place of a file of its own.
enum class Planted { linkToVictim, relativeLinkToVictim, danglingLinkOut, hardLinkToVictim, fifo };

struct PlantedCase {
    Planted planted;
    const char* name;
};

const PlantedCase kPlanted[] = {
    {Planted::linkToVictim, "LinkToVictim"},
    {Planted::relativeLinkToVictim, "RelativeLinkToVictim"},
    {Planted::danglingLinkOut, "DanglingLinkOut"},
    {Planted::hardLinkToVictim, "HardLinkToVictim"},
    {Planted::fifo, "Fifo"},
};

void Plant(const ShowAndVictim& where, const std::string& name, Planted planted)
{
    const fs::path log = where.show / name;
    switch (planted) {
    case Planted::linkToVictim: fs::create_symlink(where.victim, log); break;
    case Planted::relativeLinkToVictim: fs::create_symlink("../victim.txt", log); break;
    case Planted::danglingLinkOut: fs::create_symlink("../planted-by-the-show.txt", log); break;
    case Planted::hardLinkToVictim: fs::create_hard_link(where.victim, log); break;
    case Planted::fifo: ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0); break;
    }
}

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
    const Case cases[] = {
        {"Data/a.jpg", true},     {"textures/a.jpg", true},  {"Data/../Data/x", true},  {"out/a.jpg", false},
        {"../victim.txt", false}, {"to-victim", false}, {"Data/../../x", false},   {"loop1", false},
        {"new-file", true},       {".", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(outputfile::LiesInside(where.at(c.path), where.show.string()), c.inside) << c.path;
}

}  // namespace
