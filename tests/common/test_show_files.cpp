// What a show may read and write: only regular files within a size bound are read (a FIFO,
// a device or a folder is refused before a byte is read, and never blocks); only paths
// that stay inside the show's folder (or the folders a tool allows) are read or written.
#include "TempDir.h"
#include "VEK_ShowFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
namespace fs = std::filesystem;

TEST(ShowFiles, OnlyRegularFilesWithinTheBoundAreRead)
{
    TempDir dir;
    dir.write("small.bin", "0123456789");
    fs::create_directory(dir / "folder");
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    const struct {
        std::string path;
        std::uint64_t bound;
        std::string problem;   // empty: read
    } cases[] = {
        {(dir / "small.bin").string(), 10, ""},
        {(dir / "small.bin").string(), 9, "is larger than 9 bytes"},
        {(dir / "folder").string(), 1 << 20, "is a folder, not a file"},
        {(dir / "pipe").string(), 1 << 20, "is not a regular file"},   // opened without a writer: no wait
        {"/dev/zero", 1 << 20, "is not a regular file"},
        {(dir / "absent").string(), 1 << 20, "cannot open"},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> bytes{1, 2, 3};
        std::string error;
        const bool read = showfiles::ReadRegularFile(c.path, c.bound, bytes, &error);
        std::string openError;
        std::FILE* opened = showfiles::OpenRegularFile(c.path, c.bound, &openError);
        if (opened) std::fclose(opened);
        showfiles::FileReadInBackground background;
        std::string backgroundError;
        const bool started = background.open(c.path, c.bound, &backgroundError);
        if (c.problem.empty()) {
            EXPECT_TRUE(read) << c.path << ": " << error;
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "0123456789");
            EXPECT_NE(opened, nullptr) << openError;
            ASSERT_TRUE(started) << backgroundError;
            EXPECT_TRUE(background.finish());
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(background.data()), background.arrived(SIZE_MAX)),
                      "0123456789");
        } else {
            EXPECT_FALSE(read) << c.path;
            EXPECT_TRUE(bytes.empty()) << c.path;
            EXPECT_NE(error.find(c.problem), std::string::npos) << c.path << ": " << error;
            EXPECT_NE(error.find(c.path), std::string::npos) << error;
            EXPECT_EQ(opened, nullptr) << c.path;
            EXPECT_EQ(openError, error);
            EXPECT_FALSE(started) << c.path;
            EXPECT_EQ(backgroundError, error);
            EXPECT_EQ(background.arrived(1), 0u) << "nothing to wait for";
        }
        // A whole file refuses alike.
        showfiles::WholeFile whole;
        std::string wholeError;
        EXPECT_EQ(whole.open(c.path, c.bound, &wholeError), read) << c.path;
        EXPECT_EQ(wholeError, error);
        if (read) {
            EXPECT_EQ(std::string(whole.data(), whole.data() + whole.size()), "0123456789");
        }
    }
}

// The bytes of a whole file, held as they were read: its maker may cut the file short in
// place while it is held (a copy over it), and the bytes stay.
TEST(ShowFiles, AWholeFileHoldsItsBytesAndOutlivesBeingCutShort)
{
    TempDir dir;
    for (const std::size_t size : {std::size_t(0), std::size_t(10), (std::size_t(3) << 20) + 5}) {
        SCOPED_TRACE(size);
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i) bytes[i] = char(i * 7 + i / 4096);
        dir.write("scene.vek", bytes);
        const std::string path = (dir / "scene.vek").string();
        showfiles::WholeFile whole;
        std::string error;
        ASSERT_TRUE(whole.open(path, 16 << 20, &error)) << error;
        ASSERT_EQ(whole.size(), size);
        fs::resize_file(path, 0);
        EXPECT_TRUE(size == 0 || std::memcmp(bytes.data(), whole.data(), size) == 0);
        whole.close();
        EXPECT_EQ(whole.size(), 0u);
    }
}

TEST(ShowFiles, WritesStayInsideTheShowsFolder)
{
    TempDir outside;
    fs::create_directories(outside / "show/escena");
    ScopedChdir inShow(outside / "show");
    fs::create_directory_symlink(outside.path(), "escena/away");
    fs::create_symlink(outside / "victim.txt", "escena/victim.k2d");
    fs::create_symlink("particles.k2d", "escena/alias.k2d");
    const struct {
        std::string path;
        std::string refusal;   // empty: may be written
    } cases[] = {
        {"escena/particles.k2d", ""},
        {"escena/../Data/new.k2d", ""},   // a folder that does not exist yet
        {"escena/alias.k2d", ""},          // a link that stays inside
        {"./escena/particles.k2d", ""},
        {"../victim.txt", "leaves the show's folder"},
        {"escena/../../victim.txt", "leaves the show's folder"},
        {"../../../x", "leaves the show's folder"},
        {"escena/away/victim.txt", "leaves the show's folder"},
        {"escena/victim.k2d", "leaves the show's folder"},
        {(outside / "show/escena/particles.k2d").string(), "is an absolute path"},
        {"/tmp/x", "is an absolute path"},
        {".", "leaves the show's folder"},   // the folder itself is no file
        {"", "has no file name"},
    };
    for (const auto& c : cases) {
        const std::string refusal = showfiles::WriteRefusal(c.path);
        if (c.refusal.empty())
            EXPECT_EQ(refusal, "") << c.path;
        else
            EXPECT_NE(refusal.find(c.refusal), std::string::npos) << c.path << ": " << refusal;
    }
}

// One rule for reads: inside the show's folder, or inside one of the folders given, also
// after every link is followed; ".." and links may move about inside.
TEST(ShowFiles, ReadsStayInsideTheirFolders)
{
    TempDir outside;
    fs::create_directories(outside / "show/escena");
    fs::create_directories(outside / "library");
    outside.write("secret/id_rsa", "key");
    outside.write("library/tune.ogg", "music");
    outside.write("show/Data/crate.jpg", "jpeg");
    ScopedChdir inShow(outside / "show");
    fs::create_directory_symlink(outside / "secret", "escena/keys");
    fs::create_symlink(outside / "secret/id_rsa", "Data/id.jpg");
    fs::create_symlink("../Data/crate.jpg", "escena/crate.jpg");
    fs::create_symlink("loop", "escena/loop");
    const std::string library = (outside / "library").string();
    const std::string showFolder = (outside / "show").string();
    const struct {
        std::string path;
        showfiles::Folders folders;
        bool readable;
    } cases[] = {
        {"Data/crate.jpg", {}, true},
        {"escena/../Data/crate.jpg", {}, true},
        {"escena/crate.jpg", {}, true},                        // a link that stays inside
        {(outside / "show/Data/crate.jpg").string(), {}, true},   // absolute, but the show's own
        {"../secret/id_rsa", {}, false},
        {"escena/../../secret/id_rsa", {}, false},
        {(outside / "secret/id_rsa").string(), {}, false},
        {"/etc/passwd", {}, false},
        {"escena/keys/id_rsa", {}, false},                     // through a linked folder
        {"Data/id.jpg", {}, false},                            // a link to a file outside
        {"escena/loop", {}, false},                            // a link that never ends
        {".", {}, false},                                      // the folder itself is no file
        {"", {}, false},
        {"../library/tune.ogg", {library}, true},              // a folder the tool allows
        {"../library/tune.ogg", {showFolder}, false},
        {"Data/crate.jpg", {library}, false},                  // given folders replace the show's
        {"Data/crate.jpg", {library, "."}, true},
        {"../library/../secret/id_rsa", {library}, false},
    };
    for (const auto& c : cases) {
        const std::string refusal = showfiles::ReadRefusal(c.path, c.folders);
        if (c.readable) {
            EXPECT_EQ(refusal, "") << c.path;
        } else {
            EXPECT_FALSE(refusal.empty()) << c.path;
            EXPECT_NE(refusal.find(c.path), std::string::npos) << refusal;   // it names the file
        }
    }
}

// While the player or the engine holds a show, the one open itself refuses what leads out
// of the show's folder, whoever names the file; a private folder of the program's own stays
// readable while it is declared; once the show is let go, tools read what they are given.
TEST(ShowFiles, HoldingAShowConfinesEveryOpenToItsFolder)
{
    TempDir outside;
    fs::create_directories(outside / "show/Data");
    outside.write("show/Data/font.bin", "font");
    outside.write("secret/id_rsa", "key");
    outside.write("trial/scene.vek", "converted");
    ScopedChdir inShow(outside / "show");
    fs::create_symlink(outside / "secret/id_rsa", "Data/raw1.bin");
    const std::string secret = (outside / "secret/id_rsa").string(), trial = (outside / "trial/scene.vek").string();
    const auto readable = [](const std::string& path) {
        std::vector<std::uint8_t> bytes;
        std::string error;
        const bool read = showfiles::ReadRegularFile(path, 1 << 10, bytes, &error);
        EXPECT_EQ(read, error.empty()) << error;
        if (!read) {
            EXPECT_NE(error.find("leaves the show's folder"), std::string::npos) << error;
        }
        return read;
    };
    const struct {
        std::string path;
        bool whileHeld;
    } cases[] = {
        {"Data/font.bin", true},
        {(outside / "show/Data/font.bin").string(), true},
        {"Data/raw1.bin", false},   // a fixed name the show ships as a link out
        {"../secret/id_rsa", false},
        {secret, false},
        {trial, false},
    };
    {
        const showfiles::ShowFolderReads held;
        for (const auto& c : cases) EXPECT_EQ(readable(c.path), c.whileHeld) << c.path;
        {
            const showfiles::PrivateFolderReads own((outside / "trial").string());
            EXPECT_TRUE(readable(trial));
            EXPECT_FALSE(readable(secret));
            std::string error;
            EXPECT_LT(showfiles::OpenRegularDescriptor(secret, 1 << 10, &error), 0);
        }
        EXPECT_FALSE(readable(trial));
    }
    for (const auto& c : cases) EXPECT_TRUE(readable(c.path)) << c.path;
    // A private folder alone confines nothing.
    const showfiles::PrivateFolderReads own((outside / "trial").string());
    EXPECT_TRUE(readable(secret));
}

// A file read on another thread is handed out as it comes in: every byte handed out is the
// file's, whichever chunk it arrives in, and closing mid-read stops without waiting for the rest.
TEST(ShowFiles, BackgroundReadHandsOutTheFileAsItArrives)
{
    TempDir dir;
    std::string content(std::size_t(5) << 20, '\0');   // several of the reader's chunks
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = char('a' + (i * 7 + i / 4099) % 26);
    content += "the last line";
    dir.write("big.ase", content);
    const std::string path = (dir / "big.ase").string();
    for (const std::size_t step : {std::size_t(1), std::size_t(65536), std::size_t(3) << 20}) {
        showfiles::FileReadInBackground file;
        ASSERT_TRUE(file.open(path, content.size()));
        std::size_t compared = 0;   // the bytes before it have been compared
        for (std::size_t want = step; want < content.size() + step; want += step) {
            const std::size_t there = file.arrived(want);
            EXPECT_GE(there, std::min(want, content.size())) << step;
            ASSERT_LE(there, content.size());
            EXPECT_EQ(std::memcmp(file.data() + compared, content.data() + compared, there - compared), 0)
                << step << " " << there;
            compared = there;
            if (step == 1 && want == 5000) want = content.size() - 1;   // the rest in one step
        }
        EXPECT_TRUE(file.finish());
        EXPECT_EQ(file.arrived(SIZE_MAX), content.size());
    }
    showfiles::FileReadInBackground stopped;
    ASSERT_TRUE(stopped.open(path, content.size()));
    EXPECT_GE(stopped.arrived(1), 1u);
    stopped.close();
    EXPECT_EQ(stopped.arrived(SIZE_MAX), 0u);
    std::string error;
    EXPECT_TRUE(stopped.finish(&error)) << error;
}

// A descriptor for readers that read by descriptor: the same refusals, and never a wait.
TEST(ShowFiles, DescriptorOpenRefusesWhatTheFileOpenRefuses)
{
    TempDir dir;
    dir.write("tune.wav", "RIFF");
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    const struct {
        std::string path;
        std::string problem;
    } cases[] = {
        {(dir / "tune.wav").string(), ""},
        {(dir / "pipe").string(), "is not a regular file"},
        {dir.path().string(), "is a folder"},
        {(dir / "absent").string(), "cannot open"},
    };
    for (const auto& c : cases) {
        std::string error;
        const int descriptor = showfiles::OpenRegularDescriptor(c.path, 1 << 20, &error);
        if (c.problem.empty()) {
            ASSERT_GE(descriptor, 0) << error;
            char bytes[8] = {};
            EXPECT_EQ(::read(descriptor, bytes, sizeof bytes), 4);
            EXPECT_EQ(std::string(bytes), "RIFF");
            ::close(descriptor);
        } else {
            EXPECT_LT(descriptor, 0) << c.path;
            EXPECT_NE(error.find(c.problem), std::string::npos) << error;
        }
    }
}

}  // namespace
