// Scenes of today's tools (glTF 2.0, FBX, OBJ, Collada, 3DS, Blender) through assimp:
// real files of the assimp-testmodels package converted and checked against what assimp
// itself reads from them, damaged files refused, and a converted model drawn.
#include "VEK_AddressSanitizer.h"
#include "ClaimingFiles.h"
#include "DemoRun.h"
#include "GltfBuffer.h"
#include "PluginFixture.h"
#include "PngPicture.h"
#include "TempDir.h"
#include "ase/VEK_AseConverter.h"
#include "assimp/VEK_AssimpImport.h"
#include "assimp/VEK_IsolatedImport.h"
#include "VEK_SceneFile.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
const fs::path kModels = "/usr/share/assimp/models";

// Options for converting input as vekimport does: the input's own folder is where it reads.
aseimport::AssimpOptions OptionsFor(const fs::path& input)
{
    aseimport::AssimpOptions options;
    options.inputPath = input.string();
    options.readable = {input.parent_path().string()};
    return options;
}

#define SKIP_WITHOUT_MODELS()                                                                          \
    if (!fs::is_directory(kModels))                                                                    \
    GTEST_SKIP() << "no test models at " << kModels << " (Debian package assimp-testmodels)"

struct Bounds {
    float low[3] = {1e30f, 1e30f, 1e30f}, high[3] = {-1e30f, -1e30f, -1e30f};
    void grow(float x, float y, float z)
    {
        const float p[3] = {x, y, z};
        for (int i = 0; i < 3; ++i) low[i] = std::min(low[i], p[i]), high[i] = std::max(high[i], p[i]);
    }
    float extent(int axis) const { return high[axis] - low[axis]; }
};

// What assimp itself finds in a file: triangles over every placed mesh, materials,
// cameras, lights, and the bounds of the placed vertices (Y up).
struct SourceFacts {
    std::size_t triangles = 0, materials = 0, cameras = 0, lights = 0;
    Bounds bounds;
};

void CountPlaced(const aiScene& scene, const aiNode& node, SourceFacts& facts)
{
    for (unsigned m = 0; m < node.mNumMeshes; ++m) {
        const aiMesh& mesh = *scene.mMeshes[node.mMeshes[m]];
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) facts.triangles += mesh.mFaces[f].mNumIndices == 3 ? 1 : 0;
    }
    for (unsigned i = 0; i < node.mNumChildren; ++i) CountPlaced(scene, *node.mChildren[i], facts);
}

bool ReadSource(const fs::path& file, SourceFacts& facts)
{
    Assimp::Importer importer;
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
    const aiScene* scene = importer.ReadFile(file.string(), aiProcess_Triangulate | aiProcess_SortByPType);
    if (!scene || !scene->mRootNode) return false;
    CountPlaced(*scene, *scene->mRootNode, facts);
    facts.materials = scene->mNumMaterials;
    facts.cameras = scene->mNumCameras;
    facts.lights = scene->mNumLights;
    // Assimp's own placing of every mesh, to check axes and sizes independently.
    const aiScene* placed = importer.ApplyPostProcessing(aiProcess_PreTransformVertices);
    for (unsigned m = 0; placed && m < placed->mNumMeshes; ++m)
        for (unsigned v = 0; v < placed->mMeshes[m]->mNumVertices; ++v) {
            const aiVector3D& p = placed->mMeshes[m]->mVertices[v];
            facts.bounds.grow(p.x, p.y, p.z);
        }
    return true;
}

Bounds SceneBounds(const scenefile::SceneRecords& records)
{
    Bounds bounds;
    for (const auto& object : records.objects)
        for (const auto& v : object.vertices) bounds.grow(v.x, v.y, v.z);
    return bounds;
}

struct Model {
    const char* file;   // under the models folder
    bool textured;      // the file's materials name a texture the engine can be given
};

const Model kModelTable[] = {
    {"glTF2/BoxTextured-glTF-Binary/BoxTextured.glb", true},   // embedded PNG
    {"glTF2/BoxTextured-glTF/BoxTextured.gltf", true},          // PNG beside the file
    {"glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb", false},
    {"glTF2/cameras/Cameras.gltf", false},
    {"OBJ/spider.obj", true},
    {"FBX/box.fbx", false},
    {"FBX/huesitos.fbx", false},
    {"Collada/duck.dae", true},    // its texture is a TGA
    {"3DS/fels.3ds", false},
    {"BLEND/box.blend", false},
};

// Every model converts with the counts of its source, at a size and the right way up: the
// source's Y-up extents become the scene file's Z-up extents, one scale for all axes.
TEST(AssimpModels, ConvertWithTheSourceCountsAxesAndTextures)
{
    SKIP_WITHOUT_MODELS();
    for (const Model& model : kModelTable) {
        SCOPED_TRACE(model.file);
        SourceFacts source;
        ASSERT_TRUE(ReadSource(kModels / model.file, source));
        aseimport::ImportLog silent;
        aseimport::AssimpOptions options = OptionsFor(kModels / model.file);
        const aseimport::AssimpResult result = aseimport::ImportWithAssimp(options, silent);
        ASSERT_TRUE(result.ok) << result.message;
        const scenefile::SceneRecords& records = result.scene.records;

        std::size_t triangles = 0;
        for (const auto& object : records.objects) {
            triangles += object.faces.size();
            EXPECT_EQ(object.vertexNormals.size(), object.vertices.size());
            EXPECT_LT(object.material, records.materials.size());
        }
        EXPECT_EQ(triangles, source.triangles);
        EXPECT_EQ(records.materials.size(), std::max<std::size_t>(source.materials, 1));
        EXPECT_EQ(records.cameras.size(), source.cameras) << "none made when there is none";
        EXPECT_EQ(records.lights.size(), std::max<std::size_t>(source.lights, 1)) << "one made when there is none";
        EXPECT_EQ(scenefile::ProblemForWriting(records), "");

        const Bounds file = SceneBounds(records);
        const float scale = file.extent(2) / source.bounds.extent(1);
        EXPECT_GT(scale, 0.0f);
        EXPECT_NEAR(file.extent(0), source.bounds.extent(0) * scale, 1e-3f * file.extent(0) + 1e-3f);
        EXPECT_NEAR(file.extent(1), source.bounds.extent(2) * scale, 1e-3f * file.extent(1) + 1e-3f);

        const bool namesTexture = std::any_of(records.materials.begin(), records.materials.end(),
                                              [](const auto& m) { return !m.bitmap.empty(); });
        EXPECT_EQ(namesTexture, model.textured);
        EXPECT_EQ(!result.scene.textures.empty(), model.textured);
    }
}

// glTF is in metres: the one-metre box of BoxTextured is 100 scene units (centimetres).
TEST(AssimpModels, GltfMetresBecomeCentimetres)
{
    SKIP_WITHOUT_MODELS();
    aseimport::ImportLog silent;
    aseimport::AssimpOptions options = OptionsFor(kModels / "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb");
    const aseimport::AssimpResult result = aseimport::ImportWithAssimp(options, silent);
    ASSERT_TRUE(result.ok) << result.message;
    const Bounds bounds = SceneBounds(result.scene.records);
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(bounds.extent(axis), 100.0f, 1e-3f) << "axis " << axis;
}

// FBX files say how many centimetres one of their units is (GlobalSettings'
// UnitScaleFactor: 1 for centimetres, 2.54 for inches, 100 for metres), and assimp leaves
// the vertices in the file's units: the scene comes out at the file's size in centimetres,
// so a centimetre file is not made 100 times too big. The factor is read here from the
// file's own text; a copy of the centimetre file that says metres comes out 100 times bigger.
std::string WithUnitScale(const std::string& text, const std::string& factor)
{
    const std::string property = "\"UnitScaleFactor\", \"double\", \"Number\", \"\",";
    const std::size_t at = text.rfind(property);   // the last one: GlobalSettings, after the templates
    if (at == std::string::npos) return {};
    const std::size_t value = at + property.size(), end = text.find_first_of("\r\n", value);
    return factor.empty() ? text.substr(value, end - value) : text.substr(0, value) + factor + text.substr(end);
}

TEST(AssimpModels, FbxUnitsBecomeCentimetres)
{
    SKIP_WITHOUT_MODELS();
    const struct {
        const char* file;
        const char* saysInstead;   // written over the file's factor in a copy, when not empty
    } cases[] = {
        {"FBX/cubes_with_names.fbx", ""},                 // centimetres
        {"FBX/cubes_with_names.fbx", "100"},              // the same cubes said to be in metres
        {"FBX/embedded_ascii/box.FBX", ""},               // inches
        {"FBX/maxPbrMaterial_metalRough.fbx", ""},        // metres
    };
    TempDir folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.saysInstead);
        const std::string text = TempDir::ReadFile(kModels / c.file);
        std::string factor = WithUnitScale(text, "");
        ASSERT_FALSE(factor.empty());
        fs::path input = kModels / c.file;
        if (*c.saysInstead) {
            input = folder / fs::path(c.file).filename();
            folder.write(input.filename(), WithUnitScale(text, c.saysInstead));
            factor = c.saysInstead;
        }
        SourceFacts source;
        ASSERT_TRUE(ReadSource(input, source));
        aseimport::ImportLog silent;
        aseimport::AssimpOptions options = OptionsFor(input);
        const aseimport::AssimpResult result = aseimport::ImportWithAssimp(options, silent);
        ASSERT_TRUE(result.ok) << result.message;
        const Bounds file = SceneBounds(result.scene.records);
        const float centimetres = float(std::atof(factor.c_str()));
        // Y up becomes Z up: the source's x, z and y extents are the file's x, y and z.
        const int sourceAxis[3] = {0, 2, 1};
        for (int axis = 0; axis < 3; ++axis) {
            const float want = source.bounds.extent(sourceAxis[axis]) * centimetres;
            EXPECT_NEAR(file.extent(axis), want, 1e-4f * want + 1e-4f) << "axis " << axis;
        }
    }
}

// A camera keeps where it stands (the glTF reader's copy of the node's translation in the
// camera's own position is not added twice), where it looks and which way is up: its
// turn (an axis and an angle turning clockwise, as the engine reads it with orientation
// keys) takes the unturned view (down -Z, +Y up) to the view of the file's camera node,
// and its target lies along that view. The file's view is worked out here from assimp's
// node transforms.
scenefile::Vec3 Turned(const scenefile::CameraRecord& camera, const aiVector3D& v)
{
    const aiQuaternion q(aiVector3D(camera.rotationAxis.x, camera.rotationAxis.y, camera.rotationAxis.z),
                         -camera.rotationAngle);
    const aiVector3D t = q.GetMatrix() * v;
    return {t.x, t.y, t.z};
}

aiVector3D FileDirection(const aiVector3D& d) { return aiVector3D(d.x, -d.z, d.y).NormalizeSafe(); }

TEST(AssimpModels, CamerasLookAsTheFilesCamerasLook)
{
    SKIP_WITHOUT_MODELS();
    for (const char* model : {"glTF2/cameras/Cameras.gltf", "FBX/huesitos.fbx", "FBX/global_settings.fbx"}) {
        SCOPED_TRACE(model);
        Assimp::Importer importer;
        const aiScene* source = importer.ReadFile((kModels / model).string(), aiProcess_Triangulate);
        ASSERT_TRUE(source && source->mNumCameras > 0);
        aseimport::ImportLog silent;
        aseimport::AssimpOptions options = OptionsFor(kModels / model);
        const aseimport::AssimpResult result = aseimport::ImportWithAssimp(options, silent);
        ASSERT_TRUE(result.ok) << result.message;
        ASSERT_TRUE(result.scene.records.header.has(scenefile::feature::kOrientationKeys));
        ASSERT_EQ(result.scene.records.cameras.size(), source->mNumCameras);
        // Scene units per source unit, from the extents of the placed meshes.
        SourceFacts facts;
        ASSERT_TRUE(ReadSource(kModels / model, facts));
        const float scale = SceneBounds(result.scene.records).extent(2) / facts.bounds.extent(1);
        for (unsigned i = 0; i < source->mNumCameras; ++i) {
            const aiCamera& camera = *source->mCameras[i];
            const scenefile::CameraRecord& record = result.scene.records.cameras[i];
            SCOPED_TRACE(record.name);
            aiMatrix4x4 world;
            for (const aiNode* n = source->mRootNode->FindNode(camera.mName); n; n = n->mParent)
                world = n->mTransformation * world;
            const aiVector3D look = FileDirection(aiMatrix3x3(world) * camera.mLookAt);
            aiVector3D up = FileDirection(aiMatrix3x3(world) * camera.mUp);
            up = (up - look * (up * look)).NormalizeSafe();   // square to the view, as a view's up is
            const scenefile::Vec3 turnedLook = Turned(record, aiVector3D(0, 0, -1));
            const scenefile::Vec3 turnedUp = Turned(record, aiVector3D(0, 1, 0));
            EXPECT_NEAR(turnedLook.x * look.x + turnedLook.y * look.y + turnedLook.z * look.z, 1.0f, 1e-4f);
            EXPECT_NEAR(turnedUp.x * up.x + turnedUp.y * up.y + turnedUp.z * up.z, 1.0f, 1e-4f);
            const aiVector3D toTarget = aiVector3D(record.target.x - record.position.x, record.target.y - record.position.y,
                                                   record.target.z - record.position.z).NormalizeSafe();
            EXPECT_NEAR(toTarget * look, 1.0f, 1e-4f);
            // The eye is the camera node's origin (no reader here puts a camera off it), or
            // behind it along the view for an orthographic camera (drawn in perspective).
            const aiVector3D eye = world * aiVector3D(0, 0, 0);
            scenefile::Vec3 want{eye.x * scale, -eye.z * scale, eye.y * scale};
            if (camera.mHorizontalFOV == 0 && camera.mOrthographicWidth > 0) {
                const aiVector3D back(want.x - record.position.x, want.y - record.position.y, want.z - record.position.z);
                EXPECT_NEAR(back.Length(), (back * look), 1e-3f * scale);
                want = record.position;
            }
            EXPECT_NEAR(record.position.x, want.x, 1e-3f * scale + 1e-3f);
            EXPECT_NEAR(record.position.y, want.y, 1e-3f * scale + 1e-3f);
            EXPECT_NEAR(record.position.z, want.z, 1e-3f * scale + 1e-3f);
        }
    }
}

// The reader runs in a child process with a memory budget: a file that needs more fails
// with a message and this process goes on; within the budget the result comes back whole.
TEST(AssimpModels, TheReaderRunsWithinAMemoryBudget)
{
    SKIP_WITHOUT_MODELS();
    aseimport::ImportLog silent;
    aseimport::AssimpOptions options = OptionsFor(kModels / "glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb");
    const aseimport::AssimpResult starved = aseimport::ImportIsolated(options, silent, 64 << 10);
    EXPECT_FALSE(starved.ok);
    EXPECT_EQ(starved.message.rfind("The file " + options.inputPath + " cannot be converted: ", 0), 0u) << starved.message;
    EXPECT_TRUE(starved.scene.records.objects.empty());

    options = OptionsFor(kModels / "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb");
    const aseimport::AssimpResult direct = aseimport::ImportWithAssimp(options, silent);
    const aseimport::AssimpResult isolated = aseimport::ImportIsolated(options, silent);
    ASSERT_TRUE(isolated.ok) << isolated.message;
    EXPECT_EQ(scenefile::WriteScene(isolated.scene.records), scenefile::WriteScene(direct.scene.records));
    ASSERT_EQ(isolated.scene.textures.size(), 1u);
    EXPECT_EQ(isolated.scene.textures[0].name, direct.scene.textures[0].name);
    EXPECT_EQ(isolated.scene.textures[0].rgba, direct.scene.textures[0].rgba);
}

// The reader's budget grows with the bytes of the input and of the files beside it (a
// glTF file's buffers and pictures), never below the floor; links beside it are not
// counted, nor is anything when the input is not there.
TEST(ImportMemory, TheBudgetFollowsTheInputAndTheFilesBesideIt)
{
    TempDir dir;
    const std::uintmax_t aboveFloor = aseimport::kImportMemoryFloor / aseimport::kImportMemoryPerByte + 4096;
    const auto sized = [&](const std::string& name, std::uintmax_t bytes) {
        dir.write(name, "");
        fs::resize_file(dir / name, bytes);   // sparse: no disk is written
        return (dir / name).string();
    };
    const struct {
        const char* what;
        std::function<std::string()> make;   // the input's path
        std::uintmax_t bytes;                // what counts; below the floor's share: the floor
    } cases[] = {
        {"small file", [&] { return sized("a/small.fbx", 14 * 1024); }, 0},
        {"large file", [&] { return sized("b/large.fbx", aboveFloor); }, aboveFloor},
        {"small file beside a large buffer",
         [&] {
             sized("c/scene.bin", aboveFloor);
             return sized("c/scene.gltf", 2000);
         },
         aboveFloor + 2000},
        {"link beside it",
         [&] {
             fs::create_directories(dir / "d");
             fs::create_symlink(sized("large.bin", aboveFloor), dir / "d/scene.bin");
             return sized("d/scene.gltf", 2000);
         },
         0},
        {"missing input", [&] { return (dir / "e/none.glb").string(); }, 0},
    };
    for (const auto& c : cases) {
        const std::string path = c.make();
        const std::size_t want =
            std::max(aseimport::kImportMemoryFloor, std::size_t(c.bytes) * aseimport::kImportMemoryPerByte);
        EXPECT_EQ(aseimport::ImportMemoryBudget(path), want) << c.what;
    }
}

// What the isolated reader did with a file, seen from a process of its own, so that the
// largest child it waited for is the reader's and no other test's.
struct IsolatedRun {
    bool ok = true;
    std::string message;
    std::size_t peakBytes = 0;   // the reader's largest resident size
};

IsolatedRun RunIsolatedAlone(const std::string& path)
{
    int ends[2];
    if (::pipe(ends) != 0) return {};
    const pid_t helper = ::fork();
    if (helper == 0) {
        ::close(ends[0]);
        aseimport::ImportLog silent;
        aseimport::AssimpOptions options;
        options.inputPath = path;
        const aseimport::AssimpResult result = aseimport::ImportIsolated(options, silent);
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        const std::string report = std::string(result.ok ? "1" : "0") + std::to_string(usage.ru_maxrss) + "\n" +
                                   result.message;
        const bool sent = ::write(ends[1], report.data(), report.size()) == ssize_t(report.size());
        ::_exit(sent ? 0 : 1);
    }
    ::close(ends[1]);
    std::string report;
    char chunk[512];
    for (ssize_t got; (got = ::read(ends[0], chunk, sizeof chunk)) != 0;)
        if (got > 0) report.append(chunk, std::size_t(got));
        else if (errno != EINTR) break;
    ::close(ends[0]);
    int status = 0;
    while (::waitpid(helper, &status, 0) < 0 && errno == EINTR) {
    }
    IsolatedRun run;
    const std::size_t newline = report.find('\n');
    if (newline == std::string::npos || report.empty()) return run;
    run.ok = report[0] == '1';
    run.peakBytes = std::size_t(std::stoull(report.substr(1, newline - 1))) << 10;   // kilobytes
    run.message = report.substr(newline + 1);
    return run;
}

// A few hundred bytes that claim gigabytes (a vertex array of 0x0FFFFFFF doubles, a JSON
// chunk of 2 GB) are refused with one message naming the file, and the reader never
// comes near the budget of so small a file.
TEST(ImportMemory, SmallFilesClaimingGigabytesAreRefusedWithinTheirBudget)
{
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"claims.fbx", claimingfiles::FbxClaimingGigabytes()},
        {"claims.glb", claimingfiles::GlbClaimingGigabytes()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write(c.name, c.bytes);
        const std::string path = (dir / c.name).string();
        ASSERT_EQ(aseimport::ImportMemoryBudget(path), aseimport::kImportMemoryFloor);
        const IsolatedRun run = RunIsolatedAlone(path);
        EXPECT_FALSE(run.ok);
        EXPECT_EQ(run.message.rfind("The file " + path + " cannot be converted: ", 0), 0u) << run.message;
        EXPECT_GT(run.peakBytes, 0u);
#if !defined(VEK_ADDRESS_SANITIZER)   // AddressSanitizer's own allocator and shadow memory count in the peak
        EXPECT_LT(run.peakBytes, aseimport::kImportMemoryFloor / 2) << run.message;
#endif
    }
}

// The files are sent to the reader of their format: ASE by its name or its first line.
TEST(AssimpModels, AseFilesKeepTheirOwnReader)
{
    struct Case {
        const char* path;
        const char* start;
        bool ase;
    };
    const Case cases[] = {
        {"scene.ase", "", true},
        {"SCENE.ASE", "garbage", true},
        {"scene.txt", "*3DSMAX_ASCIIEXPORT\t200\n", true},
        {"scene.gltf", "{\"asset\":{\"version\":\"2.0\"}}", false},
        {"scene.obj", "v 0 0 0\n", false},
        {"ase", "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(aseimport::IsAseSource(c.path, c.start), c.ase) << c.path;
}

// The plug-in as the engine drives it: damaged files fail with assimp's reason, naming the
// file, and write nothing; the few that assimp reads after all convert into loadable files.
class AssimpPlugin : public PluginFixture {
protected:
    std::uint8_t convert(const fs::path& input, const std::string& output)
    {
        shown.clear();
        const std::unique_ptr<ImportPlugin> importer = plugin(input.string(), output);
        // The package's models lie outside the working folder: allowed as a tool allows them.
        importer->allowReadsFrom(input.parent_path().c_str());
        const std::uint8_t status = importer->convertStep();
        if (status == kImportDone) {
            EXPECT_EQ(importer->convertStep(), kImportDone) << "a finished object stays done";
        }
        return status;
    }

    // Converts file into "out.vek" in the working folder, fresh, and checks the outcome: a
    // converted file reads back (strictly, or as the tolerant reader takes it); a refused
    // one is named in the message and leaves no scene file. Returns the status.
    std::uint8_t convertAndCheck(const fs::path& file, bool strict)
    {
        fs::remove_all("out.vek");
        fs::remove_all("Data");
        const std::uint8_t status = convert(file, "out.vek");
        if (status == kImportDone) {
            std::vector<std::uint8_t> bytes;
            EXPECT_TRUE(scenefile::ReadWholeFile("out.vek", bytes));
            scenefile::SceneRecords records;
            EXPECT_TRUE(scenefile::ReadScene(bytes.data(), bytes.size(), records, nullptr, !strict));
            return status;
        }
        EXPECT_EQ(status, kImportFailed);
        EXPECT_NE(shownTexts().find(file.string()), std::string::npos) << shownTexts();
        EXPECT_FALSE(fs::exists("out.vek"));
        return status;
    }

    TempDir folder;
};

TEST_F(AssimpPlugin, DamagedFilesFailCleanlyWithTheReason)
{
    SKIP_WITHOUT_MODELS();
    const ScopedChdir work(folder.path());
    std::vector<fs::path> damaged;
    for (const auto& entry : fs::recursive_directory_iterator(kModels))
        if (entry.is_regular_file() && entry.path().string().find("invalid") != std::string::npos &&
            entry.path().extension() != ".txt")
            damaged.push_back(entry.path());
    ASSERT_FALSE(damaged.empty());
    for (const fs::path& file : damaged) {
        SCOPED_TRACE(file.string());
        if (convertAndCheck(file, false) == kImportDone) {
            // Only what assimp reads with triangles in it (an OBJ naming a material it
            // lacks, say) may convert.
            SourceFacts facts;
            EXPECT_TRUE(file.extension() != ".ase" && ReadSource(file, facts) && facts.triangles > 0);
        } else {
            EXPECT_FALSE(fs::exists("Data"));
        }
    }
}

// Every model of the package's glTF 2.0, FBX and OBJ folders (some of them are deliberately
// broken: schema failures, missing nodes, bad indices) either converts into a scene file
// that reads back strictly, or is refused with a message that names the file and nothing
// written. Most of them convert.
TEST_F(AssimpPlugin, EveryGltfFbxAndObjModelConvertsOrIsRefusedCleanly)
{
    SKIP_WITHOUT_MODELS();
    const ScopedChdir work(folder.path());
    std::vector<fs::path> models;
    for (const char* format : {"glTF2", "FBX", "OBJ"})
        for (const auto& entry : fs::recursive_directory_iterator(kModels / format)) {
            std::string extension = entry.path().extension().string();
            std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
            if (entry.is_regular_file() && (extension == ".gltf" || extension == ".glb" || extension == ".fbx" ||
                                            extension == ".obj"))
                models.push_back(entry.path());
        }
    ASSERT_GT(models.size(), 50u);
    std::size_t converted = 0;
    for (const fs::path& file : models) {
        SCOPED_TRACE(file.string());
        if (convertAndCheck(file, true) == kImportDone) ++converted;
    }
    std::printf("%zu of %zu models converted, the rest refused\n", converted, models.size());
    EXPECT_GT(converted * 3, models.size() * 2);
}

TEST_F(AssimpPlugin, UnknownFormatsAndMissingFilesAreRefused)
{
    const ScopedChdir work(folder.path());
    folder.write("notes.xyz", "these are not the droids\n");
    EXPECT_EQ(convert(folder / "notes.xyz", "out.vek"), kImportFailed);
    EXPECT_NE(shownTexts().find("notes.xyz cannot be converted: "), std::string::npos) << shownTexts();
    EXPECT_EQ(convert(folder / "absent.glb", "out.vek"), kImportFailed);
    EXPECT_EQ(shownTexts(), "Can't Open Input ASCII File to import");
    EXPECT_FALSE(fs::exists("out.vek"));
}

// vekimport converts the box, and vekview draws it with the engine's code: its texture, written into
// Data/, is what the faces show (with the file taken away the picture changes), and the
// logo's sky blue and hill green are both on screen.
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    int count(bool (*test)(const unsigned char*)) const
    {
        int n = 0;
        for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) n += test(&rgb[i]) ? 1 : 0;
        return n;
    }
};

bool ReadPicture(const fs::path& path, Picture& picture)
{
    return ReadPngRgb(path, picture.width, picture.height, picture.rgb);
}

int RunShell(const std::string& command) { return std::system(("SDL_VIDEODRIVER=offscreen " + command + " >/dev/null 2>&1").c_str()); }

// A square in glTF with a texture "leaf.png" beside it, in the alpha mode given.
std::string TexturedSquareGltf(const char* alphaMode)
{
    using gltftest::Put;
    std::string buffer;
    Put<float>(buffer, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});   // 0: positions, 48 bytes
    Put<float>(buffer, {0, 1, 1, 1, 1, 0, 0, 0});               // 48: texture coordinates, 32 bytes
    Put<std::uint16_t>(buffer, {0, 1, 2, 0, 2, 3});             // 80: indices, 12 bytes
    return std::string(R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],
"nodes":[{"name":"Leaf","mesh":0}],
"meshes":[{"primitives":[{"attributes":{"POSITION":0,"TEXCOORD_0":1},"indices":2,"material":0}]}],
"materials":[{"name":"Leaf","alphaMode":")") + alphaMode + R"(","doubleSided":true,
"pbrMetallicRoughness":{"baseColorTexture":{"index":0}}}],
"textures":[{"source":0}],"images":[{"uri":"leaf.png"}],
"accessors":[{"bufferView":0,"componentType":5126,"count":4,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},
{"bufferView":1,"componentType":5126,"count":4,"type":"VEC2"},
{"bufferView":2,"componentType":5123,"count":6,"type":"SCALAR"}],
"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":48},{"buffer":0,"byteOffset":48,"byteLength":32},
{"buffer":0,"byteOffset":80,"byteLength":12}],
"buffers":[{"byteLength":92,"uri":"data:application/octet-stream;base64,)" + gltftest::Base64(buffer) + R"("}]})";
}

// A square in glTF whose vertices and indices are in the buffer file uri names.
std::string SquareGltfWithBuffer(const std::string& uri)
{
    return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],
"nodes":[{"name":"Square","mesh":0}],"meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],
"accessors":[{"bufferView":0,"componentType":5126,"count":4,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},
{"bufferView":1,"componentType":5123,"count":6,"type":"SCALAR"}],
"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":48},{"buffer":0,"byteOffset":48,"byteLength":12}],
"buffers":[{"byteLength":60,"uri":")" + uri + R"("}]})";
}

std::string SquareBuffer()
{
    std::string buffer;
    gltftest::Put<float>(buffer, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
    gltftest::Put<std::uint16_t>(buffer, {0, 1, 2, 0, 2, 3});
    return buffer;
}

// vekimport reads a glTF's buffers through our own file access: only from the input's
// folder or one allowed with --allow, never through "..", an absolute path or a link
// leading out; a refused buffer fails the conversion with a message naming it, and
// nothing is written.
TEST(AssimpTool, BuffersAreReadOnlyFromTheAllowedFolders)
{
    TempDir show, elsewhere;
    elsewhere.write("buffer.bin", SquareBuffer());
    show.write("escena/buffer.bin", SquareBuffer());
    fs::create_directory_symlink(elsewhere.path(), show / "escena/away");
    const std::string outside = fs::relative(elsewhere / "buffer.bin", show / "escena").string();
    const struct {
        std::string uri;
        std::string options;
        bool converts;
    } cases[] = {
        {"buffer.bin", "", true},
        {outside, "", false},
        {"away/buffer.bin", "", false},
        {outside, "--allow '" + elsewhere.path().string() + "'", true},
        {"away/buffer.bin", "--allow '" + elsewhere.path().string() + "'", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri + " " + c.options);
        fs::remove(show / "escena/square.vek");
        show.write("escena/square.gltf", SquareGltfWithBuffer(c.uri));
        const DemoRun run = RunTool(show.path(), "vekimport", "escena/square.gltf escena/square.vek " + c.options);
        EXPECT_EQ(run.exitCode, c.converts ? 0 : 1) << run.output;
        EXPECT_EQ(fs::exists(show / "escena/square.vek"), c.converts) << run.output;
        if (!c.converts) {
            EXPECT_NE(run.output.find(c.uri + " leaves the show's folder"), std::string::npos) << run.output;
        }
    }
    EXPECT_EQ(RunTool(show.path(), "vekimport", "escena/square.gltf escena/square.vek --allow").exitCode, 2);
}

// glTF's MASK cuts a material out by its texture's alpha: the scene file flags it (shine
// flag 2 under true materials) and names a PNG that keeps the alpha; OPAQUE and BLEND
// materials keep their JPEG without alpha and no flag.
TEST(AssimpModels, MaskMaterialsKeepTheirTexturesAlphaAsCutOuts)
{
    TempDir dir;
    std::vector<unsigned char> leaf(8 * 8 * 4);
    for (std::size_t i = 0; i < 64; ++i) {
        leaf[i * 4 + 1] = 200;
        leaf[i * 4 + 3] = i % 8 < 4 ? 0 : 255;   // left half clear
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = image.height = 8;
    image.format = PNG_FORMAT_RGBA;
    ASSERT_TRUE(png_image_write_to_file(&image, (dir / "leaf.png").c_str(), 0, leaf.data(), 0, nullptr));
    const struct {
        const char* mode;
        bool cutout;
    } cases[] = {{"MASK", true}, {"OPAQUE", false}, {"BLEND", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const fs::path file = dir / (std::string(c.mode) + ".gltf");
        dir.write(file.filename().string(), TexturedSquareGltf(c.mode));
        aseimport::ImportLog silent;
        aseimport::AssimpOptions options = OptionsFor(file);
        const aseimport::AssimpResult result = aseimport::ImportWithAssimp(options, silent);
        ASSERT_TRUE(result.ok) << result.message;
        const auto& materials = result.scene.records.materials;
        const auto leafMaterial =
            std::find_if(materials.begin(), materials.end(), [](const auto& m) { return m.name == "Leaf"; });
        ASSERT_NE(leafMaterial, materials.end());
        const auto& material = *leafMaterial;
        const unsigned flags = unsigned(std::lround(material.shine));
        EXPECT_EQ((flags & scenefile::kShineCutout) != 0, c.cutout);
        EXPECT_TRUE(flags & scenefile::kShineTwoSided);
        EXPECT_EQ(fs::path(material.bitmap).extension(), c.cutout ? ".png" : ".jpg");
        ASSERT_EQ(result.scene.textures.size(), 1u);
        const auto& texture = result.scene.textures[0];
        ASSERT_EQ(texture.rgba.size(), 8u * 8u * 4u);
        EXPECT_EQ(std::uint8_t(texture.rgba[3]), 0) << "the texture's alpha is read";
        EXPECT_EQ(std::uint8_t(texture.rgba[7 * 4 + 3]), 255);
    }
}

// What a command prints on its standard output and error.
std::string Printed(const std::string& command)
{
    std::string text;
    std::FILE* pipe = popen(("SDL_VIDEODRIVER=offscreen " + command + " 2>&1").c_str(), "r");
    if (!pipe) return text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
    pclose(pipe);
    return text;
}

TEST(AssimpView, TexturedBoxShowsItsTexture)
{
    SKIP_WITHOUT_MODELS();
    TempDir show;
    const std::string bin = VEK_TEST_BIN_DIR;
    const fs::path box = kModels / "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb";
    ASSERT_EQ(RunShell("cd '" + show.path().string() + "' && '" + bin + "/vekimport' '" + box.string() + "' box.vek"), 0);
    ASSERT_TRUE(fs::exists(show / "Data/box_0.jpg"));
    // The tool never writes over its input.
    fs::copy_file(box, show / "copy.glb");
    const int same = RunShell("cd '" + show.path().string() + "' && '" + bin + "/vekimport' copy.glb ./copy.glb");
    EXPECT_EQ(WEXITSTATUS(same), 2);
    EXPECT_EQ(fs::file_size(show / "copy.glb"), fs::file_size(box));
    ASSERT_EQ(RunShell("'" + bin + "/vekview' '" + (show / "box.vek").string() + "' --size 200x150 --out '" +
                  (show / "textured.png").string() + "'"),
              0);
    // The box has no camera: vekview shows it through the preview camera and says so once.
    const std::string said = Printed("'" + bin + "/vekview' '" + (show / "box.vek").string() + "' --size 64x48 --out '" +
                                     (show / "small.png").string() + "'");
    const std::string preview = "box.vek has no camera: it is shown through a preview camera\n";
    const std::size_t at = said.find(preview);
    EXPECT_NE(at, std::string::npos) << said;
    EXPECT_EQ(said.find(preview, at + 1), std::string::npos) << said;
    fs::rename(show / "Data/box_0.jpg", show / "away.jpg");
    ASSERT_EQ(RunShell("'" + bin + "/vekview' '" + (show / "box.vek").string() + "' --size 200x150 --out '" +
                  (show / "bare.png").string() + "'"),
              0);
    Picture textured, bare;
    ASSERT_TRUE(ReadPicture(show / "textured.png", textured));
    ASSERT_TRUE(ReadPicture(show / "bare.png", bare));
    auto sky = [](const unsigned char* p) { return p[2] > p[0] + 40 && p[2] > p[1] + 10; };
    auto hill = [](const unsigned char* p) { return p[1] > p[0] + 30 && p[1] > p[2] + 30; };
    const int pixels = textured.width * textured.height;
    EXPECT_GT(textured.count(sky), pixels / 50) << "the logo's sky";
    EXPECT_GT(textured.count(hill), pixels / 50) << "the logo's hills";
    EXPECT_EQ(bare.count(sky) + bare.count(hill), 0) << "without its texture the box is plain white";
}
}  // namespace

namespace {
// A Collada file of one triangle per transparency value, each with a material of its own.
std::string TrianglesDae(const std::vector<std::string>& transparencies)
{
    std::string effects, materials, geometries, nodes;
    for (std::size_t i = 0; i < transparencies.size(); ++i) {
        const std::string n = std::to_string(i);
        effects += "<effect id=\"e" + n + "\"><profile_COMMON><technique sid=\"common\"><phong>"
                   "<diffuse><color>0.8 0.2 0.2 1</color></diffuse><transparency><float>" + transparencies[i] +
                   "</float></transparency></phong></technique></profile_COMMON></effect>";
        materials += "<material id=\"m" + n + "\" name=\"Mat" + n + "\"><instance_effect url=\"#e" + n + "\"/></material>";
        geometries += "<geometry id=\"g" + n + "\"><mesh><source id=\"p" + n + "\"><float_array id=\"a" + n +
                      "\" count=\"9\">0 0 0 1 0 0 0 1 0</float_array><technique_common><accessor source=\"#a" + n +
                      "\" count=\"3\" stride=\"3\"><param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/>"
                      "<param name=\"Z\" type=\"float\"/></accessor></technique_common></source><vertices id=\"v" + n +
                      "\"><input semantic=\"POSITION\" source=\"#p" + n + "\"/></vertices><triangles material=\"s" + n +
                      "\" count=\"1\"><input semantic=\"VERTEX\" source=\"#v" + n +
                      "\" offset=\"0\"/><p>0 1 2</p></triangles></mesh></geometry>";
        nodes += "<node id=\"n" + n + "\"><instance_geometry url=\"#g" + n + "\"><bind_material><technique_common>"
                 "<instance_material symbol=\"s" + n + "\" target=\"#m" + n + "\"/></technique_common></bind_material>"
                 "</instance_geometry></node>";
    }
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" "
           "version=\"1.4.1\"><asset><up_axis>Z_UP</up_axis></asset><library_effects>" + effects +
           "</library_effects><library_materials>" + materials + "</library_materials><library_geometries>" +
           geometries + "</library_geometries><library_visual_scenes><visual_scene id=\"s\">" + nodes +
           "</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#s\"/></scene></COLLADA>";
}
}  // namespace

// One exporter writes Collada's transparency with a decimal comma, which reads as opacity
// 0 on every material: a scene whose materials are all fully transparent is drawn opaque
// with a notice naming the file. A scene with some visible material keeps its opacities.
TEST(AssimpModels, CommaDecimalTransparencyIsDrawnOpaque)
{
    TempDir dir;
    const struct {
        const char* what;
        std::vector<std::string> transparencies;
        std::vector<float> opacities;   // stored per material (the least stored opacity is 1/256)
        bool notice;
    } cases[] = {
        {"comma decimals", {"0,000000", "0,000000"}, {1.0f, 1.0f}, true},
        {"one material, comma decimal", {"0,5"}, {1.0f}, true},
        {"one visible material", {"1.000000", "0.000000"}, {1.0f, 0.0f}, false},
        {"half transparent", {"0.5", "0.5"}, {0.5f, 0.5f}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir / "triangles.dae";
        dir.write("triangles.dae", TrianglesDae(c.transparencies));
        aseimport::ImportLog silent;
        const aseimport::AssimpResult result = aseimport::ImportWithAssimp(OptionsFor(file), silent);
        ASSERT_TRUE(result.ok) << result.message;
        const auto& materials = result.scene.records.materials;
        ASSERT_EQ(materials.size(), c.opacities.size());
        for (std::size_t i = 0; i < materials.size(); ++i)
            EXPECT_NEAR(materials[i].transparency, c.opacities[i], 0.02f) << "material " << i;
        const std::string notice = "Every material of " + file.string() + " is fully transparent";
        EXPECT_EQ(result.notice.find(notice) != std::string::npos, c.notice) << result.notice;
    }
}
