// vekscene: shows what a binary scene file holds ("info"), checks that it is well formed
// ("check"), and shows what the engine script of a project sets on a scene ("script").
// info and check read the file as records, in file order, never past its end.
#include "VEK_SceneFile.h"
#include "VEK_SceneScript.h"
#include "VEK_Version.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace scenefile;

namespace {

// Printed to standard output for --help, and to standard error for any other call it does not
// take.
constexpr char kUsage[] =
    "usage: vekscene info FILE             show the header and every record\n"
    "       vekscene check FILE            exit status 0 only for a well-formed scene file\n"
    "       vekscene script SCRIPT SCENE   what the engine3D section of the project script SCRIPT\n"
    "                                      sets on each record of scene SCENE, and what it logs\n";
constexpr char kCannotRead[] = "vekscene: %s\n";
// Path, byte offset and reason of the first problem, for info and check alike.
constexpr char kProblem[] = "%s: byte %zu: %s\n";
constexpr char kWellFormed[] = "%s: well-formed scene file (%zu bytes)\n";
constexpr char kEngineLoadsIt[] = "%s: the engine loads it all the same\n";

// check answers 1 for a file that opens but is not well formed, and info for one the lenient read
// cannot finish. Both also answer 1 when the file cannot be read.
enum ExitStatus { kOk = 0, kDamaged = 1, kUsageError = 2 };

const char* Flag(bool on) { return on ? "yes" : "no"; }

// The features line appears only when some feature bit is set; each set bit adds its phrase.
void PrintHeader(const Header& h, std::size_t size)
{
    std::printf("file: %zu bytes\n", size);
    std::printf("header: %u objects, %u materials, %u cameras, %u lights\n", h.objectCount, h.materialCount,
                h.cameraCount, h.lightCount);
    std::printf("frames: last frame %u (%u frames), %u frames per second, %u ticks per frame\n", h.lastFrame,
                MorphFrameCount(h.lastFrame), h.frameSpeed, h.ticksPerFrame);
    if (h.features == 0) return;
    std::printf("features:%s%s%s%s%s\n", h.has(feature::kOrientationKeys) ? " orientation keys (quaternions)" : "",
                h.has(feature::kTrueView) ? " true view (horizontal FOV, aspect of the view)" : "",
                h.has(feature::kTrueMaterials) ? " true materials" : "",
                h.has(feature::kVertexColours) ? " vertex colours" : "",
                h.has(feature::kMirroredTiling) ? " mirrored tiling" : "");
}

void PrintObject(std::size_t i, const ObjectRecord& o)
{
    // One line for counts, then one for the animation tracks with their key counts; vertex colours
    // print only when present.
    std::printf("object %zu \"%s\": parent \"%s\", %zu vertices, %zu faces, %zu texture vertices, material %u\n", i,
                o.name.c_str(), o.parent.c_str(), o.vertices.size(), o.faces.size(), o.textureVertices.size(),
                o.material);
    std::printf("  tracks: position %s (%zu keys), rotation %s (%zu keys), scale %s (%zu keys), morph frames %zu\n",
                Flag(o.hasPositionKeys), o.positionKeys.size(), Flag(o.hasRotationKeys), o.rotationKeys.size(),
                Flag(o.hasScaleKeys), o.scaleKeys.size(), o.morphFrames.size());
    if (!o.vertexColours.empty()) std::printf("  vertex colours: %zu\n", o.vertexColours.size());
}

void PrintMaterial(std::size_t i, const MaterialRecord& m)
{
    if (!m.multi) {
        std::printf("material %zu \"%s\": index %u, bitmap \"%s\"\n", i, m.name.c_str(), m.index, m.bitmap.c_str());
        return;
    }
    std::printf("material %zu \"%s\": index %u, multi, %zu sub-materials\n", i, m.name.c_str(), m.index,
                m.subMaterials.size());
    for (std::size_t j = 0; j < m.subMaterials.size(); ++j)
        std::printf("  sub-material %zu \"%s\": bitmap \"%s\"\n", j, m.subMaterials[j].name.c_str(),
                    m.subMaterials[j].bitmap.c_str());
}

void PrintCamera(std::size_t i, const CameraRecord& c)
{
    std::printf("camera %zu \"%s\": FOV keys %zu, node keys %s (%zu position, %zu rotation), target keys %s (%zu)\n",
                i, c.name.c_str(), c.fovKeys.size(), Flag(c.hasNodeKeys), c.positionKeys.size(),
                c.rotationKeys.size(), Flag(c.hasTargetKeys), c.targetKeys.size());
}

void PrintLight(std::size_t i, const LightRecord& l)
{
    const bool target = l.kind == LightKind::target;
    std::printf("light %zu \"%s\": %s, position keys %s (%zu)", i, l.name.c_str(), target ? "target" : "omni",
                Flag(l.hasPositionKeys), l.positionKeys.size());
    if (target) std::printf(", target keys %s (%zu)", Flag(l.hasTargetKeys), l.targetKeys.size());
    std::printf("\n");
}

// Reads every record in file order, printing each one as it is read when print is set.
bool ReadAll(const FileBytes& file, bool strict, bool print, ReadError& error)
{
    // Reads the header, then each object, material, camera and light in that order, with the
    // counts taken from the header. Once a read fails, ok stays false and every later loop stops,
    // so with print set the listing runs up to the damaged record. The record objects are reused
    // between iterations. finish() is the last test, and error is filled only on failure.
    RecordReader reader(file.data(), file.size(), strict);
    Header header;
    bool ok = reader.readHeader(header);
    if (ok && print) PrintHeader(header, file.size());
    ObjectRecord object;
    for (std::size_t i = 0; ok && i < header.objectCount; ++i)
        if ((ok = reader.readObject(i, object)) && print) PrintObject(i, object);
    MaterialRecord material;
    for (std::size_t i = 0; ok && i < header.materialCount; ++i)
        if ((ok = reader.readMaterial(i, material)) && print) PrintMaterial(i, material);
    CameraRecord camera;
    for (std::size_t i = 0; ok && i < header.cameraCount; ++i)
        if ((ok = reader.readCamera(i, camera)) && print) PrintCamera(i, camera);
    LightRecord light;
    for (std::size_t i = 0; ok && i < header.lightCount; ++i)
        if ((ok = reader.readLight(i, light)) && print) PrintLight(i, light);
    ok = ok && reader.finish();
    if (!ok) error = reader.error();
    return ok;
}

int Info(const char* path, const FileBytes& file)
{
    // Read as the engine reads, so the listing goes as far as the engine would get.
    ReadError error;
    // A lenient read with printing, so the listing goes as far as the engine gets; a failure adds
    // the problem line.
    if (ReadAll(file, false, true, error)) return kOk;
    std::printf(kProblem, path, error.offset, error.what.c_str());
    return kDamaged;
}

int Check(const char* path, const FileBytes& file)
{
    ReadError error;
    // The strict read decides the verdict.
    if (ReadAll(file, true, false, error)) {
        std::printf(kWellFormed, path, file.size());
        return kOk;
    }
    std::printf(kProblem, path, error.offset, error.what.c_str());
    ReadError ignored;
    // A second, lenient pass only adds whether the engine would still load the file; the status
    // stays kDamaged.
    if (ReadAll(file, false, false, ignored)) std::printf(kEngineLoadsIt, path);
    return kDamaged;
}

bool Is(const char* argument, const char* word) { return std::strcmp(argument, word) == 0; }

}  // namespace

int main(int argc, char** argv)
{
    if (vekversion::Asked(argc, argv, "vekscene")) return kOk;
    if (argc == 2 && (Is(argv[1], "--help") || Is(argv[1], "-h"))) {
        vekversion::PrintLine(stdout, "vekscene");
        std::fputs(kUsage, stdout);
        return kOk;
    }
    // script takes four arguments and is tried before the info/check test, which needs exactly
    // three.
    if (argc == 4 && Is(argv[1], "script")) return ShowSceneScript(argv[2], argv[3]);
    if (argc != 3 || (!Is(argv[1], "info") && !Is(argv[1], "check"))) {
        std::fputs(kUsage, stderr);
        return kUsageError;
    }
    FileBytes file;
    std::string reason;
    // A file that cannot be opened exits with 1, like a damaged one.
    if (!file.open(argv[2], &reason)) {
        std::fprintf(stderr, kCannotRead, reason.c_str());
        return kDamaged;
    }
    return Is(argv[1], "info") ? Info(argv[2], file) : Check(argv[2], file);
}
