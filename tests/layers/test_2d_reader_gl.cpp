// The engine2D reader setting objects up in a GL context: skins packed and loaded, the
// skin messages, shared skin slots, layers with their render targets.
#include "LayerFixtures.h"
#include "layers2d/VEK_2D_Script.h"
#include "layers2d/VEK_2D_Text.h"
#include "VEK_K2DText.h"

namespace {

// Each test writes an engine2D script into its own temporary directory under the GL test fixture,
// reads it into three fixed arrays of slots and then checks what the slots hold.
class Reader2D : public layers::GLTest {
protected:
    void SetUp() override
    {
        // The base set-up runs before the pictures are written. Both JPEGs are 16 pixels wide, so
        // a skin packed from base.jpg reports a base width of 16.
        GLTest::SetUp();
        gltest::WriteSolidJpeg(dir / "base.jpg", 16, {200, 100, 50});
        gltest::WriteSolidJpeg(dir / "mask.jpg", 16, {128, 128, 128});
    }
    // Wraps the objects in the two root elements the reader looks for and writes them as
    // demotest.xml in the working directory. It returns Read2DScript's result: the layer count, or
    // -1 when the script cannot be loaded.
    int Read(const std::string& objects)
    {
        dir.write("demotest.xml", "<demoproject><engine2D>" + objects + "</engine2D></demoproject>");
        return script2d::Read2DScript("demotest.xml", {flashes, skins, layers});
    }

    // Members are built in declaration order, so the directory exists before ScopedChdir enters it
    // and is left before the directory is destroyed. Every relative file name in the scripts
    // resolves inside it.
    TempDir dir;
    ScopedChdir in{dir.path()};
    // Slots start empty for each test, and Read2DScript writes into all three arrays.
    Object2D flashes[script2d::kFlashSlots], skins[script2d::kSkinSlots], layers[script2d::kLayerSlots];
};

TEST_F(Reader2D, SetsUpFlashesSkinsAndLayers)
{
    // The layer count is the highest layer slot used plus one: the one layer has z="1", so 1 + 1 =
    // 2.
    const int layerCount = Read(
        R"(<object class="flash" name="bright" fadein="0.3" fadeout="0.1" blendfunc="4"><color r="1" g="0.5" b="0"/></object>
           <object class="skin" name="masked" z="5" file="masked.k2d" import="1" texturefile="base.jpg" texturemaskfile="mask.jpg" blendfunc="2"/>
           <object class="layer" name="trail"><layer z="1" xres="128" yres="64" blenda="13" blendb="7" blur="0.3" strenght="0.7"/></object>)");
    EXPECT_EQ(layerCount, 2);

    const Object2D& flash = flashes[0];
    EXPECT_STREQ(flash.name, "bright");
    EXPECT_FLOAT_EQ(flash.fadeInSpeed, 0.3f);
    EXPECT_FLOAT_EQ(flash.fadeOutSpeed, 0.1f);
    EXPECT_EQ(flash.blendFunc, 4);
    EXPECT_FLOAT_EQ(flash.green, 0.5f);
    // Reading sets a flash up as a fader that has not been started, so it is finished and
    // inactive.
    EXPECT_TRUE(flash.finished);
    EXPECT_FALSE(flash.active);

    // A skin's slot is its z attribute, here 5.
    const Object2D& skin = skins[5];
    EXPECT_STREQ(skin.name, "masked");
    EXPECT_TRUE(std::filesystem::exists(dir / "masked.k2d")) << "import=\"1\" packs the JPEGs first";
    EXPECT_TRUE(skin.Skin().hasBase);
    EXPECT_TRUE(skin.Skin().hasMask);
    EXPECT_EQ(skin.Skin().base.width, 16u);
    // There is no fadein attribute, so the fader's default speed of 0.14 remains.
    EXPECT_FLOAT_EQ(skin.fadeInSpeed, 0.14f) << "absent speeds keep the default";

    Object2D& layer = layers[1];
    EXPECT_STREQ(layer.name, "trail");
    EXPECT_TRUE(layer.isLayer);
    EXPECT_TRUE(layer.Target().IsReady());
    // The surface is built, but its capture stays off until the layer is toggled.
    EXPECT_FALSE(layer.Target().active);
    EXPECT_EQ(layer.TargetWidth(), 128);
    EXPECT_EQ(layer.TargetHeight(), 64);
    // The script's blenda 13 and blendb 7 are stored as table indices 5 and 0, not as the script
    // numbers.
    EXPECT_EQ(layer.Target().drawSource, 5);
    EXPECT_EQ(layer.Target().drawDestination, 0);
    EXPECT_FLOAT_EQ(layer.Target().blur, 0.3f);
    EXPECT_FLOAT_EQ(layer.Target().strength, 0.7f);
    // Packing, loading and building the target left no GL error pending.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Reader2D, ASkinWithoutFileOrJpegIsReportedAndLoadsNothing)
{
    gltest::Messages messages;
    Read(R"(<object class="skin" name="nofile" z="1" texturefile="base.jpg" import="1"/>
            <object class="skin" name="nojpeg" z="2" file="base.k2d"/>)");
    // There is one message per skin, in script order. The skin without a file is reported as
    // missing its file, and the other as missing its texture.
    ASSERT_EQ(messages.all().size(), 2u) << "no file is opened or written without its name";
    EXPECT_EQ(messages.all()[0].caption, text2d::kScriptCaption);
    EXPECT_EQ(messages.all()[0].text, text2d::kNoSkinFile);
    EXPECT_EQ(messages.all()[1].text, text2d::kNoSkinTexture);
    for (int slot : {1, 2}) {
        EXPECT_FALSE(skins[slot].Skin().hasBase) << slot;
        // Both slots are still set up as faders, and the second keeps its name, even though no
        // image was loaded.
        EXPECT_TRUE(skins[slot].finished) << "still set up as a fader: " << slot;
    }
    EXPECT_STREQ(skins[2].name, "nojpeg");
}

TEST_F(Reader2D, AMissingSkinFileIsReportedByTheLoader)
{
    gltest::Messages messages;
    Read(R"(<object class="skin" name="lost" z="3" file="lost.k2d" texturefile="base.jpg"/>)");
    // The reader itself says nothing here; the one message comes from the loader failing to open
    // lost.k2d.
    EXPECT_EQ(messages.Count(k2d::text::kSceneNotFound), 1);
    EXPECT_FALSE(skins[3].Skin().hasBase);
}

// Skins that name one file share one copy of its pixels and textures: a script that names a
// large picture for every slot holds it once, and a file that cannot be read is said once.
TEST_F(Reader2D, SkinsNamingOneFileShareOneCopy)
{
    // A first read packs one.k2d and measures what one loaded skin costs in the image budget. This
    // is the baseline for the shared reads below.
    Read(R"(<object class="skin" name="packed" z="1" file="one.k2d" import="1" texturefile="base.jpg"/>)");
    const std::size_t oneSkin = k2d::ImageBudget::Show().InUse();
    gltest::Messages messages;
    // Without import="1" the picture named by texturefile is not packed again: the file is read.
    Read(R"(<object class="skin" name="a" z="1" file="one.k2d" texturefile="base.jpg"/>
            <object class="skin" name="b" z="2" file="one.k2d" texturefile="base.jpg"/>
            <object class="skin" name="c" z="3" file="one.k2d" texturefile="base.jpg"/>
            <object class="skin" name="masked" z="4" file="one.k2d" texturefile="base.jpg" texturemaskfile="mask.jpg"/>
            <object class="skin" name="lost" z="5" file="lost.k2d" texturefile="base.jpg"/>
            <object class="skin" name="lost again" z="6" file="lost.k2d" texturefile="base.jpg"/>)");
    // Slots 1 to 3 read one.k2d without a mask, so all three point at the same shared skin.
    for (int slot : {1, 2, 3}) ASSERT_TRUE(skins[slot].Skin().hasBase) << slot;
    EXPECT_EQ(skins[1].SharedSkin(), skins[2].SharedSkin());
    EXPECT_EQ(skins[1].SharedSkin(), skins[3].SharedSkin());
    EXPECT_NE(skins[1].SharedSkin(), skins[4].SharedSkin()) << "read with its mask, the file is another skin";
    // Two copies at most: one for the three unmasked slots and one for the masked slot.
    EXPECT_LE(k2d::ImageBudget::Show().InUse(), 2 * oneSkin) << "the unmasked skins hold one copy, the masked one another";
    // Slots 5 and 6 both name lost.k2d, yet it is reported once.
    EXPECT_EQ(messages.Count(k2d::text::kSceneNotFound), 1);

    // Released by one slot, the picture stays with the others; with the last it is freed.
    skins[1].ReleaseImages();
    // After slots 1 and 2 release, slot 3 still holds the pixels, and its first texture name is
    // still a live GL texture.
    skins[2].ReleaseImages();
    EXPECT_TRUE(skins[3].Skin().hasBase);
    EXPECT_TRUE(glIsTexture(skins[3].Skin().textures[0]));
}

TEST_F(Reader2D, TheLaterSkinWithTheSameZWins)
{
    Read(R"(<object class="skin" name="first" z="4" file="first.k2d" import="1" texturefile="base.jpg" texturemaskfile="mask.jpg"/>
            <object class="skin" name="second" z="4" file="second.k2d" import="1" texturefile="base.jpg" blendfunc="3"/>)");
    // Both skins have z 4, so the second replaces the first in slot 4 rather than taking another
    // slot.
    EXPECT_STREQ(skins[4].name, "second");
    EXPECT_TRUE(skins[4].Skin().hasBase);
    EXPECT_FALSE(skins[4].Skin().hasMask) << "the first skin's mask went with it";
    EXPECT_EQ(skins[4].blendFunc, 3);
}

TEST_F(Reader2D, SlotProblemsAndSurplusFlashesAreReportedAndWriteNothing)
{
    gltest::Messages messages;
    // z 40 is outside the skin slots, so this skin is reported and ignored.
    std::string objects = R"(<object class="skin" name="far" z="40" file="x.k2d" texturefile="base.jpg"/>)";
    // This adds 17 flashes, one more than the 16 flash slots.
    for (int i = 0; i < 17; ++i) objects += R"(<object class="flash" name="f)" + std::to_string(i) + R"("/>)";
    Read(objects);
    ASSERT_EQ(messages.all().size(), 2u);
    // The slot message quotes the skin's name.
    EXPECT_NE(messages.all()[0].text.find("'far'"), std::string::npos);
    EXPECT_EQ(messages.all()[1].text, "engine2D: the script has 17 flashes; only the first 16 are used.");
    // The sixteenth flash, f15, takes the last slot; f16 is only counted.
    EXPECT_STREQ(flashes[15].name, "f15");
    // No skin slot got a name, so the ignored skin wrote nothing.
    for (const Object2D& skin : skins) EXPECT_STREQ(skin.name, "");
}

// Each layer element for a slot replaces the one before, so only the last one's surface
// is built: thousands of repeats cost one framebuffer object per slot.
TEST_F(Reader2D, ARepeatedLayerSlotBuildsItsSurfaceOnce)
{
    std::string objects;
    // All 2000 layer objects are aimed at slot 0. With the two below, the script names slots 0 and
    // 2 only.
    for (int i = 0; i < 2000; ++i)
        objects += "<object class=\"layer\" name=\"rep" + std::to_string(i) + "\"><layer z=\"0\" xres=\"32\" yres=\"32\"/></object>";
    objects += R"(<object class="layer" name="other"><layer z="2" xres="16" yres="16"/></object>
                  <object class="layer" name="last"><layer z="0" xres="128" yres="64" blur="0.4"/></object>)";
    // This is taken as a difference because SurfacesCreated is a running total.
    const long before = RenderTarget::SurfacesCreated();
    // The highest layer slot is 2, so the count is 3.
    EXPECT_EQ(Read(objects), 3);
    // Two surfaces in all: one for slot 0, from its last element, and one for slot 2.
    EXPECT_EQ(RenderTarget::SurfacesCreated() - before, 2);
    EXPECT_STREQ(layers[0].name, "last");
    EXPECT_TRUE(layers[0].Target().IsReady());
    EXPECT_EQ(layers[0].TargetWidth(), 128);
    EXPECT_EQ(layers[0].TargetHeight(), 64);
    EXPECT_FLOAT_EQ(layers[0].Target().blur, 0.4f);
    EXPECT_STREQ(layers[2].name, "other");
    EXPECT_TRUE(layers[2].Target().IsReady());
    // Slot 1 is inside the count but named by no element, so it is not a layer.
    EXPECT_FALSE(layers[1].isLayer);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
