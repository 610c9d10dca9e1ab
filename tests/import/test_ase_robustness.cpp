// Damaged and hostile ASE input: a clear message and no output, or a scene file that
// reads back completely; never a crash, a hang or a read outside the text.
#include "AseTestSupport.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace asetest;

namespace {

// Each failure must carry exactly this caption; ExpectFailure compares it in full, not as a
// substring.
const char kDllCaption[] = "[K3D Import DLL Message]";

// The failure has to be whole: not ok, no output bytes at all, the import caption, and a message
// holding messagePart. Because the match is a substring, cases pass only the distinctive part of
// the message.
void ExpectFailure(const std::string& text, const std::string& messagePart, const std::string& what)
{
    const auto result = Convert(text);
    EXPECT_FALSE(result.ok) << what;
    EXPECT_TRUE(result.bytes.empty()) << what;
    EXPECT_EQ(result.caption, kDllCaption) << what;
    EXPECT_NE(result.message.find(messagePart), std::string::npos) << what << ": " << result.message;
}

// A triangle scene with one plain and one multi-material, in 3ds Max layout.
const std::string kTriangle = "*3DSMAX_ASCIIEXPORT\t200\n"
                              "*SCENE {\n\t*SCENE_LASTFRAME 2\n\t*SCENE_FRAMESPEED 30\n\t*SCENE_TICKSPERFRAME 160\n}\n"
                              "*MATERIAL_LIST {\n\t*MATERIAL_COUNT 2\n"
                              "\t*MATERIAL 0 {\n\t\t*MATERIAL_NAME \"A\"\n\t}\n"
                              "\t*MATERIAL 1 {\n\t\t*MATERIAL_NAME \"B\"\n\t\t*MATERIAL_CLASS \"Multi/Sub-Object\"\n"
                              "\t\t*NUMSUBMTLS 2\n"
                              "\t\t*SUBMATERIAL 0 {\n\t\t\t*MATERIAL_NAME \"B0\"\n\t\t}\n"
                              "\t\t*SUBMATERIAL 1 {\n\t\t\t*MATERIAL_NAME \"B1\"\n\t\t}\n"
                              "\t}\n}\n"
                              "*GEOMOBJECT {\n\t*NODE_NAME \"T\"\n"
                              "\t*MESH {\n\t\t*MESH_NUMVERTEX 3\n\t\t*MESH_NUMFACES 1\n"
                              "\t\t*MESH_VERTEX_LIST {\n"
                              "\t\t\t*MESH_VERTEX    0\t0.0\t0.0\t0.0\n"
                              "\t\t\t*MESH_VERTEX    1\t1.0\t0.0\t0.0\n"
                              "\t\t\t*MESH_VERTEX    2\t0.0\t1.0\t0.0\n\t\t}\n"
                              "\t\t*MESH_FACE_LIST {\n"
                              "\t\t\t*MESH_FACE    0:    A:    0 B:    1 C:    2 AB:    1 BC:    1 CA:    0\t *MESH_MTLID 1\n"
                              "\t\t}\n"
                              "\t\t*MESH_NUMTVERTEX 1\n\t\t*MESH_TVERTLIST {\n\t\t\t*MESH_TVERT 0\t0.5\t0.5\t0.0\n\t\t}\n"
                              "\t\t*MESH_NUMTVFACES 1\n\t\t*MESH_TFACELIST {\n\t\t\t*MESH_TFACE 0\t0\t0\t0\n\t\t}\n"
                              "\t}\n"
                              "\t*MESH_ANIMATION {\n\t\t*MESH {\n\t\t\t*TIMEVALUE 0\n\t\t\t*MESH_NUMVERTEX 3\n"
                              "\t\t\t*MESH_NUMFACES 1\n\t\t\t*MESH_VERTEX_LIST {\n"
                              "\t\t\t\t*MESH_VERTEX    0\t0.0\t0.0\t1.0\n"
                              "\t\t\t\t*MESH_VERTEX    1\t1.0\t0.0\t1.0\n"
                              "\t\t\t\t*MESH_VERTEX    2\t0.0\t1.0\t1.0\n\t\t\t}\n\t\t}\n\t}\n"
                              "\t*MATERIAL_REF 1\n}\n";

}  // namespace

// This checks that the fixture itself converts before the other tests damage it. SCENE_LASTFRAME 2
// yields three morph frames (0, 1, 2), although the animation block lists only the mesh at time 0.
// The plain material and the multi-material count as two materials.
TEST(AseRobustness, TriangleFixtureConverts)
{
    const auto scene = ConvertAndRead(kTriangle);
    ASSERT_EQ(scene.objects.size(), 1u);
    EXPECT_EQ(scene.objects[0].morphFrames.size(), 3u);
    EXPECT_EQ(scene.materials.size(), 2u);
}

// Some exporters leave the last "*GEOMOBJECT {" open at the end of the file: the object
// ends with the file, as other importers read it, and debug.log says so.
TEST(AseRobustness, ObjectLeftOpenAtTheEndConverts)
{
    // kTriangle ends with "\t*MATERIAL_REF 1\n}\n", so cutting two characters removes only the
    // brace that closes the GEOMOBJECT.
    const std::string open = kTriangle.substr(0, kTriangle.size() - 2);   // without "}\n"
    TempDir folder;
    std::string log;
    const auto scene = ReadBack(ConvertLogged(open, folder, log));
    ASSERT_EQ(scene.objects.size(), 1u);
    // MATERIAL_REF is the last line before the missing brace, so reading 1 here shows the open
    // object still takes its final line.
    EXPECT_EQ(scene.objects[0].material, 1);
    const auto objectLine = 1 + std::count(open.begin(), open.begin() + std::ptrdiff_t(open.find("*GEOMOBJECT")), '\n');
    EXPECT_NE(log.find("\nThe object block opened at line " + std::to_string(objectLine) +
                       " is never closed: it ends with the file"),
              std::string::npos)
        << log;
}

// A section whose '}' is missing (real game files forget one after a material) ends
// where the next top-level keyword begins, a material or sub-material where the next one
// begins: the file converts exactly as the intact one, and debug.log names the block and
// the keyword's line.
TEST(AseRobustness, SectionLeftOpenEndsAtTheNextTopLevelKeyword)
{
    // This copies the object block and renames its node to U. twoObjects then holds two objects,
    // and the last case can drop the closing brace of the first.
    const std::size_t objectAt = kTriangle.find("*GEOMOBJECT");
    const std::string secondObject = Replace(kTriangle.substr(objectAt), "\"T\"", "\"U\"");
    const std::string twoObjects = kTriangle + secondObject;
    // Each damaged text must convert byte for byte like its intact text. In "last material", the
    // one remaining "}" closes material 1, which is why the block left open is the material list.
    const struct {
        const char* what;
        std::string intact;
        std::string damaged;
        std::string opened;    // text that starts the block left open
        std::string ending;    // text that starts the block it ends at (its last occurrence)
        std::string keyword;   // that block's keyword, as logged
    } cases[] = {
        {"last material", kTriangle, Replace(kTriangle, "\t\t}\n\t}\n}\n*GEOMOBJECT", "\t\t}\n}\n*GEOMOBJECT"),
         "*MATERIAL_LIST", "*GEOMOBJECT", "*GEOMOBJECT"},
        {"material before another", kTriangle,
         Replace(kTriangle, "\t\t*MATERIAL_NAME \"A\"\n\t}\n", "\t\t*MATERIAL_NAME \"A\"\n"), "*MATERIAL 0",
         "*MATERIAL 1", "*MATERIAL"},
        {"sub-material before another", kTriangle, Replace(kTriangle, "\"B0\"\n\t\t}\n", "\"B0\"\n"),
         "*SUBMATERIAL 0", "*SUBMATERIAL 1", "*SUBMATERIAL"},
        {"material list", kTriangle, Replace(kTriangle, "\t}\n}\n*GEOMOBJECT", "\t}\n*GEOMOBJECT"), "*MATERIAL_LIST",
         "*GEOMOBJECT", "*GEOMOBJECT"},
        {"object followed by another", twoObjects, kTriangle.substr(0, kTriangle.size() - 2) + secondObject,
         "*GEOMOBJECT", "*GEOMOBJECT", "*GEOMOBJECT"},
    };
    // This gives the 1-based line of an offset. A failed find is flagged as a test failure, and
    // npos is clamped to the text size so the count never runs past the end.
    const auto lineAt = [](const std::string& text, std::size_t at) {
        EXPECT_NE(at, std::string::npos);
        return std::to_string(1 + std::count(text.begin(), text.begin() + std::ptrdiff_t(std::min(at, text.size())), '\n'));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The intact text is converted first so that the damaged text's output can be compared
        // with its exact bytes.
        const auto intact = Convert(c.intact);
        ASSERT_TRUE(intact.ok) << intact.message;
        TempDir folder;
        std::string log;
        EXPECT_EQ(ConvertLogged(c.damaged, folder, log), intact.bytes);
        // The ending block is found with rfind. In "object followed by another", the first
        // "*GEOMOBJECT" is the block left open and the second is where it ends. Opened blocks use
        // find, since each occurs first.
        const std::string line = "\nThe block opened at line " + lineAt(c.damaged, c.damaged.find(c.opened)) +
                                 " is never closed: it ends before line " + lineAt(c.damaged, c.damaged.rfind(c.ending)) +
                                 ", where " + c.keyword + " begins";
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    }
    // Sections opened on one line, or on the first one, end inside the text.
    for (const char* text : {"*3DSMAX_ASCIIEXPORT *GEOMOBJECT { *GEOMOBJECT { *MESH {\n",
                             "*GEOMOBJECT { *MATERIAL_LIST {\n*GEOMOBJECT {\n}\n", "*SCENE {\n*SCENE {\n*GROUP {\n"}) {
        // The header line is prepended so each fragment passes the ASE check. These texts need
        // only convert or fail with a message; their output is not compared.
        const auto result = Convert(std::string("*3DSMAX_ASCIIEXPORT\n") + text);
        EXPECT_TRUE(result.ok || !result.message.empty()) << text;
    }
}

// Each case damages one thing in the working fixture. Its expected message names the object and,
// where one applies, the allowed range. Example: vertex 3 against vertices 0..2, because
// MESH_NUMVERTEX is 3.
TEST(AseRobustness, BrokenInputFailsWithAClearMessage)
{
    const struct {
        const char* what;
        std::string text;
        std::string message;
    } cases[] = {
        {"empty file", "", "is empty"},
        {"not an ASE file", "hello world\n", "is not an ASE scene"},
        {"binary bytes", std::string("\x7F" "ELF\0\0\x01\x02", 8), "is not an ASE scene"},
        {"ends inside a block", kTriangle.substr(0, kTriangle.find("\t\t*MESH_FACE_LIST")), "is never closed"},
        {"face corner past the vertices", Replace(kTriangle, "C:    2", "C:    3"),
         "object T: face 0 uses vertex 3, outside 0..2"},
        {"negative face corner", Replace(kTriangle, "A:    0", "A:   -1"), "uses vertex -1"},
        {"texture corner past the texture vertices", Replace(kTriangle, "*MESH_TFACE 0\t0\t0\t0", "*MESH_TFACE 0\t0\t0\t1"),
         "object T: face 0 uses texture vertex 1, outside 0..0"},
        {"fewer vertices than declared", Replace(kTriangle, "*MESH_NUMVERTEX 3\n\t\t*MESH_NUMFACES", "*MESH_NUMVERTEX 4\n\t\t*MESH_NUMFACES"),
         "object T lists 3 of its 4 vertices"},
        {"fewer faces than declared", Replace(kTriangle, "*MESH_NUMFACES 1", "*MESH_NUMFACES 2"),
         "object T lists 1 of its 2 faces"},
        {"fewer texture vertices than declared", Replace(kTriangle, "*MESH_NUMTVERTEX 1", "*MESH_NUMTVERTEX 5"),
         "object T lists 1 of its 5 texture vertices"},
        {"more vertices than a scene file holds", Replace(kTriangle, "*MESH_NUMVERTEX 3", "*MESH_NUMVERTEX 70000"),
         "the vertex count of object T is 70000, outside 0..65535"},
        {"negative face count", Replace(kTriangle, "*MESH_NUMFACES 1", "*MESH_NUMFACES -1"), "outside 0..65535"},
        {"negative texture vertex count", Replace(kTriangle, "*MESH_NUMTVERTEX 1", "*MESH_NUMTVERTEX -2"),
         "the texture vertex count of object T is -2"},
        {"sub-material id past 16 bits", Replace(kTriangle, "*MESH_MTLID 1", "*MESH_MTLID 65536"), "outside 0..65535"},
        {"negative material reference", Replace(kTriangle, "*MATERIAL_REF 1", "*MATERIAL_REF -1"),
         "the material reference of object T is -1"},
        {"missing material", Replace(kTriangle, "*MATERIAL_COUNT 2", "*MATERIAL_COUNT 3"),
         "the material list declares 3 materials but holds 2"},
        {"missing sub-material", Replace(kTriangle, "*NUMSUBMTLS 2", "*NUMSUBMTLS 3"),
         "material B declares 3 sub-materials but holds 2"},
        {"last frame past 16 bits", Replace(kTriangle, "*SCENE_LASTFRAME 2", "*SCENE_LASTFRAME 70000"),
         "SCENE_LASTFRAME"},
        {"mesh animation frame short of vertices", Replace(kTriangle, "\t\t\t\t*MESH_VERTEX    2\t0.0\t1.0\t1.0\n", ""),
         "the mesh animation frame at time 0 lists 2 of its 3 vertices"},
        {"object without a block", kTriangle + "*GEOMOBJECT\n", "the *GEOMOBJECT at line"},
        {"groups nested too deep", kTriangle + [] {
             // Forty GROUP blocks are nested and all forty are closed. The only fault is therefore
             // depth past 32, not a block left open.
             std::string nested;
             for (int depth = 0; depth < 40; ++depth) nested += "*GROUP \"g\" {\n";
             return nested + std::string(40, '}');
         }(), "groups are nested more than 32 deep at line"},
    };
    // Every case goes through ExpectFailure, so the rule that a failure writes no bytes holds for
    // all of them.
    for (const auto& each : cases) ExpectFailure(each.text, each.message, each.what);
}

// A small file must not turn into a huge one: one morph frame held over 65536 frames.
TEST(AseRobustness, OutputLargerThanTheLimitFails)
{
    // The limit is set to 1 MiB (1 << 20 bytes). The message states it as "1 MB", which is what
    // the check below looks for.
    aseimport::ConvertOptions options;
    options.maxOutputBytes = std::size_t(1) << 20;
    // SCENE_LASTFRAME 65535 asks for 65536 frames from a text of a few hundred bytes. The output
    // therefore grows with the frame count, not with the input size.
    const auto result = Convert(Replace(kTriangle, "*SCENE_LASTFRAME 2", "*SCENE_LASTFRAME 65535"), options);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.message.find("larger than 1 MB"), std::string::npos) << result.message;
}

// Every prefix of a file either fails with a message or converts to a file that reads
// back completely and holds no more than the whole file does.
TEST(AseRobustness, EveryPrefixFailsCleanlyOrReadsBack)
{
    // This file is loaded from the test data folder and cut at every prefix. The triangle fixture
    // takes one object, so the later bound of two objects covers both sources.
    const std::string everything = Fixture("everything.ase");
    const struct {
        const char* what;
        std::string text;
        // step is the cut stride in bytes. With 3 over two-byte UTF-16 units, cuts fall at offsets
        // 0, 3, 6, 9 and so on, alternately on a unit boundary and inside a unit.
        std::size_t step;
    } fixtures[] = {
        {"triangle", kTriangle, 1},
        {"everything", everything, 1},
        {"everything in UTF-16", Utf16(everything, false), 3},
    };
    for (const auto& fixture : fixtures) {
        std::size_t converted = 0;
        // The loop starts at size 0, so the empty text is tried too and must fail with a message.
        // Sizes run up to the full length, inclusive.
        for (std::size_t size = 0; size <= fixture.text.size(); size += fixture.step) {
            const auto result = Convert(fixture.text.substr(0, size));
            // A failed cut must still explain itself and leave no partial output.
            if (!result.ok) {
                ASSERT_FALSE(result.message.empty()) << fixture.what << " cut at " << size;
                ASSERT_TRUE(result.bytes.empty()) << fixture.what << " cut at " << size;
                continue;
            }
            ++converted;
            scenefile::SceneRecords scene;
            scenefile::ReadError error;
            // Reading the bytes back with the scene reader shows that a converted prefix is a
            // complete file, not a truncated one.
            ASSERT_TRUE(scenefile::ReadScene(result.bytes.data(), result.bytes.size(), scene, &error, false))
                << fixture.what << " cut at " << size << ": " << error.what;
            // Two objects is the most either source holds, so a cut can never gain objects.
            ASSERT_LE(scene.objects.size(), 2u) << fixture.what << " cut at " << size;
        }
        // At least one cut must convert. Otherwise a converter that rejected every prefix would
        // pass the loop above.
        EXPECT_GT(converted, 0u) << fixture.what << ": the whole file and cuts between blocks convert";
    }
}
