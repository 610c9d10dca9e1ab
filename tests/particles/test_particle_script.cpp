// The script's particle element: which keys are read, which groups apply, and the
// emitter it starts (a file without images, so no GL context is needed).
#include "ParticleFixtures.h"
#include "VEK_Particle_Emit.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <climits>
#include <filesystem>
#include <string>

namespace {

// Parses one element and hands it to a check while the document lives.
template <typename Check>
void WithElement(const std::string& xml, Check check)
{
    TiXmlDocument document;
    document.Parse(xml.c_str());
    // A parse error or a missing root ends only this helper, because ASSERT returns from the void
    // function it is in, so the check is skipped and the test is still marked failed.
    ASSERT_FALSE(document.Error()) << document.ErrorDesc();
    ASSERT_NE(document.RootElement(), nullptr);
    // The element lives inside the local document, so the check must not keep the reference after
    // it returns.
    check(*document.RootElement());
}

TEST(ParticleScript, ReadsEveryKeyOfAFullElement)
{
    WithElement(R"(<particle maxparts="300" longeva="2.5" gx="1.5" gy="2" gz="3" maxsize="9.5" minsize="4"
                 spawn="0.4" userays="1" minx="-1" miny="-2" minz="-3" maxx="1" maxy="2" maxz="3"
                 sx="4" sy="5" sz="6" r="0.1" g="0.2" b="0.3" tracex="10" tracey="20" mode="2" filename="a.k2d">
                 <texture import="1"><texturefile file="one.jpg"/><texturefile file="two.jpg"/></texture></particle>)",
                [](const TiXmlElement& e) {
                    // The element sets the first key of every group, so every group flag is
                    // expected on; the checks below sample one or two keys of each group rather
                    // than all of them.
                    const ParticleSettings s = ReadParticleSettings(e);
                    EXPECT_EQ(s.maxParts, 300);
                    EXPECT_FLOAT_EQ(s.longeva, 2.5f);
                    EXPECT_TRUE(s.hasAcceleration && s.hasSizes && s.hasSpawn && s.hasRays && s.hasBox && s.hasSpeed &&
                                s.hasColour && s.hasTrace);
                    EXPECT_FLOAT_EQ(s.gx, 1.5f);
                    EXPECT_FLOAT_EQ(s.gz, 3);
                    EXPECT_FLOAT_EQ(s.maxSize, 9.5f);
                    EXPECT_FLOAT_EQ(s.minSize, 4);
                    EXPECT_FLOAT_EQ(s.spawn, 0.4f);
                    EXPECT_TRUE(s.rays);
                    EXPECT_EQ(s.minZ, -3);
                    EXPECT_EQ(s.maxY, 2);
                    EXPECT_FLOAT_EQ(s.sy, 5);
                    EXPECT_FLOAT_EQ(s.b, 0.3f);
                    EXPECT_FLOAT_EQ(s.traceY, 20);
                    EXPECT_EQ(s.mode, 2);
                    EXPECT_EQ(s.fileName, "a.k2d");
                    EXPECT_TRUE(s.import);
                    EXPECT_EQ(s.textureFiles, (std::vector<std::string>{"one.jpg", "two.jpg"}));
                });
}

TEST(ParticleScript, GroupsApplyOnlyWithTheirFirstKey)
{
    // Every key here belongs to a group but is not that group's first key (gy, minsize, maxy, sy,
    // g, tracey), and spawn and userays are absent, so no flag is set.
    WithElement(R"(<particle gy="2" minsize="3" maxy="4" sy="5" g="6" tracey="7" mode="1"/>)",
                [](const TiXmlElement& e) {
                    const ParticleSettings s = ReadParticleSettings(e);
                    EXPECT_FALSE(s.hasAcceleration || s.hasSizes || s.hasBox || s.hasSpeed || s.hasColour || s.hasTrace);
                    EXPECT_FALSE(s.hasSpawn || s.hasRays);
                    // An absent longeva reads as 0.01, not 0.
                    EXPECT_FLOAT_EQ(s.longeva, 0.01f);
                    EXPECT_EQ(s.fileName, "");
                    EXPECT_FALSE(s.import);
                });
    // The box and the acceleration each turn on from their first key alone, minx and gx.
    WithElement(R"(<particle minx="3" gx="1"/>)", [](const TiXmlElement& e) {
        const ParticleSettings s = ReadParticleSettings(e);
        EXPECT_TRUE(s.hasBox);
        EXPECT_EQ(s.minX, 3);
        // Its other keys then read as 0.
        EXPECT_EQ(s.maxZ, 0);  // a missing key of a present group reads as 0
        EXPECT_TRUE(s.hasAcceleration);
        EXPECT_FLOAT_EQ(s.gy, 0);
    });
}

TEST(ParticleScript, TextureListKeepsAtMostSixteenFilesAndImportMeansOne)
{
    std::string files;
    // Twenty entries, f0.jpg to f19.jpg, so the cut at sixteen can be seen at both ends.
    for (int i = 0; i < 20; ++i) files += "<texturefile file=\"f" + std::to_string(i) + ".jpg\"/>";
    // import="2" is not 1, so import stays false.
    WithElement("<particle><texture import=\"2\">" + files + "</texture></particle>", [](const TiXmlElement& e) {
        const ParticleSettings s = ReadParticleSettings(e);
        EXPECT_FALSE(s.import);
        ASSERT_EQ(s.textureFiles.size(), 16u);
        EXPECT_EQ(s.textureFiles.front(), "f0.jpg");
        // The last kept file is f15.jpg: the first sixteen are kept in order and the rest are
        // dropped.
        EXPECT_EQ(s.textureFiles.back(), "f15.jpg");
    });
}

TEST(ParticleScript, ConfiguredEmitterStartsWithTheElementsSetUps)
{
    TempDir dir;
    // The particle file holds no images; its path inside dir is spliced into filename.
    const std::string file = particles::WriteParticleFile(dir, "empty.k2d", {});
    // Box of no range at 3, zero acceleration and sizes: every rebirth is fixed.
    WithElement(R"(<particle maxparts="2" minx="3" miny="3" minz="3" maxx="3" maxy="3" maxz="3" gx="-1" gy="-1"
                 gz="-1" maxsize="0" minsize="0" tracex="10" tracey="12" mode="1" userays="1" filename=")" +
                    file + R"("/>)",
                [](const TiXmlElement& e) {
                    ParticleEmitter emitter;
                    // The emitter is placed at (100, 0, 0), so a box point of 3 on x gives x = 100
                    // + 3 = 103.
                    ASSERT_TRUE(ConfigureEmitter(emitter, ReadParticleSettings(e), Vector3(100, 0, 0)));
                    EXPECT_TRUE(emitter.Rays());
                    EXPECT_EQ(emitter.ParticleCount(), 2);
                    // After six updates particle 0 is expected to have been reborn, so its fields
                    // come from the element.
                    for (int i = 0; i < 6; ++i) emitter.Update();
                    const Particle& p = emitter.Particles()[0];
                    EXPECT_TRUE(p.reborn);
                    EXPECT_EQ(p.x, 103.0f);
                    EXPECT_EQ(p.y, 3.0f);
                    // The speeds come from tracex = 10 and tracey = 12.
                    EXPECT_EQ(p.vx, 10.0f);
                    EXPECT_EQ(p.vy, 12.0f);
                    EXPECT_EQ(p.ax, 0.0f);
                    EXPECT_EQ(p.size, 0.0f);
                });
}

// A show three folders deep that would pack its particle images over a file outside
// it: nothing is written, one message names the filename, and the emitter is not started.
TEST(ParticleScript, ImagesAreNeverPackedOutsideTheShowsFolder)
{
    TempDir dir;
    std::filesystem::create_directories(dir / "a/b/show/escena");
    std::filesystem::create_symlink(dir / "victim.txt", dir / "a/b/show/escena/link.k2d");
    gltest::WriteSolidJpeg(dir / "a/b/show/spark.jpg", 16, {255, 255, 255});
    ScopedChdir inShow(dir / "a/b/show");
    const std::string absolute = (dir / "victim.txt").string();
    // Three names are tried: a relative path climbing out of the show folder, a link inside it
    // pointing out, and an absolute path.
    for (const std::string& fileName : {std::string("../../../victim.txt"), std::string("escena/link.k2d"), absolute}) {
        // victim.txt is rewritten and a new message collector is made on each pass, so every name
        // is judged on its own.
        dir.write("victim.txt", "keep me");
        gltest::Messages messages;
        WithElement(R"(<particle maxparts="2" filename=")" + fileName +
                        R"("><texture import="1"><texturefile file="spark.jpg"/></texture></particle>)",
                    [](const TiXmlElement& e) {
                        ParticleEmitter emitter;
                        EXPECT_FALSE(ConfigureEmitter(emitter, ReadParticleSettings(e), Vector3()));
                        // A refused filename leaves nothing loaded.
                        EXPECT_FALSE(emitter.Loaded());
                    });
        EXPECT_EQ(dir.read("victim.txt"), "keep me") << fileName;
        // Exactly one message is expected, and it quotes the filename as written in the element.
        ASSERT_EQ(messages.all().size(), 1u) << fileName;
        EXPECT_NE(messages.all()[0].text.find("filename=\"" + fileName + "\""), std::string::npos)
            << messages.all()[0].text;
    }
}

// Whole numbers beyond the int range are held at its ends, not wrapped: a pool of
// "-2147483649" particles is no pool, never the largest one.
TEST(ParticleScript, WholeNumbersOutsideTheIntRangeStopAtItsEnds)
{
    // Each case pairs the text of maxparts with the value expected from it.
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"300", 300}, {"12abc", 12}, {"-2147483649", INT_MIN}, {"2147483648", INT_MAX},
        {"99999999999999999999999", INT_MAX}, {"-99999999999999999999999", INT_MIN}, {"x", 0},
    };
    for (const auto& c : cases)
        WithElement(std::string(R"(<particle maxparts=")") + c.text + R"(" userays="1" mode="1" tracex="0"/>)",
                    [&](const TiXmlElement& e) { EXPECT_EQ(ReadParticleSettings(e).maxParts, c.value) << c.text; });
}

TEST(ParticleScript, WithoutAFileNameTheEmitterIsNotStarted)
{
    // A missing filename fails with no message at all, unlike a filename outside the show's
    // folder, which gives exactly one.
    gltest::Messages messages;
    WithElement(R"(<particle maxparts="10" tracex="1" tracey="1" mode="1"/>)", [](const TiXmlElement& e) {
        ParticleEmitter emitter;
        EXPECT_FALSE(ConfigureEmitter(emitter, ReadParticleSettings(e), Vector3()));
        EXPECT_FALSE(emitter.Loaded());
        EXPECT_FALSE(emitter.Running());
        // The failed set-up leaves no particle array.
        EXPECT_EQ(emitter.Particles(), nullptr);
    });
    EXPECT_TRUE(messages.all().empty());
}

}  // namespace
