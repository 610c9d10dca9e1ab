// Render targets on framebuffer objects: capture, darkening quad, radial blur, blend
// factors, drawing to the screen, and the state of the main frame around a capture.
// Known content is drawn into the target here (the 3D engine draws nothing yet).
#include "LayerFixtures.h"
#include "layers2d/VEK_Object2D.h"
#include "layers2d/VEK_2D_Text.h"
#include "layers2d/VEK_GLState.h"
#include "VEK_ImageBudget.h"
#include "vekPlatform.h"

#include <cstring>

namespace {
using gltest::RGBA;
using gltest::Near;

constexpr int kWidth = 64;
constexpr int kHeight = 128;  // not square, so that width and height cannot be swapped unseen

class Target : public layers::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        // The trails darken once per 1/60 s of show time: each frame here is one such step.
        plat::UseVirtualClock(true);
        // ASSERT stops the test here if the surface cannot be made, so SetActive and every later
        // check never run against a target that was not initialised.
        ASSERT_TRUE(target.Initialise(0, kWidth, kHeight, 800, 600, 1));
        target.SetActive(true);
    }
    void TearDown() override
    {
        // The virtual clock is switched off before the base tear-down, so the next test starts on
        // the real clock even if this one stopped early on a failed ASSERT.
        plat::UseVirtualClock(false);
        GLTest::TearDown();
    }

    // One frame of the layer in which the "scene" is a clear to the colour.
    void CaptureFrame(const RGBA& colour)
    {
        // The clock moves on before BeginCapture, so each captured frame is one full darkening
        // step later than the last, as the SetUp comment requires.
        NextFrame();
        // The clear between BeginCapture and Capture stands in for the scene; the tests then read
        // what this sequence leaves in target.Texture().
        target.BeginCapture();
        ASSERT_TRUE(target.IsCapturing());
        glClearColor(colour.r, colour.g, colour.b, colour.a);
        glClear(GL_COLOR_BUFFER_BIT);
        target.Capture();
        target.EndCapture();
    }
    // One frame in which nothing is drawn: the capture shows what the last frame left.
    void CaptureEmptyFrame()
    {
        NextFrame();
        target.BeginCapture();
        target.Capture();
        target.EndCapture();
    }
    // 1'000'000 / 60 truncates to 16666, just short of a sixtieth of 1'000'000; the +1 gives
    // 16667, so no step falls below one sixtieth.
    static void NextFrame() { plat::AdvanceClock(1'000'000 / 60 + 1); }
    // Reads one texel of the target's texture, with kWidth passed as the row length, so x runs 0
    // to kWidth - 1 and y runs 0 to kHeight - 1.
    gltest::Pixel Captured(int x, int y) { return TexturePixel(target.Texture(), kWidth, x, y); }

    RenderTarget target;
};

// All four SetBlend arguments get the same value, so the draw pair and the darkening pair must
// agree; the cases show the source index is the value mod 8 and the destination index the value
// mod 7, with -1 reduced as the unsigned 4294967295.
TEST_F(Target, ScriptBlendValuesMapToFactorIndicesModEightAndModSeven)
{
    struct Case {
        int value;
        GLenum source, destination;
    } cases[] = {
        {13, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA},  // 13 mod 8 = 5, 13 mod 7 = 6
        {7, GL_ONE_MINUS_DST_ALPHA, GL_ZERO},        // 7 mod 7 = 0
        {8, GL_ZERO, GL_ONE},
        {0, GL_ZERO, GL_ZERO},
        {-1, GL_ONE_MINUS_DST_ALPHA, GL_ONE_MINUS_SRC_COLOR},  // 4294967295: mod 8 = 7, mod 7 = 3
    };
    for (const Case& c : cases) {
        target.SetBlend(c.value, c.value, c.value, c.value);
        // The table entry is compared rather than the raw index, so the check covers both the
        // reduction and the contents of each table.
        EXPECT_EQ(RenderTarget::kSourceTable[target.drawSource], c.source) << c.value;
        EXPECT_EQ(RenderTarget::kDestinationTable[target.drawDestination], c.destination) << c.value;
        EXPECT_EQ(target.darkSource, target.drawSource) << c.value;
        EXPECT_EQ(target.darkDestination, target.drawDestination) << c.value;
    }
}

// Example for the first case: source alpha 0.5 x 0.8 = 0.4, so red is 0.6 x 0.4 + 0.2 = 0.44; in
// the second, GL_ZERO drops the background and red is 0.6 x 0.6 = 0.36.
TEST_F(Target, DrawToScreenUsesTheDrawFactorsAndStrength)
{
    const RGBA layer{0.6f, 0.3f, 0.9f, 0.5f};
    const RGBA background{0.2f, 0.5f, 0.7f};
    const float strength = 0.8f;
    const float sourceAlpha = layer.a * strength;
    struct Case {
        int blenda, blendb;
        RGBA expected;
    } cases[] = {
        // defaults 4, 1: (GL_SRC_ALPHA, GL_ONE)
        {4, 1, gltest::Clamp({layer.r * sourceAlpha + background.r, layer.g * sourceAlpha + background.g,
                                layer.b * sourceAlpha + background.b})},
        // 13, 7: (GL_ONE_MINUS_SRC_ALPHA, GL_ZERO)
        {13, 7, {layer.r * (1 - sourceAlpha), layer.g * (1 - sourceAlpha), layer.b * (1 - sourceAlpha)}},
    };
    for (const Case& c : cases) {
        target.SetBlend(c.blenda, c.blendb, 4, 4);
        target.SetAlphas(1.0f, strength);  // blur 1 with (src alpha, src alpha) leaves the screen as it is
        CaptureFrame(layer);
        // The screen is cleared only after the capture, so the background is what DrawToScreen
        // blends over as the destination.
        Clear(background);
        target.DrawToScreen();
        EXPECT_TRUE(Near(ReadPixel(400, 300), c.expected, 3)) << c.blenda << ", " << c.blendb;
    }
}

// Drawn unseen (show time run before a jump's frame), the layer laid over the screen leaves
// the screen's pixels and its scissor as they were, and the GL state it sets as drawing
// leaves it: the next capture starts from the same state.
TEST_F(Target, DrawnWithPixelsUntouchedTheScreenStaysAndTheStateIsLeftAsDrawingLeavesIt)
{
    const RGBA background{0.2f, 0.5f, 0.7f};
    target.SetBlend(13, 7, 4, 4);
    target.SetAlphas(0.5f, 0.8f);
    CaptureFrame({0.6f, 0.3f, 0.9f, 0.5f});
    // The check runs once with the scissor test off and once on, because the drawing must leave
    // the enable flag as it found it in both states.
    for (const bool scissorOn : {false, true}) {
        Clear(background);
        // A box that differs from the full window lets the check after the draw see whether the
        // draw changed it.
        glScissor(10, 20, 300, 400);
        if (scissorOn) glEnable(GL_SCISSOR_TEST);
        // GL_ONE, GL_ONE differs from the layer's pair for 13, 7 (GL_ONE_MINUS_SRC_ALPHA,
        // GL_ZERO), so reading back the layer's factors proves the draw set them last.
        glBlendFunc(GL_ONE, GL_ONE);
        {
            // hidden goes out of scope before any state is read, so the checks see what remains
            // after it ends.
            gl2d::PixelsUntouched hidden;
            target.DrawToScreen();
        }
        EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), scissorOn ? GL_TRUE : GL_FALSE);
        GLint box[4] = {}, source = 0, destination = 0;
        glGetIntegerv(GL_SCISSOR_BOX, box);
        EXPECT_TRUE(box[0] == 10 && box[1] == 20 && box[2] == 300 && box[3] == 400) << "scissor " << scissorOn;
        // The blend factors the drawing set last (the layer's own) stay set.
        glGetIntegerv(GL_BLEND_SRC, &source);
        glGetIntegerv(GL_BLEND_DST, &destination);
        EXPECT_EQ(GLenum(source), RenderTarget::kSourceTable[target.drawSource]);
        EXPECT_EQ(GLenum(destination), RenderTarget::kDestinationTable[target.drawDestination]);
        // Switched off so that the next iteration's Clear(background) covers the whole window
        // rather than only the scissor box.
        glDisable(GL_SCISSOR_TEST);
        // (400, 300) lies outside the box (x 10 to 310, y 20 to 420) and (20, 30) inside it, so
        // neither region may have been drawn into.
        EXPECT_TRUE(Near(ReadPixel(400, 300), background)) << "scissor " << scissorOn;
        EXPECT_TRUE(Near(ReadPixel(20, 30), background)) << "scissor " << scissorOn;
    }
}

// Example for blur 0.5: the scene's red 0.8 is darkened to 0.4; blur 0 leaves black. Corners and
// centre are sampled, so the whole surface must be darkened, not only the band.
TEST_F(Target, DarkeningQuadKeepsBlurTimesThePreviousImageOverTheWholeSurface)
{
    const RGBA scene{0.8f, 0.6f, 0.4f, 1.0f};
    target.SetScreenRect(0, 100, 800, 400);  // the band: the surface is darkened all the same
    for (float blur : {0.0f, 0.14f, 0.5f}) {
        target.SetAlphas(blur, 0.6f);
        CaptureFrame(scene);
        // The empty frame draws nothing of its own, so its capture holds just the previous frame
        // after one darkening step.
        CaptureEmptyFrame();
        const RGBA expected{scene.r * blur, scene.g * blur, scene.b * blur};
        for (auto [x, y] : {std::pair{0, 0}, std::pair{kWidth / 2, kHeight / 2}, std::pair{kWidth - 1, kHeight - 1}})
            EXPECT_TRUE(Near(Captured(x, y), expected)) << "blur " << blur << " at " << x << ", " << y;
    }
}

TEST_F(Target, DarkeningOnTheScreenCoversTheScreenRectangleOnly)
{
    target.SetScreenRect(0, 100, 800, 400);
    // White inside the band becomes 0.5 from blur 0.5; rows 50 and 550 fall outside the band from
    // y 100 to y 500 and must stay white.
    target.SetAlphas(0.5f, 0.0f);  // strength 0: only the darkening shows
    CaptureFrame({0, 0, 0, 1});
    Clear({1, 1, 1});
    target.DrawToScreen();
    EXPECT_TRUE(Near(ReadPixel(400, 300), {0.5f, 0.5f, 0.5f}));
    EXPECT_TRUE(Near(ReadPixel(400, 50), {1, 1, 1})) << "below the band";
    EXPECT_TRUE(Near(ReadPixel(400, 550), {1, 1, 1})) << "above the band";
}

TEST_F(Target, WithTwelveRadialPassesOnlyTheFirstFourAddLight)
{
    const RGBA previous{0.6f, 0.4f, 0.2f, 1.0f};
    const RGBA scene{0.1f, 0.2f, 0.3f, 1.0f};
    // The first capture runs without the radial passes so that the texture holds the previous
    // frame; the second runs with them over the scene, and the centre and far corner are read.
    auto radialFrame = [&](int passes) {
        target.SetAlphas(1.0f, 0.6f);
        target.SetRadialOn(false);
        CaptureFrame(previous);  // the texture now holds the previous frame
        target.SetRadialOn(true);
        target.radial.passes = passes;
        CaptureFrame(scene);
        return std::pair{Captured(kWidth / 2, kHeight / 2), Captured(kWidth - 1, kHeight - 1)};
    };
    // Each pass: (0.5 x previous) x itself + what is there x (1 - pass alpha).
    auto expected = [&](int passes) {
        RGBA colour = scene;
        float alpha = 0.3f;
        // Alpha runs 0.3, 0.225, 0.15, 0.075 and then reaches about 0, which fails the > 0.001
        // test, so at most four passes count; red after pass one is 0.25 x 0.36 + 0.1 x 0.7 =
        // 0.16.
        for (int pass = 0; pass < passes && alpha > 0.001f; ++pass, alpha -= 0.075f) {
            colour.r = 0.25f * previous.r * previous.r + colour.r * (1 - alpha);
            colour.g = 0.25f * previous.g * previous.g + colour.g * (1 - alpha);
            colour.b = 0.25f * previous.b * previous.b + colour.b * (1 - alpha);
        }
        return colour;
    };
    const auto twelve = radialFrame(12);
    const auto four = radialFrame(4);
    const auto three = radialFrame(3);
    EXPECT_TRUE(Near(twelve.first, expected(4), 4));
    EXPECT_TRUE(Near(twelve.second, expected(4), 4)) << "the passes cover the whole surface";
    EXPECT_TRUE(Near(three.first, expected(3), 4));
    // memcmp compares the pixels byte for byte: twelve passes must match four exactly, and three
    // must differ from four.
    EXPECT_EQ(std::memcmp(&twelve.first, &four.first, sizeof four.first), 0) << "passes 5 to 12 add nothing";
    EXPECT_NE(std::memcmp(&three.first, &four.first, sizeof four.first), 0) << "the 4th pass adds light";
}

TEST_F(Target, ACaptureLeavesTheMainFrameAsItWas)
{
    // Every setting below is given a value distinct from the defaults and from what the capture
    // sets, so the checks after EndCapture can tell whether it was restored.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glViewport(10, 20, 300, 200);
    glClearColor(0.1f, 0.2f, 0.3f, 0.4f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 5, 5);
    glDepthMask(GL_FALSE);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 2, 0, 3, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(1, 2, 3);
    GLfloat projection[16], modelview[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);

    // With the radial passes on, the capture also runs those passes, which must leave the main
    // frame's state alone as well.
    target.SetRadialOn(true);
    target.BeginCapture();
    // What a scene render might change.
    glViewport(0, 0, 1, 1);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_LIGHTING);
    glEnable(GL_FOG);
    glEnable(GL_DEPTH_TEST);
    glBlendFunc(GL_ONE, GL_ONE);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_TEXTURE);
    // Leaves the texture matrix scaled by 2 with GL_TEXTURE as the current mode; the checks expect
    // mode GL_MODELVIEW and a first matrix entry of 1 afterwards.
    glScalef(2, 2, 2);
    target.Capture();
    target.EndCapture();

    GLint framebuffer = -1, viewport[4], source = 0, boundTexture = 0, matrixMode = 0;
    GLfloat clear[4], afterProjection[16], afterModelview[16], textureMatrix[16];
    GLboolean depthWrites = GL_TRUE;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_BLEND_SRC, &source);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    glGetFloatv(GL_PROJECTION_MATRIX, afterProjection);
    glGetFloatv(GL_MODELVIEW_MATRIX, afterModelview);
    glGetFloatv(GL_TEXTURE_MATRIX, textureMatrix);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    // Binding 0 is the window's framebuffer, so the capture's framebuffer must have been unbound.
    EXPECT_EQ(framebuffer, 0);
    EXPECT_EQ(viewport[0], 10);
    EXPECT_EQ(viewport[1], 20);
    EXPECT_EQ(viewport[2], 300);
    EXPECT_EQ(viewport[3], 200);
    EXPECT_FLOAT_EQ(clear[2], 0.3f);
    EXPECT_EQ(source, GL_DST_COLOR);
    EXPECT_EQ(GLuint(boundTexture), texture);
    EXPECT_EQ(matrixMode, GL_MODELVIEW);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(depthWrites);
    EXPECT_EQ(std::memcmp(projection, afterProjection, sizeof projection), 0);
    EXPECT_EQ(std::memcmp(modelview, afterModelview, sizeof modelview), 0);
    EXPECT_FLOAT_EQ(textureMatrix[0], 1.0f);
    // The white clear during the capture must have reached the target only; the window pixel stays
    // black.
    EXPECT_TRUE(Near(ReadPixel(400, 300), {0, 0, 0})) << "the window is not drawn into";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glDeleteTextures(1, &texture);
}

TEST_F(Target, ALayerTakesPartOnlyWithASceneAndACameraName)
{
    Object2D layer;
    // The first argument is the layer number, as the message text in the next test shows.
    ASSERT_TRUE(layer.SetUpLayer(3, kWidth, kHeight, 800, 600, 4, 1, 4, 4, 1.0f, 1.0f));
    // The layer starts switched off; this call switches it on, and the one after the loop switches
    // it off again.
    layer.ToggleLayer();
    layer.Start();
    // The layer's image: white.
    layer.Target().BeginCapture();
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    layer.End();

    struct Case {
        const char *scene, *camera;
        bool takesPart;
    } cases[] = {{"", "", false}, {"scene", "", false}, {"", "camera", false}, {"scene", "camera", true}};
    for (const Case& c : cases) {
        layer.SetSceneName(c.scene);
        layer.SetCameraName(c.camera);
        Clear({0, 0, 0});
        const bool begun = layer.Begin();
        GLint framebuffer = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
        EXPECT_EQ(begun, c.takesPart) << c.scene << "/" << c.camera;
        EXPECT_EQ(framebuffer != 0, c.takesPart) << c.scene << "/" << c.camera;
        // End is called only after a Begin that succeeded, so the capture calls stay paired.
        if (begun) layer.End();
        layer.Draw();
        // The threshold 128 tells the white layer apart from the black clear whatever the blend
        // adds.
        EXPECT_EQ(ReadPixel(400, 300).r > 128, c.takesPart) << "drawn: " << c.scene << "/" << c.camera;
    }
    layer.ToggleLayer();  // switched off: neither rendered nor drawn
    Clear({0, 0, 0});
    EXPECT_FALSE(layer.Begin());
    layer.Draw();
    EXPECT_EQ(ReadPixel(400, 300).r, 0);
}

// Zero width, negative height and a width of 5000 are each refused with one message; the layer is
// then switched on, named and started, yet it must not take part, and Draw must raise no GL error.
TEST_F(Target, UnusableSizesSwitchTheLayerOffWithAMessage)
{
    const struct {
        int width, height;
    } sizes[] = {{0, 64}, {64, -5}, {5000, 64}};
    for (const auto& size : sizes) {
        // A fresh collector for each size, so each layer's single message is counted on its own.
        gltest::Messages messages;
        Object2D layer;
        EXPECT_FALSE(layer.SetUpLayer(7, size.width, size.height, 800, 600, 4, 1, 4, 4, 0.1f, 0.6f));
        ASSERT_EQ(messages.all().size(), 1u);
        const std::string start = "engine2D: layer 7 asks for a " + std::to_string(size.width) + " x " +
                                  std::to_string(size.height) + " render target";
        EXPECT_EQ(messages.all()[0].text.compare(0, start.size(), start), 0) << messages.all()[0].text;
        layer.SetSceneName("s");
        layer.SetCameraName("c");
        layer.ToggleLayer();
        layer.Start();
        EXPECT_FALSE(layer.TakesPart());
        layer.Draw();
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A layer's surface and textures count against the images a show may hold: a layer that
// would pass them is switched off with a message, and a released layer gives its share back.
TEST_F(Target, LayersCountAgainstTheShowsImages)
{
    k2d::ImageBudget& budget = k2d::ImageBudget::Show();
    const std::size_t before = budget.InUse();
    // Colour and depth of the surface, and the one capture texture a layer keeps.
    const std::size_t bytesOf256 = 256 * 256 * (4 + 2) + std::size_t(256 * 256 * 4);
    budget.SetCap(before + bytesOf256 + bytesOf256 / 2);
    struct CapRestored {
        // The destructor puts the show cap back even when an ASSERT below returns early.
        ~CapRestored() { k2d::ImageBudget::Show().SetCap(k2d::kShowImageMemory); }
    } restored;
    {
        gltest::Messages messages;
        Object2D first, second;
        EXPECT_TRUE(first.SetUpLayer(5, 256, 256, 800, 600, 4, 1, 4, 4, 0.1f, 0.6f));
        EXPECT_EQ(budget.InUse(), before + bytesOf256);
        EXPECT_TRUE(messages.all().empty());
        EXPECT_FALSE(second.SetUpLayer(6, 256, 256, 800, 600, 4, 1, 4, 4, 0.1f, 0.6f));
        ASSERT_EQ(messages.all().size(), 1u);
        EXPECT_EQ(messages.all()[0].text.rfind("engine2D: the render target of layer 6 (256 x 256) would take the show's images past", 0),
                  0u)
            << messages.all()[0].text;
        // The refused layer must add nothing to the memory in use.
        EXPECT_EQ(budget.InUse(), before + bytesOf256);
    }
    // first and second are destroyed at the end of the block, so their share is returned and the
    // count falls back to before.
    EXPECT_EQ(budget.InUse(), before);
}

TEST_F(Target, WithoutFramebufferObjectsLayersAreSwitchedOffWithOneMessage)
{
    gl2d::SetFramebuffersDisabled(true);
    gltest::Messages messages;
    Object2D first, second;
    EXPECT_FALSE(first.SetUpLayer(0, 64, 64, 800, 600, 4, 1, 4, 4, 0.1f, 0.6f));
    EXPECT_FALSE(second.SetUpLayer(1, 64, 64, 800, 600, 4, 1, 4, 4, 0.1f, 0.6f));
    // Framebuffers are switched back on before the checks, so only the two SetUpLayer calls run
    // without them; the message must still be given only once.
    gl2d::SetFramebuffersDisabled(false);
    EXPECT_EQ(messages.Count(text2d::kNoFramebuffers), 1);
    EXPECT_EQ(messages.all().size(), 1u);
    // Each refused layer is then driven through a whole frame, which must pass without a GL error.
    for (Object2D* layer : {&first, &second}) {
        layer->SetSceneName("s");
        layer->SetCameraName("c");
        layer->ToggleLayer();
        layer->Start();
        EXPECT_FALSE(layer->Begin());
        layer->End();
        layer->Draw();
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
