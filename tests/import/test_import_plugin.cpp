// The plug-in library as a host uses it: loaded from its folder, GetPlugin, the set-up
// calls, convertStep and readLog.
#include "AseTestSupport.h"
#include "PluginFixture.h"
#include "TempDir.h"
#include "VEK_ShowFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace {

using Shown = ShownMessage;

class ImportPluginTest : public PluginFixture {
protected:
    std::vector<std::string> files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.path())) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir folder;
    ScopedChdir into{folder.path()};
};

const std::string kLogStart = "\n\n\n\n\n******************************\nInput File Opened OK!";

}  // namespace

TEST_F(ImportPluginTest, WithoutAnInputPathItFailsAndWritesNothing)
{
    ImportPlugin* made = nullptr;
    std::unique_ptr<ImportPlugin> fresh(getPlugin(&made));
    fresh->setOutputPath("out.vek");
    EXPECT_EQ(fresh->convertStep(), kImportFailed);
    EXPECT_TRUE(files().empty());
    EXPECT_TRUE(shown.empty());
}

TEST_F(ImportPluginTest, MissingInputShowsItsMessageOnEveryCall)
{
    auto missing = plugin("absent.ase", "out.vek");
    EXPECT_EQ(missing->convertStep(), kImportFailed);
    EXPECT_EQ(missing->convertStep(), kImportFailed);
    const Shown message{"[K3D Import DLL Message]", "Can't Open Input ASCII File to import"};
    EXPECT_EQ(shown, (std::vector<Shown>{message, message}));
    EXPECT_TRUE(files().empty());
}

TEST_F(ImportPluginTest, ConvertsOnceAndLeavesTheFileAloneAfterwards)
{
    const std::string text = asetest::Fixture("everything.ase");
    folder.write("scene.ase", text);
    auto importer = plugin("scene.ase", "scene.vek");
    ASSERT_EQ(importer->convertStep(), kImportDone);
    const auto expected = asetest::Convert(text);
    ASSERT_TRUE(expected.ok);
    EXPECT_EQ(folder.read("scene.vek"), std::string(expected.bytes.begin(), expected.bytes.end()));
    EXPECT_EQ(files(), (std::vector<std::string>{"debug.log", "scene.ase", "scene.vek"}));

    folder.write("scene.vek", "left alone");
    EXPECT_EQ(importer->convertStep(), kImportDone);
    EXPECT_EQ(folder.read("scene.vek"), "left alone");
    EXPECT_TRUE(shown.empty());
}

TEST_F(ImportPluginTest, ReadLogCopiesDebugLogCutToTheBuffer)
{
    folder.write("scene.ase", asetest::Fixture("everything.ase"));
    auto importer = plugin("scene.ase", "scene.vek");
    ASSERT_EQ(importer->convertStep(), kImportDone);
    const std::string log = folder.read("debug.log");
    ASSERT_EQ(log.rfind(kLogStart, 0), 0u);

    const std::size_t size = importer->readLog(nullptr, 0);
    EXPECT_EQ(size, log.size());
    std::vector<char> whole(size + 1, 'x');
    EXPECT_EQ(importer->readLog(whole.data(), whole.size()), size);
    EXPECT_EQ(std::string(whole.data()), log);

    char small[8];
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(importer->readLog(small, sizeof small), size);
    EXPECT_EQ(std::string(small), log.substr(0, 7));
}

TEST_F(ImportPluginTest, FailedConversionKeepsTheOldFileAndSaysWhy)
{
    const std::string text = asetest::Fixture("everything.ase");
    folder.write("cut.ase", text.substr(0, text.size() / 2));
    folder.write("scene.vek", "previous scene");
    auto importer = plugin("cut.ase", "scene.vek");
    EXPECT_EQ(importer->convertStep(), kImportFailed);
    EXPECT_EQ(importer->convertStep(), kImportFailed);
    EXPECT_EQ(folder.read("scene.vek"), "previous scene");
    EXPECT_EQ(files(), (std::vector<std::string>{"cut.ase", "debug.log", "scene.vek"}));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].caption, "[K3D Import DLL Message]");
    EXPECT_EQ(shown[0].text.rfind("The ASE file cut.ase cannot be converted: The block opened at line", 0), 0u)
        << shown[0].text;
    const std::string log = folder.read("debug.log");
    EXPECT_EQ(log.rfind(kLogStart, 0), 0u);
    EXPECT_NE(log.find("****Conversion failed: " + shown[0].text), std::string::npos) << log;
}

TEST_F(ImportPluginTest, UnwritableOutputFails)
{
    folder.write("scene.ase", asetest::Fixture("everything.ase"));
    auto importer = plugin("scene.ase", "no/such/folder/scene.vek");
    EXPECT_EQ(importer->convertStep(), kImportFailed);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text.rfind("Can't write the scene file no/such/folder/scene.vek", 0), 0u) << shown[0].text;
}

// Paths are not limited to a fixed buffer.
TEST_F(ImportPluginTest, LongPathsWork)
{
    const std::string folderName(200, 'd');
    fs::create_directories(folder.path() / folderName / folderName);
    const std::string base = folderName + "/" + folderName + "/";
    folder.write(base + "scene.ase", asetest::Fixture("everything.ase"));
    auto importer = plugin(base + "scene.ase", base + "scene.vek");
    EXPECT_EQ(importer->convertStep(), kImportDone);
    EXPECT_TRUE(fs::exists(folder.path() / (base + "scene.vek")));
}

// A show whose texture folder is a link: the textures go through it only when it stays in
// the show. One leading out (to a user's autostart folder, say) gets nothing, with one
// message; the scene file is still written.
TEST_F(ImportPluginTest, TexturesGoThroughADataLinkOnlyInsideTheShow)
{
    const TempDir outside;
    fs::create_directories(folder.path() / "kept-textures");
    struct Case {
        std::string link;
        bool inside;
    };
    const Case cases[] = {
        {(outside.path() / "autostart").string(), false},
        {"../" + fs::relative(outside.path() / "autostart", folder.path().parent_path()).string(), false},
        {"kept-textures", true},
    };
    fs::create_directories(outside.path() / "autostart");
    for (const Case& c : cases) {
        shown.clear();
        fs::remove_all(folder.path() / "escena");
        folder.write("escena/scene.ase", asetest::Fixture("everything.ase"));
        folder.write("escena/stone.jpg", "the show's bitmap");
        folder.write("escena/paint.jpg", "another bitmap");
        fs::remove(folder.path() / "Data");
        fs::create_symlink(c.link, folder.path() / "Data");
        auto importer = plugin("escena/scene.ase", "escena/scene.vek");
        EXPECT_EQ(importer->convertStep(), kImportDone) << c.link;
        EXPECT_TRUE(fs::exists(folder.path() / "escena/scene.vek")) << c.link;
        EXPECT_TRUE(fs::is_empty(outside.path() / "autostart")) << c.link;
        if (c.inside) {
            EXPECT_TRUE(shown.empty()) << shownTexts();
            EXPECT_EQ(folder.read("kept-textures/stone.jpg"), "the show's bitmap");
        } else {
            ASSERT_EQ(shown.size(), 1u) << c.link;
            EXPECT_EQ(shown[0].text, "Data is a link leading out of the show's folder: no texture is written into it");
        }
    }
}

// The converter's log, planted by the show as a link to a file of the user's, is not
// written through; the conversion goes on.
TEST_F(ImportPluginTest, ADebugLogLinkedOutIsNotWrittenThrough)
{
    const TempDir outside;
    outside.write("notes.txt", "the user's notes");
    fs::create_symlink(outside.path() / "notes.txt", folder.path() / "debug.log");
    folder.write("scene.ase", asetest::Fixture("everything.ase"));
    auto importer = plugin("scene.ase", "scene.vek");
    EXPECT_EQ(importer->convertStep(), kImportDone);
    EXPECT_EQ(outside.read("notes.txt"), "the user's notes");
    EXPECT_EQ(importer->readLog(nullptr, 0), 0u);   // nor read back through it
    EXPECT_TRUE(fs::is_symlink(folder.path() / "debug.log"));
}

// A host (a tool run in any folder) names where the log goes, or that there is none.
TEST_F(ImportPluginTest, TheLogGoesWhereTheHostSays)
{
    folder.write("scene.ase", asetest::Fixture("everything.ase"));
    fs::create_directories(folder.path() / "out");
    for (const std::string& logPath : {std::string("out/converter.log"), std::string()}) {
        auto importer = plugin("scene.ase", "out/scene.vek");
        importer->setLogPath(logPath.c_str());
        ASSERT_EQ(importer->convertStep(), kImportDone);
        EXPECT_FALSE(fs::exists(folder.path() / "debug.log"));
        if (logPath.empty()) {
            EXPECT_EQ(importer->readLog(nullptr, 0), 0u);
            continue;
        }
        const std::string log = folder.read(logPath);
        EXPECT_EQ(log.rfind(kLogStart, 0), 0u);
        EXPECT_EQ(importer->readLog(nullptr, 0), log.size());
        fs::remove(folder.path() / logPath);
    }
    EXPECT_EQ(files(), (std::vector<std::string>{"out", "scene.ase"}));
}

// A scene's bitmaps are copied into Data/ only from inside the folders the import may read
// (the working directory, the show's folder, unless the host names others): a bitmap that
// leaves them by "..", an absolute path or a link is neither read nor copied, and
// debug.log says so, naming it; so is one larger than an image file may be.
TEST_F(ImportPluginTest, BitmapsAreCopiedOnlyFromInsideTheShow)
{
    TempDir elsewhere;
    elsewhere.write("secret/stone.jpg", "TOP-SECRET");
    const std::string secret = (elsewhere / "secret").string();
    fs::create_directories("escena");
    fs::create_directory_symlink(secret, "escena/keys");
    fs::create_symlink(secret + "/stone.jpg", "escena/stone-link.jpg");
    folder.write("maps/stone.jpg", "show's own stone");
    folder.write("huge/stone.jpg", "");
    fs::resize_file(folder / "huge/stone.jpg", showfiles::kMaxImageFileBytes + 1);   // sparse: costs no disk
    const std::string text = asetest::Fixture("everything.ase");
    const struct {
        std::string bitmap;
        std::string allowed;    // a folder the host allows besides the show's
        std::string copied;     // the bitmap's copy in Data/ afterwards; empty: not there
        std::string logSays;
    } cases[] = {
        {"maps/stone.jpg", "", "show's own stone", "Bitmap maps/stone.jpg made ready"},
        {fs::relative(secret, folder.path()).string() + "/stone.jpg", "", "", "leaves the show's folder"},
        {secret + "/stone.jpg", "", "", "leaves the show's folder"},
        {"escena/keys/stone.jpg", "", "", "leaves the show's folder"},
        {"escena/stone-link.jpg", "", "", "leaves the show's folder"},
        {"huge/stone.jpg", "", "", "is larger than"},
        {secret + "/stone.jpg", secret, "TOP-SECRET", "made ready"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bitmap);
        fs::remove_all("Data");
        folder.write("scene.ase", asetest::Replace(text, "C:\\maps\\stone.jpg", c.bitmap));
        auto importer = plugin("scene.ase", "scene.vek");
        if (!c.allowed.empty()) {
            importer->allowReadsFrom(".");
            importer->allowReadsFrom(c.allowed.c_str());
        }
        ASSERT_EQ(importer->convertStep(), kImportDone) << shownTexts();
        const fs::path copy = fs::path("Data") / fs::path(c.bitmap).filename();
        EXPECT_EQ(fs::exists(copy) ? folder.read(copy.string()) : "", c.copied);
        const std::string log = folder.read("debug.log");
        const std::size_t line = log.find("\nBitmap " + c.bitmap);
        ASSERT_NE(line, std::string::npos) << log;
        EXPECT_NE(log.substr(line, log.find('\n', line + 1) - line).find(c.logSays), std::string::npos) << log;
    }
}

// The scene itself is read only from inside the folders the import may read.
TEST_F(ImportPluginTest, ASceneOutsideTheShowIsNotRead)
{
    TempDir elsewhere;
    elsewhere.write("scene.ase", asetest::Fixture("everything.ase"));
    auto importer = plugin((elsewhere / "scene.ase").string(), "scene.vek");
    EXPECT_EQ(importer->convertStep(), kImportFailed);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find((elsewhere / "scene.ase").string() + " leaves the show's folder"), std::string::npos)
        << shown[0].text;
    EXPECT_FALSE(fs::exists("scene.vek"));
}

// The plug-in writes "debug.log" and the loader "Loader.LOG" in the working directory: a
// test program starts in a temporary folder of its own, so a test that forgets to move
// into one still writes nothing into the source tree.
TEST(TestPrograms, StartInATemporaryFolderOutsideTheSources)
{
    const fs::path here = fs::current_path();
    const fs::path temporary = fs::temp_directory_path();
    EXPECT_EQ(here.string().rfind(temporary.string(), 0), 0u) << here;
    EXPECT_EQ(here.string().rfind(fs::path(VEK_TEST_SOURCE_DIR).string(), 0), std::string::npos) << here;
    EXPECT_NE(here, temporary);
}
