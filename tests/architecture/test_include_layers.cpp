// The code's folders are layers: a file includes headers of its own folder and of the
// folders below it, never above (the engine never includes the import plug-in, the player's
// show never includes its editor), and only the platform library includes SDL.
#include "SourceTree.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The one engine header any layer marked "engine" may include, as a root-relative path compared
// exactly with what Resolve returns.
const char kEnginePublicHeader[] = "3DEngine/vekEngineFW.h";

// Each folder with what it may include besides itself. "engine" is the engine library's
// public header alone: the player uses the engine as any other program would.
const std::map<std::string, std::set<std::string>>& Layers()
{
    // Keys and entries are exact folder paths: a header in a subfolder of an allowed folder is not
    // allowed unless that subfolder is listed too, which is why VEK_Import names its own ase,
    // assimp and scene. "engine" is a token, not a folder: it allows kEnginePublicHeader alone, so
    // "3DEngine" stays out of the sets.
    static const std::map<std::string, std::set<std::string>> layers = {
        {"platform", {}},
        {"common", {"platform"}},
        {"3DEngine", {"common", "platform"}},
        {"VEK_Import/scene", {"common", "platform"}},
        {"VEK_Import/ase", {"VEK_Import/scene", "common", "platform"}},
        {"VEK_Import/assimp", {"VEK_Import/scene", "common", "platform"}},
        {"VEK_Import", {"VEK_Import/ase", "VEK_Import/assimp", "VEK_Import/scene", "common", "platform"}},
        {"DemoCore/audio", {"common", "platform"}},
        {"DemoCore/layers2d", {"common", "platform"}},
        {"DemoCore/tracks", {"common", "platform"}},
        {"DemoCore/show", {"DemoCore/tracks", "DemoCore/layers2d", "DemoCore/audio", "engine", "common", "platform"}},
        {"DemoCore/check", {"DemoCore/tracks", "DemoCore/layers2d", "DemoCore/audio", "engine", "common", "platform"}},
        {"DemoCore/record", {"DemoCore/audio", "common", "platform"}},
        {"DemoCore/authoring", {"DemoCore/show", "DemoCore/tracks", "DemoCore/layers2d", "DemoCore/audio", "engine", "common", "platform"}},
        {"DemoCore/sync", {"common", "platform"}},
        {"DemoCore/shell",
         {"DemoCore/authoring", "DemoCore/record", "DemoCore/check", "DemoCore/sync", "DemoCore/show", "DemoCore/tracks",
          "DemoCore/layers2d", "DemoCore/audio", "engine", "common", "platform"}},
    };
    return layers;
}

// Tools sit on top: their own folder, the engine (some look into scenes as the engine
// holds them), common and the platform; never the player or the plug-in's insides.
const std::set<std::string> kToolsMayInclude = {"3DEngine", "common", "platform"};

// Where quoted includes are looked for after the including file's own folder.
const std::vector<std::string> kIncludeRoots = {"platform", "common", "3DEngine", "DemoCore", "VEK_Import"};

std::string FolderOf(const std::string& file) { return fs::path(file).parent_path().generic_string(); }

// Looks in the includer's own folder first, then in each of kIncludeRoots in order, and the first
// regular file found wins. For DemoCore/show/X.cpp including "layers2d/VEK_Object2D.h",
// DemoCore/show/layers2d is missing, as are the first three roots, and
// DemoCore/layers2d/VEK_Object2D.h is returned.
std::string Resolve(const fs::path& root, const std::string& includer, const std::string& target)
{
    std::vector<std::string> places = {FolderOf(includer)};
    places.insert(places.end(), kIncludeRoots.begin(), kIncludeRoots.end());
    for (const std::string& place : places) {
        const fs::path candidate = root / place / target;
        if (fs::is_regular_file(candidate)) return fs::relative(candidate, root).lexically_normal().generic_string();
    }
    // Empty when no candidate exists, which LayerViolations takes as a header outside the product
    // and does not check.
    return {};
}

// Folders are compared exactly: any folder under Tools/, however deep, gets kToolsMayInclude.
bool MayInclude(const std::string& folder, const std::string& header)
{
    const std::string headerFolder = FolderOf(header);
    if (headerFolder == folder) return true;
    if (folder.rfind("Tools/", 0) == 0) return kToolsMayInclude.count(headerFolder) > 0;
    const auto layer = Layers().find(folder);
    // A folder outside the layers may include nothing but its own folder.
    if (layer == Layers().end()) return false;
    // DemoCore/show including "VEK_Scene.h" resolves to 3DEngine/VEK_Scene.h: it is not the public
    // header and "3DEngine" is not in the set, so it is refused.
    if (header == kEnginePublicHeader && layer->second.count("engine")) return true;
    return layer->second.count(headerFolder) > 0;
}

// A prefix test, so SDL.h, SDL_image.h and any other header whose name begins with SDL count.
bool IsSdlHeader(const std::string& target) { return target.rfind("SDL", 0) == 0; }

// One line per include that runs against the layers: "FILE:LINE: includes HEADER".
std::vector<std::string> LayerViolations(const fs::path& root)
{
    std::vector<std::string> violations;
    for (const std::string& file : sourcetree::ProductSources(root)) {
        const std::string folder = FolderOf(file);
        // Such a file is reported once and its includes are not read.
        if (folder.rfind("Tools/", 0) != 0 && !Layers().count(folder)) {
            violations.push_back(file + ": its folder has no place among the layers");
            continue;
        }
        for (const sourcetree::Include& include : sourcetree::IncludesOf(TempDir::ReadFile(root / file))) {
            const std::string where = file + ":" + std::to_string(include.line) + ": includes " + include.target;
            // An angled include is checked only for being SDL outside the platform folder; the
            // layers apply to quoted includes alone.
            if (!include.quoted) {
                if (IsSdlHeader(include.target) && folder != "platform") violations.push_back(where + " (SDL outside the platform library)");
                continue;
            }
            const std::string header = Resolve(root, file, include.target);
            // A quoted target that is found nowhere in the tree is passed over.
            if (!header.empty() && !MayInclude(folder, header)) violations.push_back(where + " (" + header + ")");
        }
    }
    return violations;
}

// Runs over the real source tree; every violation is listed in the failure message.
TEST(IncludeLayers, EveryIncludeOfTheProductRunsDownward)
{
    const std::vector<std::string> violations = LayerViolations(VEK_TEST_SOURCE_DIR);
    std::string list;
    for (const std::string& violation : violations) list += violation + "\n";
    EXPECT_TRUE(violations.empty()) << list;
}

TEST(IncludeLayers, AnIncludeAgainstTheLayersIsFound)
{
    struct Case {
        const char* file;
        const char* line;
        bool violates;
    };
    // Each case plants one file with one include line. The headers written beside it all lie in
    // folders the layers know and include nothing, so they add no violations of their own.
    const Case cases[] = {
        {"DemoCore/show/VEK_Planted.cpp", "#include \"layers2d/VEK_Object2D.h\"", false},
        {"DemoCore/show/VEK_Planted.cpp", "#include \"authoring/VEK_ShowEditor.h\"", true},
        {"DemoCore/audio/VEK_Planted.cpp", "#include \"show/VEK_DemoEngine.h\"", true},
        {"DemoCore/show/VEK_Planted.cpp", "#include \"vekEngineFW.h\"", false},
        {"DemoCore/show/VEK_Planted.cpp", "#include \"VEK_Scene.h\"", true},
        {"3DEngine/VEK_Planted.cpp", "#include \"ase/VEK_AseConverter.h\"", true},
        {"3DEngine/VEK_Planted.cpp", "#include \"VEK_ImportPlugin.h\"", false},
        {"common/VEK_Planted.cpp", "#include \"VEK_Scene.h\"", true},
        {"common/VEK_Planted.cpp", "#include <SDL.h>", true},
        {"platform/VEK_Planted.cpp", "#include <SDL.h>", false},
        {"Tools/viewer/VEK_Planted.cpp", "#include \"VEK_Scene.h\"", false},
        {"Tools/viewer/VEK_Planted.cpp", "#include \"show/VEK_DemoEngine.h\"", true},
        {"DemoCore/VEK_Planted.cpp", "#include \"VEK_ImportPlugin.h\"", true},   // a folder outside the layers
        {"DemoCore/shell/VEK_Planted.cpp", "#include \"sync/VEK_SyncClient.h\"", false},
        {"DemoCore/sync/VEK_Planted.cpp", "#include \"show/VEK_DemoEngine.h\"", true},
        {"DemoCore/show/VEK_Planted.cpp", "#include \"sync/VEK_SyncClient.h\"", true},
    };
    for (const Case& c : cases) {
        // A fresh tree per case, so no case sees another's planted file.
        TempDir tree;
        const fs::path root = tree.path();
        for (const char* header : {"DemoCore/layers2d/VEK_Object2D.h", "DemoCore/authoring/VEK_ShowEditor.h",
                                   "DemoCore/show/VEK_DemoEngine.h", "3DEngine/vekEngineFW.h", "3DEngine/VEK_Scene.h",
                                   "VEK_Import/ase/VEK_AseConverter.h", "common/VEK_ImportPlugin.h",
                                   "DemoCore/sync/VEK_SyncClient.h"})
            tree.write(header, "#pragma once\n");
        tree.write(c.file, std::string("// planted\n") + c.line + "\n");
        const std::vector<std::string> violations = LayerViolations(root);
        SCOPED_TRACE(std::string(c.file) + ": " + c.line);
        if (c.violates) {
            // A failing ASSERT ends the whole test, so later cases are not run.
            ASSERT_EQ(violations.size(), 1u);
            // The violation must begin with the planted file's path, so it came from the planted
            // line and not from one of the headers.
            EXPECT_EQ(violations[0].rfind(c.file, 0), 0u) << violations[0];
        } else {
            // The message is streamed only when the expectation fails, so front() is reached only
            // when there is at least one violation.
            EXPECT_TRUE(violations.empty()) << violations.front();
        }
    }
}

}  // namespace
