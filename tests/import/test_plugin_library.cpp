// The plug-in as every host loads and runs it (ImportPluginLibrary): the file from beside
// the given module only, why it did not load, and one whole conversion with its log.
#include "AseTestSupport.h"
#include "TempDir.h"
#include "VEK_ImportPluginLibrary.h"
#include "vekPlatform.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {
// Any address in the platform library, which lies in the binary folder with the plug-in.
const void* BinaryFolderAddress() { return reinterpret_cast<const void*>(&plat::ShowMessage); }

struct LoadCase {
    const char* name;
    const char* fileName;
    bool opens;   // the file is a library that dlopen takes
    bool loads;   // and it exports GetPlugin
    const char* reasonPart;   // in loadError() when it does not load
};

const LoadCase kLoadCases[] = {
    {"ThePlugIn", "libVEK_Import.so", true, true, ""},
    {"AMissingFile", "libVEK_Missing.so", false, false, "libVEK_Missing.so"},
    {"ALibraryWithoutGetPlugin", "libvekPlatform.so", true, false, "no symbol GetPlugin"},
    // Only the module's folder: a name that only the search path knows is not found.
    {"ALibraryOnTheSearchPathOnly", "libc.so.6", false, false, "libc.so.6"},
};

class PluginLibraryLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(PluginLibraryLoad, FromBesideTheModuleOnly)
{
    const LoadCase& c = GetParam();
    TempDir folder;
    const ScopedChdir into(folder.path());
    const ImportPluginLibrary library(BinaryFolderAddress(), c.fileName);
    EXPECT_EQ(library.path(), std::string(VEK_TEST_BIN_DIR) + "/" + c.fileName);
    EXPECT_EQ(library.loaded(), c.loads) << library.loadError();
    EXPECT_EQ(library.module() != nullptr, c.opens);
    if (!c.loads) {
        EXPECT_NE(library.loadError().find(c.reasonPart), std::string::npos) << library.loadError();
        EXPECT_FALSE(library.convert("in.ase", "out.vek"));
        EXPECT_TRUE(fs::is_empty(folder.path())) << "a library that did not load converts nothing";
    }
}

INSTANTIATE_TEST_SUITE_P(Files, PluginLibraryLoad, ::testing::ValuesIn(kLoadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PluginLibraryConvert, WritesTheSceneAndGivesItsLog)
{
    TempDir folder;
    const ScopedChdir into(folder.path());
    folder.write("in.ase", asetest::Fixture("hierarchy.ase"));
    const ImportPluginLibrary library(BinaryFolderAddress());
    ASSERT_TRUE(library.loaded()) << library.loadError();
    std::string log;
    ImportConversion conversion;
    conversion.log = &log;
    ASSERT_TRUE(library.convert("in.ase", "out.vek", conversion));
    EXPECT_EQ(log, folder.read("debug.log"));
    EXPECT_EQ(log.rfind("\n\n\n\n\n******************************\nInput File Opened OK!", 0), 0u) << log;
    const std::string bytes = folder.read("out.vek");
    const scenefile::SceneRecords records =
        asetest::ReadBack(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    EXPECT_EQ(records.objects.size(), 3u);
}

TEST(PluginLibraryConvert, AFailedConversionIsFalseAndLeavesTheOutputAlone)
{
    TempDir folder;
    const ScopedChdir into(folder.path());
    folder.write("in.ase", asetest::Fixture("hierarchy.ase").substr(0, 1500));   // cut inside an object
    folder.write("out.vek", "an earlier conversion");
    const ImportPluginLibrary library(BinaryFolderAddress());
    ASSERT_TRUE(library.loaded()) << library.loadError();
    std::string caught;
    plat::SetMessageCatcher([](const char*, const char* text, void* user) { *static_cast<std::string*>(user) = text; },
                            &caught);
    std::string log;
    ImportConversion conversion;
    conversion.log = &log;
    const bool converted = library.convert("in.ase", "out.vek", conversion);
    plat::SetMessageCatcher(nullptr, nullptr);
    EXPECT_FALSE(converted);
    EXPECT_NE(caught.find("The ASE file in.ase cannot be converted"), std::string::npos) << caught;
    EXPECT_EQ(folder.read("out.vek"), "an earlier conversion");
    EXPECT_EQ(log, folder.read("debug.log"));
}
// A conversion leaves the plug-in's handler that removes its temporary files when the
// program is ended by a signal. Once the host has freed the plug-in, SIGTERM must still end
// the program as SIGTERM does, not jump into code that was unloaded.
TEST(PluginLibraryDeathTest, ASignalAfterThePlugInIsFreedEndsTheProgramAsItMeans)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir folder;
    const ScopedChdir into(folder.path());
    folder.write("in.ase", asetest::Fixture("hierarchy.ase"));
    EXPECT_EXIT(
        {
            {
                const ImportPluginLibrary library(BinaryFolderAddress());
                if (!library.loaded() || !library.convert("in.ase", "out.vek")) std::_Exit(3);
            }
            ::raise(SIGTERM);
            std::_Exit(4);
        },
        ::testing::KilledBySignal(SIGTERM), "");
}
}  // namespace
