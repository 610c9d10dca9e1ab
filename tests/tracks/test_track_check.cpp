// demo --check on value tracks: a value naming a track the file lacks (with the nearest
// name), a value that takes no track, a track nothing uses, a tracks file that does not read;
// a key after the music's end; each with its file, line and column.
#include "check/VEK_ShowCheck.h"

#include "TempDir.h"
#include "../sound/SoundFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

namespace {

const char kTracks[] =
    "<sync rows=\"64\">\n"
    "<tracks>\n"
    "<track name=\"flash.alpha\"><key row=\"0\" value=\"1\"/></track>\n"
    "<track name=\"trails.strength\"><key row=\"0\" value=\"0.5\"/></track>\n"
    "</tracks>\n"
    "</sync>\n";

// Line 3 names the tracks file; lines 5 to 7 bind values (each case may replace one).
std::string Script(const std::string& engineDemo, const std::string& flash, const std::string& layer,
                   const std::string& event)
{
    return "<?xml version=\"1.0\" ?>\n"
           "<demoproject>\n" +
           engineDemo + "\n" + event + "\n</engineDEMO>\n<engine2D>\n" + flash + "\n" + layer +
           "\n</engine2D>\n</demoproject>\n";
}

// Names sync.xml as the tracks file and no music, so the check has no music end to test keys
// against.
const char kDemo[] = R"(<engineDEMO name="t" v="0" h="0" loadactions="1" tracks="sync.xml">)";
// The "@" prefix binds alpha to the track flash.alpha instead of giving a number.
const char kFlash[] = R"(<object class="flash" name="white" alpha="@flash.alpha"><color r="1" g="1" b="1"/></object>)";
// Binding trails.strength here gives both tracks in kTracks a user, so the bound show draws no
// "used by no value" warning.
const char kLayer[] = R"(<object class="layer" name="trails"><layer z="0" xres="64" yres="64" blur="0.5" strenght="@trails.strength"/></object>)";
// Gives only numbers. Cases that need a bad binding in the event replace this piece.
const char kEvent[] = R"(<FX type="2d" class="layer" name="trails" start="1" blur="0.5" strenght="0.5"/>)";

// Keeps only findings whose formatted text contains "track", or that are about sync.xml. Findings
// the show draws for other reasons are dropped, so an empty result means nothing was said about
// tracks.
std::vector<std::string> TrackFindings(const showcheck::Report& report)
{
    std::vector<std::string> lines;
    for (const showcheck::Finding& finding : report.findings) {
        const std::string line = showcheck::FormatFinding(finding);
        if (line.find("track") != std::string::npos || finding.file == "sync.xml") lines.push_back(line);
    }
    return lines;
}

// Ends each line with a newline, so an empty list gives "", which is what the first test compares
// against.
std::string Listed(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
}

TEST(TrackCheck, ABoundShowHasNoFindingsOnTracks)
{
    TempDir dir;
    ScopedChdir in(dir.path());
    dir.write("sync.xml", kTracks);
    dir.write("demotest.xml", Script(kDemo, kFlash, kLayer, kEvent));
    // Every "@" name is found in sync.xml and each track is used, so nothing about tracks is
    // reported.
    EXPECT_EQ(Listed(TrackFindings(showcheck::CheckShow("demotest.xml"))), "");
}

TEST(TrackCheck, EachFaultIsNamedWhereItIs)
{
    // Each case swaps one piece of the script or the tracks text. Each expected string only has to
    // appear somewhere in the findings, not match a whole line.
    const struct {
        const char* what;
        std::string demo, flash, layer, event, tracks;
        std::vector<std::string> expected;
    } cases[] = {
        {"a name the file lacks, near one it has",
         kDemo, R"(<object class="flash" name="white" alpha="@flash.alpah"/>)", kLayer, kEvent, kTracks,
         {"demotest.xml:7:1: error: alpha=\"@flash.alpah\": sync.xml has no track \"flash.alpah\" (the value is 0); "
          "did you mean \"flash.alpha\"?",
          "sync.xml:3:1: warning: the track \"flash.alpha\" is used by no value of demotest.xml"}},
        {"a name far from every track",
         kDemo, kFlash, kLayer, R"(<FX type="2d" class="layer" name="trails" start="1" blur="@zzz" strenght="0.5"/>)",
         kTracks,
         {"demotest.xml:4:1: error: blur=\"@zzz\": sync.xml has no track \"zzz\" (the value is 0)"}},
        {"a value that takes no track",
         kDemo, kFlash, kLayer, R"(<FX type="2d" class="flash" name="white" start="@flash.alpha"/>)", kTracks,
         {"demotest.xml:4:1: error: start=\"@flash.alpha\": start of <FX> takes a number, not a track"}},
        {"a track nothing uses",
         kDemo, R"(<object class="flash" name="white" alpha="1"/>)", kLayer, kEvent, kTracks,
         {"sync.xml:3:1: warning: the track \"flash.alpha\" is used by no value of demotest.xml"}},
        {"no tracks file named",
         R"(<engineDEMO name="t" v="0" h="0" loadactions="1">)", kFlash,
         R"(<object class="layer" name="trails"><layer z="0" xres="64" yres="64"/></object>)", kEvent, kTracks,
         {"demotest.xml:7:1: error: alpha=\"@flash.alpha\" names a value track, but <engineDEMO> names no tracks file"}},
        {"a tracks file that does not parse",
         kDemo, kFlash, kLayer, kEvent, "<sync>\n<tracks>\n<track name=\"a\">\n<key row=\"1\" value=\"2\"></tracks>\n",
         {"sync.xml:4:", "does not parse"}},
        {"a damaged key",
         kDemo, kFlash, kLayer, kEvent,
         std::string(kTracks).insert(std::string(kTracks).find("</track>"), "\n<key row=\"8\" value=\"x\"/>"),
         {"sync.xml:4:1: error: the key at row 8 has no number as its value (\"x\")"}},
    };
    // Each case gets its own folder and working directory, so one case's files never reach the
    // next check.
    for (const auto& c : cases) {
        TempDir dir;
        ScopedChdir in(dir.path());
        dir.write("sync.xml", c.tracks);
        dir.write("demotest.xml", Script(c.demo, c.flash, c.layer, c.event));
        const std::string found = Listed(TrackFindings(showcheck::CheckShow("demotest.xml")));
        // The "does not parse" case gives its location and its wording as two strings, so only the
        // line is pinned and not the column.
        for (const std::string& expected : c.expected)
            EXPECT_NE(found.find(expected), std::string::npos) << c.what << ": expected\n" << expected << "\nin\n" << found;
    }
}

// Rows count by the script's tempo: at 120 beats a minute and 8 rows a beat, 16 rows a
// second, so row 40 is at 2.5 s, after the music's 2 s.
TEST(TrackCheck, AKeyAfterTheMusicsEndIsNamed)
{
    // The tempo text is spliced into the engineDEMO tag. With none, the 120 beats and 8 rows above
    // give 16 rows a second. Row 32 is then exactly 2.00 s, the music's end and not after it, so
    // nothing is reported. At 60 beats and 4 rows a beat (4 rows a second), row 9 is 2.25 s. At
    // 240 beats with 8 rows a beat (32 a second), row 40 is 1.25 s, inside the music.
    const struct {
        const char* tempo;
        int lastRow;
        const char* expected;   // "" for none
    } cases[] = {
        {"", 40, "sync.xml:3:1: warning: the track \"flash.alpha\" has a key at row 40 (2.50 s), after the music's end at "
                 "2.00 s: it is never reached"},
        {"", 32, ""},
        {" bpm=\"60\" rowsperbeat=\"4\"", 9, "the track \"flash.alpha\" has a key at row 9 (2.25 s)"},
        {" bpm=\"240\"", 40, ""},
    };
    for (const auto& c : cases) {
        TempDir dir;
        ScopedChdir in(dir.path());
        soundtest::Tone tone;
        tone.seconds = 2;
        // A 2-second tone written as 16-bit PCM WAV sets the music's end at 2.00 s.
        ASSERT_TRUE(soundtest::WriteTone((dir / "music.wav").string(), SF_FORMAT_WAV | SF_FORMAT_PCM_16, tone));
        std::string tracks = kTracks;
        tracks.insert(tracks.find("</track>"), "<key row=\"" + std::to_string(c.lastRow) + "\" value=\"0\"/>");
        dir.write("sync.xml", tracks);
        const std::string demo = std::string(R"(<engineDEMO name="t" v="0" h="0" loadactions="1" tracks="sync.xml" mp3="1" )") +
                                 R"(mp3name="music.wav")" + c.tempo + ">";
        dir.write("demotest.xml", Script(demo, kFlash, kLayer, kEvent));
        const std::string found = Listed(TrackFindings(showcheck::CheckShow("demotest.xml")));
        // An expected string of "" marks a case where no key may be reported as never reached.
        if (*c.expected)
            EXPECT_NE(found.find(c.expected), std::string::npos) << c.lastRow << c.tempo << ": expected\n" << c.expected << "\nin\n" << found;
        else
            EXPECT_EQ(found.find("never reached"), std::string::npos) << c.lastRow << c.tempo << "\n" << found;
    }
}

TEST(TrackCheck, ATracksFileOutsideTheShowIsNotRead)
{
    TempDir outside;
    outside.write("sync.xml", kTracks);
    TempDir dir;
    ScopedChdir in(dir.path());
    // The link lies inside the show's folder but points at a file outside it. Both spellings below
    // must be refused.
    std::filesystem::create_symlink(outside / "sync.xml", dir / "link.xml");
    for (const std::string& file : {(outside / "sync.xml").string(), std::string("link.xml")}) {
        const std::string demo = "<engineDEMO name=\"t\" v=\"0\" h=\"0\" loadactions=\"1\" tracks=\"" + file + "\">";
        dir.write("demotest.xml", Script(demo, kFlash, kLayer, kEvent));
        const std::string found = Listed(TrackFindings(showcheck::CheckShow("demotest.xml")));
        EXPECT_NE(found.find("demotest.xml:3:1: error: " + file + " (the value tracks) leaves the show's folder"),
                  std::string::npos)
            << found;
        // Both bound values name tracks that cannot be known here. Only the one finding about the
        // folder may appear, not one finding for each value.
        EXPECT_EQ(found.find("has no track"), std::string::npos) << "one finding says why no track is known\n" << found;
    }
}

}  // namespace

// The scene's animation speed and an emitter's gravity take tracks; a misspelt name there is
// named as anywhere else.
TEST(TrackCheck, ASceneSpeedAndAnEmittersGravityTakeTracks)
{
    TempDir dir;
    ScopedChdir in(dir.path());
    // anim.speed feeds the scene's framespeed and sparks.fall feeds gz, so both tracks are used.
    dir.write("sync.xml", "<sync rows=\"64\"><tracks>\n"
                          "<track name=\"anim.speed\"><key row=\"0\" value=\"2\"/></track>\n"
                          "<track name=\"sparks.fall\"><key row=\"0\" value=\"-3\"/></track>\n"
                          "</tracks></sync>\n");
    dir.write("demotest.xml", "<demoproject>\n"
                              "<engineDEMO name=\"t\" v=\"0\" h=\"0\" tracks=\"sync.xml\"></engineDEMO>\n"
                              "<engine3D>\n"
                              "<scene name=\"S\" file=\"s.vek\" framespeed=\"@anim.speed\">\n"
                              "<object name=\"Sparks\"><particle gx=\"1\" gy=\"@sparks.fal\" gz=\"@sparks.fall\"/></object>\n"
                              "</scene>\n"
                              "</engine3D>\n"
                              "</demoproject>\n");
    const std::string found = Listed(TrackFindings(showcheck::CheckShow("demotest.xml")));
    // Neither framespeed nor a gravity part may be reported as taking only a number.
    EXPECT_EQ(found.find("takes a number"), std::string::npos) << found;
    EXPECT_EQ(found.find("is used by no value"), std::string::npos) << found;
    EXPECT_NE(found.find("demotest.xml:5:"), std::string::npos) << found;
    EXPECT_NE(found.find("has no track \"sparks.fal\" (the value is 0); did you mean \"sparks.fall\"?"),
              std::string::npos)
        << found;
}
