// No tool writes over its own input: every tool that writes a file refuses an output that
// is one of its inputs, however the path is spelt (the same name, "./", a symbolic link, a
// hard link), with exit status 2 and the input left byte for byte as it was; a folder given
// for a file is named as one. Outputs appear whole or not at all. A device or a FIFO named
// as the output is written directly; a FIFO no program reads is refused.
// The converter writes its log beside its output.
#include "DemoRun.h"
#include "TempDir.h"
#include "VEK_OutputFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {
// How the output path names the input file.
enum class Spelling { same, dotSlash, symlink, hardLink };

struct Case {
    const char* tool;
    const char* input;       // the file the tool reads
    const char* arguments;   // with OUT where the output goes and IN where the input does
};

const Case kTools[] = {
    {"ase2vek", "scene.ase", "IN OUT"},
    {"k2d", "picture.jpg", "pack-skin OUT IN"},
    {"k2d", "picture.jpg", "pack-sequence OUT IN"},
    {"k2d", "picture.jpg", "pack-slots OUT name:0:IN"},
    {"vekframe", "frame.ppm", "IN OUT"},
    {"vekview", "scene.vek", "IN --out OUT"},
};

std::string Substitute(std::string text, const std::string& in, const std::string& out)
{
    for (const auto& [word, value] : {std::pair<std::string, std::string>{"OUT", out}, {"IN", in}})
        for (std::size_t at; (at = text.find(word)) != std::string::npos;) text.replace(at, word.size(), value);
    return text;
}

std::string OutputNaming(const TempDir& dir, const std::string& input, Spelling spelling)
{
    switch (spelling) {
    case Spelling::same: return input;
    case Spelling::dotSlash: return "./" + input;
    case Spelling::symlink: fs::create_symlink(input, dir / "link"); return "link";
    case Spelling::hardLink: fs::create_hard_link(dir / input, dir / "hard"); return "hard";
    }
    return input;
}

class ToolOutput : public ::testing::TestWithParam<std::tuple<Case, Spelling>> {};

TEST_P(ToolOutput, RefusesToWriteOverItsInput)
{
    const auto& [tool, spelling] = GetParam();
    TempDir dir;
    const std::string content = "the maker's only copy\n";
    dir.write(tool.input, content);
    const std::string out = OutputNaming(dir, tool.input, spelling);
    const DemoRun run = RunTool(dir.path(), tool.tool, Substitute(tool.arguments, tool.input, out));
    EXPECT_EQ(run.exitCode, outputfile::kOverwritesInputStatus) << run.output;
    EXPECT_NE(run.output.find("it would be overwritten"), std::string::npos) << run.output;
    EXPECT_EQ(dir.read(tool.input), content);
}

std::string SpellingName(Spelling spelling)
{
    const char* names[] = {"Same", "DotSlash", "Symlink", "HardLink"};
    return names[int(spelling)];
}

INSTANTIATE_TEST_SUITE_P(EveryTool, ToolOutput,
                         ::testing::Combine(::testing::ValuesIn(kTools),
                                            ::testing::Values(Spelling::same, Spelling::dotSlash, Spelling::symlink,
                                                              Spelling::hardLink)),
                         [](const auto& info) {
                             const Case& c = std::get<0>(info.param);
                             std::string name = std::string(c.tool) + "_" + c.arguments;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name + "_" + SpellingName(std::get<1>(info.param));
                         });

TEST(ToolOutputFolder, AFolderWhereAFileBelongsIsNamedAsOne)
{
    TempDir dir;
    fs::create_directories(dir / "pictures");
    dir.write("frame.ppm", "P6\n1 1\n255\nabc");
    for (const auto& [tool, arguments] : {std::pair<const char*, const char*>{"vekframe", "frame.ppm pictures"},
                                          {"vekframe", "pictures out.png"},
                                          {"k2d", "pack-skin pictures frame.ppm"},
                                          {"k2d", "pack-skin out.k2d pictures"},
                                          {"ase2vek", "pictures out.vek"}}) {
        const DemoRun run = RunTool(dir.path(), tool, arguments);
        EXPECT_NE(run.exitCode, 0) << tool << " " << arguments;
        EXPECT_NE(run.output.find("pictures is a folder"), std::string::npos) << tool << " " << arguments << "\n"
                                                                               << run.output;
    }
}

// A recording refuses a folder where it would replace a file of the show (here its music).
TEST(ToolOutputRecording, RefusesToRecordOverTheShowsMusic)
{
    TempDir dir;
    dir.write("rec/audio.wav", "the show's music");
    dir.write("demotest.xml", R"(<demoproject><engineDEMO name="t" mp3="1" mp3name="rec/audio.wav" v="0" h="0"/></demoproject>)");
    const DemoRun run = RunDemo(dir.path(), "--capture-png rec --frames 1");
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_NE(run.output.find("rec/audio.wav is the input rec/audio.wav"), std::string::npos) << run.output;
    EXPECT_EQ(dir.read("rec/audio.wav"), "the show's music");
}

// ---- the shared writer ---------------------------------------------------------------------

bool OnlyFile(const TempDir& dir, const std::string& name)
{
    int count = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) count += entry.path().filename() == name ? 1 : 100;
    return count == 1;
}

TEST(AtomicFile, AppearsWholeWithTheUsualRightsAndLeavesNoTemporaryFile)
{
    TempDir dir;
    const std::string path = (dir / "out.bin").string();
    std::string error;
    ASSERT_TRUE(outputfile::WriteAtomically(path, "abc", 3, error)) << error;
    EXPECT_EQ(dir.read("out.bin"), "abc");
    EXPECT_TRUE(OnlyFile(dir, "out.bin"));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(info.st_mode & 0777, 0666u & ~mask);
}

TEST(AtomicFile, AnOutputGivenUpLeavesTheOldFileAsItWas)
{
    TempDir dir;
    dir.write("out.bin", "old");
    {
        outputfile::AtomicFile file((dir / "out.bin").string());
        std::string error;
        ASSERT_TRUE(file.Open(error)) << error;
        std::fputs("half of the new", file.stream());
        EXPECT_EQ(dir.read("out.bin"), "old");   // nothing shows under the name while it is written
    }   // never committed: a failure or an interrupted run
    EXPECT_EQ(dir.read("out.bin"), "old");
    EXPECT_TRUE(OnlyFile(dir, "out.bin"));
}

TEST(AtomicFile, AnOutputThatCannotBeCreatedSaysWhy)
{
    TempDir dir;
    std::string error;
    EXPECT_FALSE(outputfile::WriteAtomically((dir / "no/such/folder/out.bin").string(), "x", 1, error));
    EXPECT_NE(error.find("no/such/folder/out.bin"), std::string::npos) << error;
    fs::create_directories(dir / "taken");
    EXPECT_FALSE(outputfile::WriteAtomically((dir / "taken").string(), "x", 1, error));
    EXPECT_NE(error.find("taken is a folder"), std::string::npos) << error;
}

TEST(SameFile, ComparesFilesNotSpellings)
{
    TempDir dir;
    dir.write("a", "1");
    dir.write("b", "1");
    fs::create_directories(dir / "sub");
    fs::create_symlink(dir / "a", dir / "sub/link");
    EXPECT_TRUE(outputfile::SameFile((dir / "a").string(), (dir / "sub/../a").string()));
    EXPECT_TRUE(outputfile::SameFile((dir / "a").string(), (dir / "sub/link").string()));
    EXPECT_FALSE(outputfile::SameFile((dir / "a").string(), (dir / "b").string()));   // equal bytes, two files
    EXPECT_FALSE(outputfile::SameFile((dir / "a").string(), (dir / "missing").string()));
}
// ---- outputs that are no regular file, and the converter's log -------------------------

const std::string kAseFixture = std::string(VEK_TEST_SOURCE_DIR) + "/tests/import/fixtures/everything.ase";

// The null device named as the output is written as a shell redirection writes it (and
// stays the device); the converter then writes no log, neither beside it nor here.
TEST(ToolOutputDevice, TheNullDeviceTakesTheOutputAndNoLogIsLeft)
{
    TempDir dir;
    fs::copy_file(kAseFixture, dir / "scene.ase");
    const DemoRun run = RunTool(dir.path(), "ase2vek", "scene.ase /dev/null");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("ase2vek: scene.ase -> /dev/null: written\n"), std::string::npos) << run.output;
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_TRUE(OnlyFile(dir, "scene.ase"));
}

// A FIFO that no program reads is refused at once, by name; it stays a FIFO.
TEST(ToolOutputDevice, AFifoNoProgramReadsIsRefused)
{
    for (const auto& [tool, arguments] : {std::pair<const char*, const char*>{"ase2vek", "scene.ase pipe"},
                                          {"vekimport", "scene.ase pipe"},
                                          {"k2d", "pack-skin pipe picture.jpg"}}) {
        TempDir dir;
        fs::copy_file(kAseFixture, dir / "scene.ase");
        fs::copy_file(std::string(VEK_TEST_SOURCE_DIR) + "/tests/common/corpus/jpeg/baseline.jpg", dir / "picture.jpg");
        ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
        const DemoRun run = RunTool(dir.path(), tool, arguments);
        EXPECT_NE(run.exitCode, 0) << tool << "\n" << run.output;
        EXPECT_NE(run.output.find("pipe is a FIFO that no program reads"), std::string::npos) << tool << "\n" << run.output;
        EXPECT_TRUE(fs::is_fifo(dir / "pipe")) << tool;
        EXPECT_FALSE(fs::exists(dir / "debug.log")) << tool;
    }
}

// The converter's log goes beside the output, never into the folder the tool runs in.
TEST(ToolLog, TheConverterLogGoesBesideTheOutput)
{
    TempDir dir;
    fs::create_directories(dir / "work");
    fs::create_directories(dir / "show/escena");
    fs::copy_file(kAseFixture, dir / "show/escena/scene.ase");
    const DemoRun run = RunTool(dir / "work", "vekimport", "../show/escena/scene.ase ../show/escena/scene.vek --log");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(fs::is_empty(dir / "work"));
    const std::string log = dir.read("show/escena/debug.log");
    EXPECT_EQ(log.rfind("\n\n\n\n\n******************************\nInput File Opened OK!", 0), 0u) << log;
    EXPECT_NE(run.output.find("Input File Opened OK!"), std::string::npos) << run.output;   // --log prints it
}

}  // namespace
