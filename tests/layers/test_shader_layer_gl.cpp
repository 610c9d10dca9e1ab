// Shader objects drawn in an off-screen window: every expected colour is computed here from
// the shader's formula, its inputs and the blend equation.
#include "LayerFixtures.h"
#include "SoundFixtures.h"
#include "VEK_ShowFiles.h"
#include "audio/VEK_MusicRows.h"
#include "layers2d/VEK_2D_Script.h"
#include "show/VEK_MusicChannel.h"
#include "layers2d/VEK_Object2D.h"
#include "layers2d/VEK_ShaderApi.h"
#include "layers2d/VEK_ShaderLayer.h"
#include "layers2d/VEK_ShaderProgram.h"

#include <tinyxml.h>

#include <unistd.h>

namespace {
using gltest::Near;
using gltest::RGBA;
namespace fs = std::filesystem;

// The test's files go into a folder of the working directory (the show's folder).
class ShaderGL : public layers::GLTest {
protected:
    void SetUp() override
    {
        layers::GLTest::SetUp();
        // The folder name carries both the test name and the process id, so runs side by side use
        // separate folders under the show's folder.
        folder = std::string("shader-") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                 std::to_string(getpid());
        fs::create_directories(folder);
        // ASSERT stops the test here when the driver offers no shaders, since every check below
        // draws with GLSL.
        ASSERT_NE(gl2d::Shaders(), nullptr) << "the test driver runs GLSL";
    }
    void TearDown() override
    {
        // Shaders are switched back on after every test, because the reader test turns them off.
        gl2d::SetShadersDisabled(false);
        fs::remove_all(folder);
    }

    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = folder + "/" + name;
        // Written in binary so the text lands byte for byte, including the embedded zero byte of
        // zero.glsl.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // A shader layer of the file holding body as mainImage's body.
    std::unique_ptr<shaderfx::ShaderLayer> Layer(const std::string& body, shaderfx::ShaderSettings settings = {})
    {
        // Every call writes the same effect.glsl, so a later Layer or Write replaces the file an
        // earlier layer was loaded from; the rebuild test depends on this.
        settings.file = Write("effect.glsl", "void mainImage(out vec4 fragColor, in vec2 fragCoord)\n{\n" + body + "\n}\n");
        auto layer = std::make_unique<shaderfx::ShaderLayer>();
        std::vector<std::string> problems;
        // EXPECT rather than ASSERT, so the layer is returned even if it fails to load, and each
        // problem is reported as a failure of its own.
        EXPECT_TRUE(layer->Load(settings, problems));
        for (const std::string& problem : problems) ADD_FAILURE() << problem;
        return layer;
    }

    static void DrawLayer(shaderfx::ShaderLayer& layer, double seconds, float alpha = 1.0f, unsigned char mode = 3)
    {
        // Only seconds is set, so other inputs such as music keep their defaults.
        shaderfx::FrameInputs inputs;
        inputs.seconds = seconds;
        layer.Draw(inputs, alpha, mode, 800.0f, 600.0f);
    }

    std::string folder;
};

TEST_F(ShaderGL, FragCoordOverResolutionIsAGradientOverTheViewport)
{
    // The expected blue of 0.25 requires iResolution.z to be 1.
    auto layer = Layer("fragColor = vec4(fragCoord / iResolution.xy, iResolution.z * 0.25, 1.0);");
    struct Case {
        GLint x, y, w, h;   // the viewport the object covers
    } cases[] = {{0, 0, 800, 600}, {0, 100, 800, 400}, {200, 50, 300, 200}};
    for (const Case& c : cases) {
        Clear();
        glViewport(c.x, c.y, c.w, c.h);
        DrawLayer(*layer, 0.0);
        glViewport(0, 0, 800, 600);
        for (const auto& [px, py] : {std::pair{0, 0}, std::pair{c.w / 2, c.h / 3}, std::pair{c.w - 1, c.h - 1}}) {
            // Fragments are sampled at pixel centres: pixel 0 of an 800-wide viewport gives red
            // 0.5 / 800, and pixel 799 gives 799.5 / 800.
            const RGBA expected{(px + 0.5f) / float(c.w), (py + 0.5f) / float(c.h), 0.25f};
            EXPECT_TRUE(Near(ReadPixel(c.x + px, c.y + py), expected)) << "viewport " << c.x << "," << c.y << " " << c.w
                                                                      << "x" << c.h << " at " << px << "," << py;
        }
        // Outside the viewport nothing is drawn.
        if (c.y > 0) {
            EXPECT_TRUE(Near(ReadPixel(c.x + 1, c.y - 1), RGBA{0, 0, 0}));
        }
    }
}

TEST_F(ShaderGL, TimeStepAndFrameFollowTheShowTimesGiven)
{
    auto layer = Layer("fragColor = vec4(fract(iTime), iTimeDelta, float(iFrame) / 10.0, 1.0);");
    // A straight run, then a restart (as a new start of the object does) at a later time.
    struct Step {
        double seconds;
        bool restart;
        RGBA expected;
    } steps[] = {
        {2.25, false, {0.25f, 0.0f, 0.0f}}, {2.5, false, {0.5f, 0.25f, 0.1f}}, {2.6, false, {0.6f, 0.1f, 0.2f}},
        {7.75, true, {0.75f, 0.0f, 0.0f}},  {7.8, false, {0.8f, 0.05f, 0.1f}},
    };
    for (const Step& step : steps) {
        if (step.restart) layer->Restart();
        Clear();
        DrawLayer(*layer, step.seconds);
        EXPECT_TRUE(Near(ReadPixel(400, 300), step.expected)) << "at " << step.seconds << " s";
    }
}

TEST_F(ShaderGL, TheFadeAlphaAndBlendModeLayTheColourOverTheFrame)
{
    // The shader's alpha of 0.1 is ignored; the fade alpha of 0.5 weights the colour instead.
    auto layer = Layer("fragColor = vec4(0.8, 0.5, 0.3, 0.1);");   // its own alpha is not the fade's
    const RGBA background{0.2f, 0.4f, 0.6f};
    const RGBA colour{0.8f, 0.5f, 0.3f};
    const float a = 0.5f;
    struct Case {
        unsigned char mode;
        RGBA expected;
    } cases[] = {
        {0, gltest::Clamp(colour * a + background)},
        {3, colour * a + background * (1.0f - a)},
        {4, colour * a + background * a},
    };
    for (const Case& c : cases) {
        Clear(background);
        DrawLayer(*layer, 0.0, a, c.mode);
        EXPECT_TRUE(Near(ReadPixel(300, 200), c.expected)) << "mode " << int(c.mode);
    }
}

TEST_F(ShaderGL, APictureChannelIsSampledAtKnownCoordinates)
{
    const std::array<std::array<unsigned char, 3>, 4> quadrants = {
        {{250, 0, 0}, {0, 250, 0}, {0, 0, 250}, {250, 250, 0}}};   // top-left, top-right, bottom-left, bottom-right
    gltest::WriteQuadrantJpeg(fs::path(folder) / "quad.jpg", 64, quadrants);
    shaderfx::ShaderSettings settings;
    settings.channels[1].kind = shaderfx::ChannelKind::picture;
    settings.channels[1].file = folder + "/quad.jpg";
    // Nearest sampling at quadrant centres yields each quadrant's pure colour, with no blending
    // across quadrant edges.
    settings.channels[1].sampling.linear = false;
    // Left half of the screen: the picture's lower-left quadrant; right half: its upper
    // right; the blue of the top rows says the channel's resolution.
    auto layer = Layer("vec2 at = fragCoord.x < 400.0 ? vec2(0.25, 0.25) : vec2(0.75, 0.75);\n"
                       "fragColor = texture(iChannel1, at);\n"
                       "if (fragCoord.y > 500.0) fragColor = vec4(iChannelResolution[1].xy / 128.0, iChannelResolution[0].x, 1.0);",
                       settings);
    Clear();
    DrawLayer(*layer, 0.0);
    // The left half samples (0.25, 0.25) and must get the lower-left blue, so texture coordinate 0
    // is the picture's bottom row.
    EXPECT_TRUE(Near(ReadPixel(100, 100), gltest::Bytes(0, 0, 250), 4));
    EXPECT_TRUE(Near(ReadPixel(700, 100), gltest::Bytes(0, 250, 0), 4));
    // A 64-pixel picture gives 64 / 128 = 0.5 for both x and y; channel 0 is unused, so its
    // resolution is 0 and blue stays 0.
    EXPECT_TRUE(Near(ReadPixel(100, 550), RGBA{0.5f, 0.5f, 0.0f}));
}

TEST_F(ShaderGL, FeedbackAddsToTheShadersPreviousFrame)
{
    shaderfx::ShaderSettings settings;
    settings.channels[0].kind = shaderfx::ChannelKind::feedback;
    auto layer = Layer("fragColor = texture(iChannel0, fragCoord / iResolution.xy) + vec4(0.25, 0.125, 0.0, 1.0);", settings);
    for (int frame = 1; frame <= 3; ++frame) {
        // The background's blue 0.5 never shows in the result, because the feedback channel holds
        // the shader's own last output rather than the screen.
        Clear(RGBA{0.0f, 0.0f, 0.5f});
        DrawLayer(*layer, frame / 60.0, 1.0f, 3);
        // Each frame adds to what the buffer held (8-bit steps: 64 and 32 each).
        EXPECT_TRUE(Near(ReadPixel(400, 300), gltest::Bytes(64 * frame, 32 * frame, 0))) << "frame " << frame;
    }
    // After Restart, the next frame starts from an empty buffer and gives 64, 32 again.
    layer->Restart();   // a new start begins from black
    Clear();
    DrawLayer(*layer, 1.0);
    EXPECT_TRUE(Near(ReadPixel(10, 10), gltest::Bytes(64, 32, 0)));
}

TEST_F(ShaderGL, AViewChannelSeesTheFrameDrawnBeforeIt)
{
    shaderfx::ShaderSettings settings;
    settings.channels[2].kind = shaderfx::ChannelKind::view;
    auto layer = Layer("vec4 seen = texture(iChannel2, fragCoord / iResolution.xy);\n"
                       "fragColor = vec4(1.0 - seen.r, seen.g * 0.5, seen.b, 1.0);",
                       settings);
    Clear(RGBA{0.2f, 0.6f, 0.4f});
    // The draw covers a band only; the pixel at (400, 300) inside it must be (1 - 0.2, 0.6 x 0.5,
    // 0.4) from the cleared frame.
    glViewport(0, 100, 800, 400);
    DrawLayer(*layer, 0.0);
    glViewport(0, 0, 800, 600);
    EXPECT_TRUE(Near(ReadPixel(400, 300), RGBA{0.8f, 0.3f, 0.4f}));
}

TEST_F(ShaderGL, AnErrorOnTheFilesLineSevenIsReportedAsLineSeven)
{
    const std::string file = Write("typo.glsl",
                                   "// a plasma\n"
                                   "void mainImage(out vec4 fragColor, in vec2 fragCoord)\n"
                                   "{\n"
                                   "    vec2 uv = fragCoord / iResolution.xy;\n"
                                   "    float wave = sin(uv.x * 10.0 + iTime);\n"
                                   "\n"
                                   "    fragColor = vec4(wave, uv, 1.0) * undeclaredGain;\n"
                                   "}\n");
    shaderfx::ShaderSettings settings;
    settings.file = file;
    shaderfx::ShaderLayer layer;
    std::vector<std::string> problems;
    EXPECT_FALSE(layer.Load(settings, problems));
    EXPECT_FALSE(layer.Ready());
    ASSERT_FALSE(problems.empty());
    // The reported line must be the file's own seventh line, the undeclaredGain line, counted from
    // the top of the file.
    EXPECT_EQ(problems[0].rfind(file + ":7: error: ", 0), 0u) << problems[0];
    // Nothing is drawn by a shader that did not build.
    Clear(RGBA{0.2f, 0.2f, 0.2f});
    DrawLayer(layer, 0.0);
    EXPECT_TRUE(Near(ReadPixel(400, 300), RGBA{0.2f, 0.2f, 0.2f}));
}

TEST_F(ShaderGL, ARebuildThatFailsKeepsTheLastGoodShader)
{
    auto layer = Layer("fragColor = vec4(0.0, 1.0, 0.0, 1.0);");
    // The missing semicolon makes the rebuild fail; the shader built earlier must still draw
    // green.
    Write("effect.glsl", "void mainImage(out vec4 fragColor, in vec2 fragCoord)\n{\n fragColor = vec4(1.0, 0.0, 0.0, 1.0)\n}\n");
    std::vector<std::string> problems;
    EXPECT_FALSE(layer->Rebuild(problems));
    ASSERT_FALSE(problems.empty());
    EXPECT_NE(problems[0].find("effect.glsl:"), std::string::npos) << problems[0];
    Clear();
    DrawLayer(*layer, 0.0);
    EXPECT_TRUE(Near(ReadPixel(400, 300), RGBA{0, 1, 0}));
    // A valid rewrite followed by Rebuild swaps in the new shader without a new Load.
    Write("effect.glsl", "void mainImage(out vec4 fragColor, in vec2 fragCoord)\n{\n fragColor = vec4(0.0, 0.0, 1.0, 1.0);\n}\n");
    problems.clear();
    EXPECT_TRUE(layer->Rebuild(problems));
    DrawLayer(*layer, 0.0);
    EXPECT_TRUE(Near(ReadPixel(400, 300), RGBA{0, 0, 1}));
}

TEST_F(ShaderGL, ShaderFilesThatMayNotBeReadAreRefusedWithTheirName)
{
    const showfiles::ShowFolderReads heldShow;   // as the player holds it
    const std::string outside = (fs::temp_directory_path() / ("outside-" + std::to_string(getpid()) + ".glsl")).string();
    std::ofstream(outside) << "void mainImage(out vec4 c, in vec2 p) { c = vec4(1.0); }\n";
    struct Case {
        std::string file, words;
    } cases[] = {
        {outside, "leaves the show's folder"},
        {folder + "/missing.glsl", "missing.glsl"},
        {Write("zero.glsl", std::string("void mainImage(out vec4 c, in vec2 p) {}\0junk", 45)), "zero byte"},
        {Write("huge.glsl", std::string(std::size_t(2) << 20, ' ')), "huge.glsl"},
    };
    for (const Case& c : cases) {
        shaderfx::ShaderSettings settings;
        settings.file = c.file;
        shaderfx::ShaderLayer layer;
        std::vector<std::string> problems;
        EXPECT_FALSE(layer.Load(settings, problems)) << c.file;
        // Each file gives exactly one problem.
        ASSERT_EQ(problems.size(), 1u) << c.file;
        EXPECT_NE(problems[0].find(c.words), std::string::npos) << problems[0];
    }
    fs::remove(outside);
}

TEST_F(ShaderGL, APictureThatDoesNotLoadIsNamedAndItsChannelIsBlack)
{
    const showfiles::ShowFolderReads heldShow;   // as the player holds it
    gltest::WriteSolidJpeg(fs::path(folder) / "good.jpg", 16, {200, 100, 50});
    // The whole good JPEG is read, so that cut.jpg can be written as its first half.
    const std::string good = TempDir::ReadFile(fs::path(folder) / "good.jpg");
    const std::string outside = (fs::temp_directory_path() / ("outside-" + std::to_string(getpid()) + ".jpg")).string();
    fs::copy_file(fs::path(folder) / "good.jpg", outside, fs::copy_options::overwrite_existing);
    struct Case {
        std::string file, words;
    } cases[] = {
        {folder + "/missing.png", "missing.png"},
        {Write("text.png", "no picture at all"), "is not a JPEG or PNG"},
        {Write("cut.jpg", good.substr(0, good.size() / 2)), "cut.jpg"},
        // A PNG header claiming 2147483647 x 2147483647 pixels (signature, IHDR, a zero CRC).
        {Write("header.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\x7f\xff\xff\xff\x7f\xff\xff\xff\x08\x06\0\0\0\0\0\0\0", 33)),
         "header.png"},
        {outside, "leaves the show's folder"},
    };
    for (const Case& c : cases) {
        shaderfx::ShaderSettings settings;
        settings.channels[0].kind = shaderfx::ChannelKind::picture;
        settings.channels[0].file = c.file;
        settings.file = Write("effect.glsl", "void mainImage(out vec4 fragColor, in vec2 fragCoord)\n{\n"
                                         "fragColor = texture(iChannel0, vec2(0.5)) + vec4(0.0, 0.0, iChannelResolution[0].x, 1.0);\n}\n");
        shaderfx::ShaderLayer layer;
        std::vector<std::string> problems;
        // A failed picture does not stop the load; it yields one problem, which names the shader
        // file and iChannel0.
        EXPECT_TRUE(layer.Load(settings, problems)) << c.file << ": the shader runs without the picture";
        ASSERT_EQ(problems.size(), 1u) << c.file;
        EXPECT_EQ(problems[0].rfind(settings.file + ": error: iChannel0: ", 0), 0u) << problems[0];
        EXPECT_NE(problems[0].find(c.words), std::string::npos) << problems[0];
        Clear(RGBA{0.5f, 0.5f, 0.5f});
        DrawLayer(layer, 0.0);
        EXPECT_TRUE(Near(ReadPixel(400, 300), RGBA{0, 0, 0})) << c.file << ": black, resolution 0";
    }
    fs::remove(outside);
}

TEST_F(ShaderGL, TheMusicChannelHoldsTheSpectrumAndWaveformOfTheTime)
{
    soundtest::Tone tone;
    tone.channels = 1;
    tone.seconds = 1.0;
    tone.frequency = 2000.0;
    const std::string music = folder + "/tone.wav";
    ASSERT_TRUE(soundtest::WriteTone(music, SF_FORMAT_WAV | SF_FORMAT_PCM_16, tone));
    const std::vector<int16_t> samples = soundtest::ToneSamples(tone);
    MusicChannel channel;
    channel.SetMusic(music.c_str());

    shaderfx::ShaderSettings settings;
    settings.channels[3].kind = shaderfx::ChannelKind::music;
    // The row at v 0.25 is the spectrum and the row at v 0.75 the waveform; blue of 0.5 means
    // iSampleRate is 44100.
    auto layer = Layer("float x = fragCoord.x / 512.0;\n"
                       "fragColor = vec4(texture(iChannel3, vec2(x, 0.25)).x, texture(iChannel3, vec2(x, 0.75)).x,\n"
                       "                 iSampleRate / 88200.0, 1.0);",
                       settings);
    const double seconds = 0.5;
    shaderfx::FrameInputs inputs;
    inputs.seconds = seconds;
    inputs.music = &channel;
    Clear();
    // With a 512 x 4 viewport, pixel column bin has x = (bin + 0.5) / 512, the centre of texel
    // bin, so column bin reads bin bin of each row.
    glViewport(0, 0, 512, 4);
    layer->Draw(inputs, 1.0f, 3, 800.0f, 600.0f);
    glViewport(0, 0, 800, 600);

    // The same rows computed here from the samples the file was written from.
    const int64_t end = std::llround(seconds * tone.rate);
    std::vector<float> window(musicfx::kWindow);
    for (int i = 0; i < musicfx::kWindow; ++i) window[std::size_t(i)] = samples[std::size_t(end - musicfx::kWindow + i)] / 32768.0f;
    musicfx::MusicRows rows;
    std::vector<std::complex<float>> scratch;
    musicfx::AnalyseWindow(window.data(), rows, scratch);
    const int peak = int(std::lround(tone.frequency * musicfx::kWindow / tone.rate));
    // Bins next to the peak, far from it and at both ends are compared against rows computed from
    // the written samples.
    for (int bin : {0, 10, peak - 1, peak, peak + 1, 300, 511}) {
        const RGBA expected{rows.spectrum[bin] / 255.0f, rows.waveform[bin] / 255.0f, 0.5f};
        EXPECT_TRUE(Near(ReadPixel(bin, 1), expected)) << "bin " << bin;
    }
    EXPECT_GT(rows.spectrum[peak], 200) << "the tone is loud in its bin";
    EXPECT_LT(rows.spectrum[300], 50);
}

TEST_F(ShaderGL, TheReaderSetsShadersUpAndSaysOnceWhenTheDriverHasNone)
{
    Write("a.glsl", "uniform float gain;\nvoid mainImage(out vec4 c, in vec2 p) { c = vec4(gain, 0.0, 0.0, 1.0); }\n");
    // Object one gives two messages: index 7 and kind "sound" are refused, while index 0 stays
    // music. The z values 20 and 21 put the objects in skins[20] and skins[21].
    const std::string script = "<demoproject><engine2D>"
                               "<object class=\"shader\" name=\"one\" z=\"20\" file=\"" + folder + "/a.glsl\" gain=\"0.75\">"
                               "<channel index=\"0\" kind=\"music\"/><channel index=\"7\" kind=\"music\"/>"
                               "<channel index=\"1\" kind=\"sound\"/></object>"
                               "<object class=\"shader\" name=\"two\" z=\"21\" file=\"" + folder + "/a.glsl\"/>"
                               "</engine2D></demoproject>";
    TiXmlDocument document;
    document.Parse(script.c_str());
    const script2d::Script parsed = script2d::Parse2DScript(document);
    ASSERT_EQ(parsed.objects.size(), 2u);
    EXPECT_EQ(parsed.objects[0].kind, script2d::Kind::shader);
    EXPECT_EQ(parsed.objects[0].shader.channels[0].kind, shaderfx::ChannelKind::music);
    EXPECT_EQ(parsed.objects[0].shader.channels[1].kind, shaderfx::ChannelKind::none);
    EXPECT_EQ(parsed.objects[0].messages.size(), 2u);   // index 7, kind "sound"

    Object2D flashes[script2d::kFlashSlots], skins[script2d::kSkinSlots], layers[script2d::kLayerSlots];
    {
        // Scoped, so messages from the first Apply are not counted by the check after the second.
        gltest::Messages messages;
        script2d::Apply2DScript(parsed, {flashes, skins, layers});
        ASSERT_TRUE(skins[20].shader && skins[20].shader->Ready());
        skins[20].Start();
        skins[20].alpha = 1.0f;
        skins[20].SetBlendMode(3);
        shaderfx::FrameInputs inputs;
        Clear();
        // The viewport is set back to the full window before reading, in case Draw left it
        // changed.
        skins[20].Draw(&inputs);
        glViewport(0, 0, 800, 600);
        EXPECT_TRUE(Near(ReadPixel(400, 300), RGBA{0.75f, 0.0f, 0.0f})) << "the attribute gain is the uniform's value";
    }
    // With shaders switched off, applying the same script must give exactly one message for both
    // shader objects and leave neither slot with a shader.
    gl2d::SetShadersDisabled(true);
    gltest::Messages messages;
    script2d::Apply2DScript(parsed, {flashes, skins, layers});
    EXPECT_EQ(messages.Count("Shader", shaderfx::kNoShaders), 1) << "one message for both shaders";
    EXPECT_FALSE(skins[20].shader);
    EXPECT_FALSE(skins[21].shader);
}

}  // namespace
