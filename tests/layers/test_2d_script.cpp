// The engine2D reader: what it makes of scripts (no GL: the description step), and the
// error log of a script that cannot be loaded.
#include "TempDir.h"
#include "layers2d/VEK_2D_Script.h"
#include "layers2d/VEK_2D_Text.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdio>

namespace {
using script2d::Kind;
using script2d::ObjectSetup;
using script2d::Script;

// Parses the objects in memory with TinyXML, so no file and no GL are involved. A parse error
// fails the test with TinyXML's description before Parse2DScript turns the document into a Script.
Script Parse(const std::string& objects)
{
    TiXmlDocument document;
    document.Parse(("<demoproject><engine2D>" + objects + "</engine2D></demoproject>").c_str());
    EXPECT_FALSE(document.Error()) << document.ErrorDesc();
    return script2d::Parse2DScript(document);
}

// Builds an expected message from a text pattern with one or two string arguments. The second
// defaults to empty for one-argument patterns, and snprintf cuts anything beyond 511 characters.
std::string Format(const char* pattern, const char* first, const char* second = "")
{
    char text[512];
    std::snprintf(text, sizeof text, pattern, first, second);
    return text;
}

TEST(Engine2DReader, FlashTakesItsValuesAndTheNextFreeSlot)
{
    const Script script = Parse(
        R"(<object class="flash" name="white" fadein="0.25" fadeout="0.05" blendfunc="3"><color r="1" g="0.5" b="0.25"/></object>
           <object class="skin" name="between" z="4" file="a.k2d" texturefile="a.jpg"/>
           <object class="flash" name="second"/>)");
    // Objects keep script order, with one entry per object element, whatever its class.
    ASSERT_EQ(script.objects.size(), 3u);
    const ObjectSetup& first = script.objects[0];
    EXPECT_EQ(first.kind, Kind::flash);
    // Flash slots are given out in order of appearance, starting at 0.
    EXPECT_EQ(first.slot, 0);
    EXPECT_EQ(first.name, "white");
    EXPECT_FLOAT_EQ(first.red, 1.0f);
    EXPECT_FLOAT_EQ(first.green, 0.5f);
    EXPECT_FLOAT_EQ(first.blue, 0.25f);
    EXPECT_TRUE(first.hasFadeIn && first.hasFadeOut && first.hasBlend);
    EXPECT_FLOAT_EQ(first.fadeIn, 0.25f);
    EXPECT_FLOAT_EQ(first.fadeOut, 0.05f);
    EXPECT_EQ(first.blend, 3);

    const ObjectSetup& second = script.objects[2];
    EXPECT_EQ(second.slot, 1) << "skins do not use flash slots";
    EXPECT_FALSE(second.hasFadeIn || second.hasFadeOut || second.hasBlend) << "absent: the defaults stay";
    EXPECT_FLOAT_EQ(second.red + second.green + second.blue, 3.0f) << "no <color>: white";
    EXPECT_TRUE(second.messages.empty());
}

// A <color> element sets the channels it names and the others become 0. A flash with no <color> at
// all is white instead.
TEST(Engine2DReader, AColourElementWithoutAChannelLeavesItOff)
{
    const Script script = Parse(R"(<object class="flash"><color r="0.8"/></object>)");
    ASSERT_EQ(script.objects.size(), 1u);
    EXPECT_FLOAT_EQ(script.objects[0].red, 0.8f);
    EXPECT_FLOAT_EQ(script.objects[0].green, 0.0f);
    EXPECT_FLOAT_EQ(script.objects[0].blue, 0.0f);
}

TEST(Engine2DReader, SkinFilesAndMessages)
{
    // Each row holds the skin's attributes, the three flags expected and the messages expected, in
    // order.
    struct Case {
        const char* attributes;
        bool loadImage, pack, hasMask;
        std::vector<std::string> messages;
    } cases[] = {
        {R"(file="s.k2d" texturefile="b.jpg")", true, false, false, {}},
        {R"(file="s.k2d" texturefile="b.jpg" texturemaskfile="m.jpg" import="1")", true, true, true, {}},
        {R"(file="s.k2d" texturefile="b.jpg" import="2")", true, false, false, {}},
        {R"(texturefile="b.jpg" import="1")", false, true, false, {text2d::kNoSkinFile}},
        {R"(file="s.k2d")", false, false, false, {text2d::kNoSkinTexture}},
        {R"()", false, false, false, {text2d::kNoSkinFile, text2d::kNoSkinTexture}},
    };
    // import="1" turns packing on and import="2" does not. An image is loaded only when both file
    // and texturefile are given, and a missing file is reported before a missing texture.
    for (const Case& c : cases) {
        // Every case uses z 12, so each one must land in slot 12.
        const Script script = Parse(std::string(R"(<object class="skin" name="sk" z="12" )") + c.attributes + "/>");
        ASSERT_EQ(script.objects.size(), 1u) << c.attributes;
        const ObjectSetup& skin = script.objects[0];
        EXPECT_EQ(skin.kind, Kind::skin) << c.attributes;
        EXPECT_EQ(skin.slot, 12) << c.attributes;
        EXPECT_EQ(skin.loadImage, c.loadImage) << c.attributes;
        EXPECT_EQ(skin.pack, c.pack) << c.attributes;
        EXPECT_EQ(skin.hasMask, c.hasMask) << c.attributes;
        EXPECT_EQ(skin.messages, c.messages) << c.attributes;
    }
}

// Skin slots 0 to 32 are accepted. Anything else, including a z too large for an int or no z at
// all, makes the object ignored with one message naming the skin and its z text.
TEST(Engine2DReader, SkinsOutsideTheSlotsAreIgnoredWithAMessage)
{
    struct Case {
        const char* z;  // null: no z attribute
        int slot;       // -1: ignored
    } cases[] = {{"0", 0}, {"32", 32}, {"33", -1}, {"-1", -1}, {"99999999999999999999", -1}, {nullptr, -1}};
    for (const Case& c : cases) {
        // An absent z is left out of the element entirely rather than written as an empty value.
        const std::string z = c.z ? std::string(" z=\"") + c.z + "\"" : "";
        const Script script = Parse(R"(<object class="skin" name="sk")" + z + R"( file="s.k2d" texturefile="b.jpg"/>)");
        ASSERT_EQ(script.objects.size(), 1u);
        const ObjectSetup& skin = script.objects[0];
        if (c.slot >= 0) {
            EXPECT_EQ(skin.kind, Kind::skin) << z;
            EXPECT_EQ(skin.slot, c.slot) << z;
        } else {
            EXPECT_EQ(skin.kind, Kind::ignored) << z;
            // The expected message uses the z text as written, or empty when there was none.
            EXPECT_EQ(skin.messages, std::vector<std::string>{Format(text2d::kBadSkinSlot, "sk", c.z ? c.z : "")}) << z;
        }
    }
}

TEST(Engine2DReader, LayerValuesSlotsAndTheLayerCount)
{
    // The attribute spelled strenght is the one that fills strength.
    const Script script = Parse(
        R"(<object class="layer" name="trail"><layer z="3" xres="128" yres="64" blenda="13" blendb="7" blendc="1" blendd="2" blur="0.2" strenght="0.9"/></object>
           <object class="layer" name="plain"><layer z="1" xres="32" yres="32"/></object>
           <object class="layer" name="glowish"><layer z="16" xres="32" yres="32"/></object>
           <object class="layer" name="bare"/>)");
    ASSERT_EQ(script.objects.size(), 4u);
    const script2d::LayerSpec& trail = script.objects[0].layer;
    EXPECT_EQ(script.objects[0].slot, 3);
    EXPECT_EQ(trail.xres, 128);
    EXPECT_EQ(trail.yres, 64);
    EXPECT_EQ(trail.blenda, 13);  // mapped to factor indices by the render target
    EXPECT_EQ(trail.blendb, 7);
    EXPECT_EQ(trail.blendc, 1);
    EXPECT_EQ(trail.blendd, 2);
    EXPECT_FLOAT_EQ(trail.blur, 0.2f);
    EXPECT_FLOAT_EQ(trail.strength, 0.9f);

    // Layer attributes left out take defaults: blend values 4, 1, 4 and 4, blur 0.03 and strength
    // 0.6.
    const script2d::LayerSpec& plain = script.objects[1].layer;
    EXPECT_EQ(plain.blenda, 4);
    EXPECT_EQ(plain.blendb, 1);
    EXPECT_EQ(plain.blendc, 4);
    EXPECT_EQ(plain.blendd, 4);
    EXPECT_FLOAT_EQ(plain.blur, 0.03f);
    EXPECT_FLOAT_EQ(plain.strength, 0.6f);

    EXPECT_EQ(script.objects[2].kind, Kind::ignored) << "slot 16 is the glow layer's";
    EXPECT_EQ(script.objects[2].messages, std::vector<std::string>{Format(text2d::kBadLayerSlot, "glowish", "16")});
    // A layer object with no <layer> child is ignored and reported by name.
    EXPECT_EQ(script.objects[3].kind, Kind::ignored);
    EXPECT_EQ(script.objects[3].messages, std::vector<std::string>{Format(text2d::kNoLayerElement, "bare")});

    // The ignored slot 16 does not raise the count, which comes from slot 3 alone.
    EXPECT_EQ(script.layerCount, 4) << "slots 0 to 3 are looked at each frame, so slot 3 takes part";
}

TEST(Engine2DReader, FlashesBeyondSixteenAreCountedButNotUsed)
{
    std::string objects;
    for (int i = 0; i < 18; ++i) objects += R"(<object class="flash" name="f)" + std::to_string(i) + R"("/>)";
    const Script script = Parse(objects);
    // All 18 flash elements are counted, so the surplus can be reported, but only 16 become
    // objects.
    EXPECT_EQ(script.flashesInScript, 18);
    ASSERT_EQ(script.objects.size(), 16u);
    // The last object kept is the sixteenth flash, in slot 15.
    EXPECT_EQ(script.objects.back().slot, 15);
    EXPECT_EQ(script.objects.back().name, "f15");
}

// Each document is valid XML. Only object elements with a known class inside engine2D under
// demoproject are kept.
TEST(Engine2DReader, SectionsAndObjectsItDoesNotKnowAreSkipped)
{
    struct Case {
        const char* document;
        std::size_t objects;
    } cases[] = {
        {"<demoproject/>", 0},
        {"<demoproject><engine2D/></demoproject>", 0},
        {"<other><engine2D><object class=\"flash\"/></engine2D></other>", 0},
        {"<demoproject><engine2D><object class=\"sprite\"/><object/><thing class=\"flash\"/>"
         "<!--object--><object class=\"flash\"/></engine2D></demoproject>",
         1},
    };
    // The fourth document keeps just its final flash. An unknown class, an object without a class,
    // a non-object element and a comment are all passed over.
    for (const Case& c : cases) {
        TiXmlDocument document;
        document.Parse(c.document);
        ASSERT_FALSE(document.Error()) << c.document;
        const Script script = script2d::Parse2DScript(document);
        // A document without an engine2D section still counts as loaded, with no objects and no
        // layers.
        EXPECT_TRUE(script.loaded);
        EXPECT_EQ(script.objects.size(), c.objects) << c.document;
        EXPECT_EQ(script.layerCount, 0);
    }
}

TEST(Engine2DReader, NumbersThatAreNotFiniteCountAsZero)
{
    // Overflowing and NaN text would give infinite or NaN floats, and the reader stores 0 for
    // them. The finite g stays 0.5.
    const Script script = Parse(R"(<object class="flash" fadein="1e999" fadeout="nan"><color r="inf" g="0.5" b="-1e999"/></object>)");
    ASSERT_EQ(script.objects.size(), 1u);
    const ObjectSetup& flash = script.objects[0];
    EXPECT_FLOAT_EQ(flash.fadeIn, 0.0f);
    EXPECT_FLOAT_EQ(flash.fadeOut, 0.0f);
    EXPECT_FLOAT_EQ(flash.red, 0.0f);
    EXPECT_FLOAT_EQ(flash.green, 0.5f);
    EXPECT_FLOAT_EQ(flash.blue, 0.0f);
}

TEST(Engine2DReader, AScriptThatCannotBeLoadedIsLoggedAndConfiguresNothing)
{
    // Three ways a script fails: malformed XML where the object is never closed, an empty file,
    // and no file at all.
    struct Case {
        const char* name;
        const char* text;  // null: no file
    } cases[] = {
        {"broken", "<demoproject><engine2D><object class=\"flash\" name=\"x\"></engine2D></demoproject>"},
        {"empty", ""},
        {"missing", nullptr},
    };
    for (const Case& c : cases) {
        // Each case runs in a fresh directory, so one case's log cannot satisfy another.
        TempDir dir;
        ScopedChdir in(dir.path());
        if (c.text) dir.write("demotest.xml", c.text);
        // TinyXML loads the same file here only to obtain its own error text and position, which
        // the log must repeat word for word.
        TiXmlDocument expected("demotest.xml");
        ASSERT_FALSE(expected.LoadFile()) << c.name;

        Object2D flashes[script2d::kFlashSlots], skins[script2d::kSkinSlots], layers[script2d::kLayerSlots];
        // A result of -1 signals that the script was not loaded.
        EXPECT_EQ(script2d::Read2DScript("demotest.xml", {flashes, skins, layers}), -1) << c.name;
        // The log is written into the working directory. The line and column sentence appears only
        // when TinyXML reports a row above 0.
        EXPECT_EQ(dir.read("2d_XMLScriptError.LOG"),
                  std::string("Could not load test file 'demotest.xml'. Error='") + expected.ErrorDesc() + "'. Exiting.\n" +
                      (expected.ErrorRow() > 0 ? "Line " + std::to_string(expected.ErrorRow()) + ", column " +
                                                     std::to_string(expected.ErrorCol()) + ".\n"
                                               : ""))
            << c.name;
        // The first flash slot is still unnamed, because a failed load writes nothing into the
        // slots.
        EXPECT_STREQ(flashes[0].name, "") << c.name;
    }
}

}  // namespace
