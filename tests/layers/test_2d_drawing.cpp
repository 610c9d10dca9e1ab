// Drawing flashes and skins in an off-screen window; pixels are checked against the
// blend equations.
#include "LayerFixtures.h"
#include "layers2d/VEK_Object2D.h"
#include "VEK_K2DPack.h"

namespace {
using gltest::RGBA;
using gltest::Near;

// Each test draws into the GLTest window and reads back pixels with ReadPixel; dir holds the JPEG
// and K2D files the test writes.
class Drawing2D : public layers::GLTest {
protected:
    // A flash over the whole 800 x 600 window at the given alpha and blend mode.
    static void DrawFlash(const RGBA& colour, int mode, float alpha, float height = 600)
    {
        Object2D flash;
        flash.SetUpFader(800, height);
        flash.SetColour(colour.r, colour.g, colour.b);
        flash.SetBlendMode(mode);
        // Start is what makes the object drawable (see InactiveObjectsAreNotDrawn); alpha is set
        // after it, just before Draw.
        flash.Start();
        flash.alpha = alpha;
        flash.Draw();
    }

    // A skin file made of JPEGs written here; the mask is optional.
    std::string SkinFile(const std::filesystem::path& base, const std::filesystem::path* mask)
    {
        const std::string path = (dir / "skin.k2d").string();
        // EXPECT rather than ASSERT: a failed write is reported, but the path is still returned
        // and the caller goes on. A null mask writes a skin holding only the base image.
        EXPECT_TRUE(k2d::WriteSkin(path.c_str(), base.c_str(), mask ? mask->c_str() : nullptr).ok());
        return path;
    }

    TempDir dir;
};

TEST_F(Drawing2D, FlashBlendModesOverAKnownBackground)
{
    const RGBA background{0.2f, 0.4f, 0.6f};
    const RGBA flash{0.8f, 0.5f, 0.3f};
    const float a = 0.5f;
    // Expected colour per channel: flash times the source factor plus background times the
    // destination factor, clamped to 0 to 1 as the frame buffer stores it. The destination factor
    // gets the background and flash channels in that order.
    auto mix = [&](auto source, auto destination) {
        return gltest::Clamp({flash.r * source(flash.r) + background.r * destination(background.r, flash.r),
                                flash.g * source(flash.g) + background.g * destination(background.g, flash.g),
                                flash.b * source(flash.b) + background.b * destination(background.b, flash.b)});
    };
    // The source factor is the flash's alpha whatever the channel, as a blend with GL_SRC_ALPHA
    // gives.
    auto alpha = [&](float) { return a; };
    // With a = 0.5, red under mode 0 is 0.8 x 0.5 + 0.2 = 0.6; under mode 1 it is 0.4 + 0.2 x (1 -
    // 0.8) = 0.44; under mode 5 it is 0.8 x (1 - 0.8) + 0.2 x 0.5 = 0.26. Since a is 0.5, modes 3
    // and 4 expect the same colour.
    struct Case {
        int mode;
        RGBA expected;
    } cases[] = {
        {0, mix(alpha, [](float, float) { return 1.0f; })},
        {1, mix(alpha, [](float, float s) { return 1.0f - s; })},
        {2, mix(alpha, [](float d, float) { return d; })},
        {3, mix(alpha, [&](float, float) { return 1.0f - a; })},
        {4, mix(alpha, [&](float, float) { return a; })},
        {5, mix([](float s) { return 1.0f - s; }, [&](float, float) { return 1.0f - a; })},
    };
    for (const Case& c : cases) {
        // Clearing before each mode makes every blend start from the same background rather than
        // from the previous mode's result.
        Clear(background);
        DrawFlash(flash, c.mode, a);
        EXPECT_TRUE(Near(ReadPixel(400, 300), c.expected)) << "mode " << c.mode;
        // A probe near the window's edge as well as its centre checks that the flash covers the
        // whole 800 x 600 area.
        EXPECT_TRUE(Near(ReadPixel(2, 597), c.expected)) << "mode " << c.mode << ", corner";
    }
}

TEST_F(Drawing2D, OtherBlendModesKeepTheBlendFunctionOfThePreviousDrawing)
{
    const RGBA background{0.2f, 0.4f, 0.6f};
    const RGBA flash{0.8f, 0.5f, 0.3f};
    // These modes lie outside 0 to 5. The test expects the blend function set just before to stay
    // in force: the pixel equals the flash unblended, and GL_BLEND_SRC is still GL_ONE afterwards.
    for (int mode : {6, 255, 256, -1}) {
        Clear(background);
        glBlendFunc(GL_ONE, GL_ZERO);  // what the previous drawing left: replace
        DrawFlash(flash, mode, 0.5f);
        EXPECT_TRUE(Near(ReadPixel(400, 300), flash)) << "mode " << mode;
        GLint source = 0;
        glGetIntegerv(GL_BLEND_SRC, &source);
        EXPECT_EQ(source, GL_ONE) << "mode " << mode;
    }
}

TEST_F(Drawing2D, AnAreaWithoutHeightDrawsNothing)
{
    const RGBA background{0.2f, 0.4f, 0.6f};
    Clear(background);
    // A height of 0 gives an empty area: the background must stay, and the drawing must raise no
    // GL error.
    DrawFlash({1, 1, 1}, 0, 1.0f, 0.0f);  // a project without a band
    EXPECT_TRUE(Near(ReadPixel(400, 300), background));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Drawing2D, InactiveObjectsAreNotDrawn)
{
    Object2D flash;
    flash.SetUpFader(800, 600);
    flash.SetColour(1, 1, 1);
    // No Clear here: the pixel is expected to stay black, the window's colour before any drawing.
    flash.alpha = 1.0f;  // alpha alone does not draw: Start does
    flash.Draw();
    EXPECT_TRUE(Near(ReadPixel(400, 300), {0, 0, 0}));
}

TEST_F(Drawing2D, BaseImageIsShownUprightInTheObjectColour)
{
    // Quadrant colours in the order the probes below place them: upper left, upper right, lower
    // left, lower right.
    const std::array<std::array<unsigned char, 3>, 4> quadrants{{{250, 20, 20}, {20, 250, 20}, {20, 20, 250}, {250, 250, 250}}};
    gltest::WriteQuadrantJpeg(dir / "base.jpg", 64, quadrants);
    Object2D skin;
    skin.SetUpFader(800, 600);
    skin.SetColour(1.0f, 1.0f, 0.5f);
    // Blend mode 3 at alpha 1 gives image x 1 + background x 0, so only the tinted image shows.
    skin.SetBlendMode(3);
    ASSERT_TRUE(skin.LoadSkin(SkinFile(dir / "base.jpg", nullptr).c_str(), false));
    ASSERT_TRUE(skin.Skin().hasBase);
    ASSERT_FALSE(skin.Skin().hasMask);
    skin.Start();
    skin.alpha = 1.0f;
    skin.Draw();
    DumpFrame("skin_upright");

    // Window y grows upwards: the image's top-left quadrant belongs at the upper left.
    const struct {
        int x, y, quadrant;
    } probes[] = {{200, 450, 0}, {600, 450, 1}, {200, 150, 2}, {600, 150, 3}};
    for (const auto& probe : probes) {
        const auto& rgb = quadrants[probe.quadrant];
        // The colour (1, 1, 0.5) halves only blue: the white quadrant is expected as about 0.98,
        // 0.98, 0.49. A tolerance of 4 allows for JPEG loss.
        const RGBA expected{rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f * 0.5f};  // tinted by the colour
        EXPECT_TRUE(Near(ReadPixel(probe.x, probe.y), expected, 4)) << "quadrant " << probe.quadrant;
    }
}

TEST_F(Drawing2D, MaskedSkinAtAlphaZeroAndOne)
{
    const std::array<unsigned char, 3> base{200, 60, 30}, mask{128, 64, 255};
    gltest::WriteSolidJpeg(dir / "base.jpg", 32, base);
    gltest::WriteSolidJpeg(dir / "mask.jpg", 32, mask);
    const std::filesystem::path maskPath = dir / "mask.jpg";
    const std::string file = SkinFile(dir / "base.jpg", &maskPath);
    const RGBA background{0.8f, 0.6f, 0.4f};
    auto channel = [](unsigned char value) { return value / 255.0f; };

    struct Case {
        float alpha;
        RGBA expected;  // mask x background + (1 - alpha) x image
    } cases[] = {
        {0.0f, gltest::Clamp({background.r * channel(mask[0]) + channel(base[0]),
                                background.g * channel(mask[1]) + channel(base[1]),
                                background.b * channel(mask[2]) + channel(base[2])})},
        {1.0f, {background.r * channel(mask[0]), background.g * channel(mask[1]), background.b * channel(mask[2])}},
    };
    Object2D skin;
    skin.SetUpFader(800, 600);
    skin.SetColour(0.1f, 0.1f, 0.1f);  // not used by the masked technique
    skin.SetBlendMode(0);              // nor is the blend mode
    ASSERT_TRUE(skin.LoadSkin(file.c_str(), true));
    ASSERT_TRUE(skin.Skin().hasMask);
    for (const Case& c : cases) {
        Clear(background);
        // The same skin object draws both cases, so Reset and Start run before each one.
        skin.Reset();
        skin.Start();
        skin.alpha = c.alpha;
        skin.Draw();
        DumpFrame(c.alpha == 0.0f ? "skin_masked_alpha0" : "skin_masked_alpha1");
        EXPECT_TRUE(Near(ReadPixel(400, 300), c.expected, 4)) << "alpha " << c.alpha;
    }
}

// The script names a mask, but the K2D file holds only the base image: the skin draws
// its image unmasked (its colour, alpha and blend mode) and says nothing. A file whose
// base image is not a JPEG gets the reader's message and draws as a flash of its colour.
TEST_F(Drawing2D, SkinFileWithoutMaskOrWithUnreadableBase)
{
    const std::array<unsigned char, 3> image{200, 100, 40};
    gltest::WriteSolidJpeg(dir / "base.jpg", 32, image);
    const std::string unmasked = SkinFile(dir / "base.jpg", nullptr);
    const std::string unreadable = (dir / "unreadable.k2d").string();
    {
        const std::string junk(300, 'x');
        // A leading text, then the size 300 in four little-endian bytes, then 300 bytes that are
        // not a JPEG. The test expects the reader to report image 0 as unreadable.
        std::string bytes = "5rb LayerText 2dEngine files";
        const uint32_t size = uint32_t(junk.size());
        for (int i = 0; i < 4; ++i) bytes += char((size >> (8 * i)) & 0xFF);
        dir.write("unreadable.k2d", bytes + junk + '\xFF');
    }
    const RGBA background{0.2f, 0.4f, 0.6f};
    const RGBA colour{1.0f, 0.5f, 1.0f};
    const float a = 0.75f;
    // With a = 0.75, the unreadable case draws the plain colour: red is 1 x 0.75 + 0.2 x 0.25 =
    // 0.8.
    auto over = [&](const RGBA& source) {  // blend mode 3: source x a + destination x (1 - a)
        return gltest::Clamp({source.r * a + background.r * (1 - a), source.g * a + background.g * (1 - a),
                                source.b * a + background.b * (1 - a)});
    };
    const struct {
        const char* what;
        // A reference: unmasked and unreadable outlive the loop that reads them.
        const std::string& file;
        bool hasBase;
        RGBA expected;
        int messages;
    } cases[] = {
        {"no mask stored", unmasked, true,
         over({image[0] / 255.0f * colour.r, image[1] / 255.0f * colour.g, image[2] / 255.0f * colour.b}), 0},
        {"unreadable base", unreadable, false, over(colour), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gltest::Messages shown;
        Object2D skin;
        skin.SetUpFader(800, 600);
        skin.SetColour(colour.r, colour.g, colour.b);
        skin.SetBlendMode(3);
        // The result is not checked because one case is expected to fail. A mask is asked for, yet
        // both cases must end with hasMask false.
        skin.LoadSkin(c.file.c_str(), true);
        EXPECT_EQ(skin.Skin().hasBase, c.hasBase);
        EXPECT_FALSE(skin.Skin().hasMask);
        // ASSERT, so shown.all()[0] below is never read from an empty list.
        ASSERT_EQ(int(shown.all().size()), c.messages);
        if (c.messages > 0) {
            EXPECT_EQ(shown.all()[0].caption, "K2D Loading ERROR");
            EXPECT_NE(shown.all()[0].text.find("image 0 is not a readable JPEG"), std::string::npos) << shown.all()[0].text;
        }
        Clear(background);
        skin.Start();
        skin.alpha = a;
        skin.Draw();
        EXPECT_TRUE(Near(ReadPixel(400, 300), c.expected, 4));
        // With y growing upwards, 570 is near the top of the window.
        EXPECT_TRUE(Near(ReadPixel(30, 570), c.expected, 4)) << "near the top-left corner";
    }
}

TEST_F(Drawing2D, MaskedSkinDrawsTexturedEvenAfterTexturingWasSwitchedOff)
{
    gltest::WriteSolidJpeg(dir / "base.jpg", 32, {0, 0, 0});
    gltest::WriteSolidJpeg(dir / "mask.jpg", 32, {0, 0, 0});
    const std::filesystem::path maskPath = dir / "mask.jpg";
    Object2D skin;
    skin.SetUpFader(800, 600);
    skin.SetColour(1, 1, 1);
    ASSERT_TRUE(skin.LoadSkin(SkinFile(dir / "base.jpg", &maskPath).c_str(), true));
    Clear({1, 1, 1});
    glDisable(GL_TEXTURE_2D);  // as a layer's darkening quad leaves it
    skin.Start();
    skin.Draw();
    // Only a drawing that samples the black image and mask turns the white background black, so
    // black here shows the masked path enables texturing itself.
    EXPECT_TRUE(Near(ReadPixel(400, 300), {0, 0, 0}, 4)) << "a black mask and a black image give black";
}

TEST_F(Drawing2D, DrawingLeavesTheStateTheNextDrawerExpects)
{
    // Blending is switched on first, so the check below shows that Draw turns it off on the way
    // out rather than leaving it as it found it.
    glEnable(GL_BLEND);
    DrawFlash({1, 1, 1}, 0, 0.5f);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLboolean depthWrites = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_TRUE(depthWrites);
    GLint modelviewDepth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &modelviewDepth);
    // A depth of 1 means every matrix Draw pushed was popped again.
    EXPECT_EQ(modelviewDepth, 1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
