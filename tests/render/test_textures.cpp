// Texture files from Data/: missing, odd-sized, greyscale and corrupt JPEGs, the upload
// rule for mipmaps, the alpha merge and the glow textures.
#include "../common/ImageFixtures.h"
#include "RenderFixtures.h"
#include "VEK_FileReports.h"
#include "VEK_MeshDraw.h"
#include "VEK_RenderState.h"
#include "VEK_Scene.h"
#include "VEK_SceneDraw.h"
#include "VEK_Textures.h"
#include "vekPlatform.h"

#include <sys/stat.h>

namespace {
using namespace render;

// Fixture: each test gets a fresh temporary folder with a Data subfolder and runs with that folder
// as the working directory, so relative texture names such as "Data/x.jpg" resolve inside it and
// nothing outside it is touched.
class Textures : public RenderTest {
protected:
    void SetUp() override
    {
        // The base setup runs before the folder is prepared, and the base teardown runs only after
        // the working directory has been restored.
        RenderTest::SetUp();
        std::filesystem::create_directories(dir / "Data");
        // ScopedChdir is held through a unique_ptr so TearDown can end it at a chosen moment,
        // before the base teardown runs and while dir still exists.
        chdir_ = std::make_unique<ScopedChdir>(dir.path());
    }
    void TearDown() override
    {
        // Resetting first returns to the previous working directory while the temporary folder
        // still exists; dir itself is destroyed afterwards, with the fixture.
        chdir_.reset();
        RenderTest::TearDown();
    }
    // Names are given relative to Data/, the folder the loader reads from, as the "Data/..." paths
    // in its messages show.
    void WriteData(const std::string& name, const std::string& bytes) { dir.write("Data/" + name, bytes); }

    // Reads back the minification filter that the upload chose; as a side effect it leaves the
    // texture bound on GL_TEXTURE_2D.
    static GLint MinFilter(GLuint texture)
    {
        GLint filter = 0;
        glBindTexture(GL_TEXTURE_2D, texture);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
        return filter;
    }
    // GL reports a width of 0 for a mip level that was never specified, which is how the tests
    // detect that mipmaps are absent.
    static GLint LevelWidth(GLuint texture, int level)
    {
        GLint width = 0;
        glBindTexture(GL_TEXTURE_2D, texture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
        return width;
    }

    // Members are destroyed in reverse order, so chdir_ would end before dir even without the
    // explicit reset.
    TempDir dir;
    std::unique_ptr<ScopedChdir> chdir_;
};

TEST_F(Textures, MissingFileShowsOneMessageWithThePathAndDrawingGoesOn)
{
    Messages messages;
    auto material = MakeMaterial("m", {1, 1, 1, 1}, {1, 1, 1, 1});
    material->setTextureFile(0, "nothere.jpg");
    // Messages collects the reports made while it lives; the single expected report comes from
    // setTextureFile, which means the file is loaded at that call.
    ASSERT_EQ(messages.all().size(), 1u);
    EXPECT_EQ(messages.all()[0].caption, "JPG Handler");
    EXPECT_EQ(messages.all()[0].text, "vek engine: Fatal Error,Cannont Find texture bitmap file Data/nothere.jpg");
    EXPECT_FALSE(material->image.loaded);
    // Uploading a material whose image did not load leaves textureName at 0, which GL treats as no
    // texture.
    UploadMaterialTexture(*material);
    EXPECT_EQ(material->textureName, 0u);
    auto quad = MakeQuads("q", {{-1, -1, 1, 1}}, material.get());
    DrawObject(*quad);
    EXPECT_TRUE(Near(Centre(), {1, 1, 1, 1})) << "drawn untextured in the current colour";
}

// An 8 x 8 image gets a full chain of levels 8, 4, 2 and 1, so level 3 is 1 pixel wide; a 3 x 5
// image gets a single level.
TEST_F(Textures, SquareImagesGetMipmapsOthersOneLinearLevel)
{
    WriteData("odd.jpg", fixtures::Jpeg(fixtures::Solid(3, 5, 200, 100, 50), 3, 5));
    WriteData("square.jpg", fixtures::Jpeg(fixtures::Solid(8, 8, 200, 100, 50), 8, 8));
    auto odd = MakeMaterial("odd", {1, 1, 1, 1}, {1, 1, 1, 1});
    auto square = MakeMaterial("square", {1, 1, 1, 1}, {1, 1, 1, 1});
    odd->setTextureFile(0, "odd.jpg");
    square->setTextureFile(0, "square.jpg");
    ASSERT_TRUE(odd->image.loaded);
    EXPECT_EQ(odd->image.width, 3u);
    EXPECT_EQ(odd->image.height, 5u);
    // Pixels are tightly packed RGB: 3 x 5 pixels at 3 bytes each is 45 bytes, with no row
    // padding.
    EXPECT_EQ(odd->image.pixels.size(), 3u * 5u * 3u);
    UploadMaterialTexture(*odd);
    UploadMaterialTexture(*square);
    EXPECT_EQ(MinFilter(odd->textureName), GL_LINEAR);
    EXPECT_EQ(LevelWidth(odd->textureName, 0), 3);
    EXPECT_EQ(LevelWidth(odd->textureName, 1), 0) << "no mipmaps for a 3 x 5 image";
    EXPECT_EQ(MinFilter(square->textureName), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(LevelWidth(square->textureName, 3), 1);
    // The 3 x 5 texture draws: every row of 9 bytes is read as it is stored.
    auto quad = MakeQuads("q", {{-1, -1, 1, 1}}, odd.get());
    DrawObject(*quad);
    // A JPEG of a solid colour need not decode to exactly that colour, hence the allowance of 4.
    EXPECT_TRUE(Near(Centre(), Bytes(200, 100, 50), 4));
}

TEST_F(Textures, GreyscaleJpegIsExpandedToRgb)
{
    WriteData("grey.jpg",
              fixtures::Jpeg(fixtures::Gradient(16, 16), 16, 16, fixtures::Kind::greyscale));
    TextureImage image;
    LoadTexture(image, "grey.jpg");
    ASSERT_TRUE(image.loaded);
    // The greyscale source is expanded to three bytes per pixel: 16 x 16 x 3 is 768 bytes.
    ASSERT_EQ(image.pixels.size(), 16u * 16u * 3u);
    bool anyGrey = false;
    for (std::size_t i = 0; i < image.pixels.size(); i += 3) {
        EXPECT_EQ(image.pixels[i], image.pixels[i + 1]);
        EXPECT_EQ(image.pixels[i], image.pixels[i + 2]);
        // Without this flag an all-black result would also pass the equal-channel checks, because
        // every channel would be 0.
        anyGrey = anyGrey || image.pixels[i] > 0;
    }
    EXPECT_TRUE(anyGrey);
}

// A cut or corrupt image is left out whole, with one message naming it, however many
// materials name it.
TEST_F(Textures, CorruptJpegLoadsNothingAndIsReportedOnce)
{
    // The three files are a 40-byte header cut, 300 copies of one byte with no JPEG structure, and
    // the first half of a valid file.
    const std::string good = fixtures::Jpeg(fixtures::Solid(16, 16, 10, 20, 30), 16, 16);
    WriteData("header.jpg", good.substr(0, 40));
    WriteData("noise.jpg", std::string(300, '\x5a'));
    WriteData("cut.jpg", good.substr(0, good.size() / 2));
    Messages messages;
    for (const char* name : {"header.jpg", "noise.jpg", "cut.jpg"}) {
        SCOPED_TRACE(name);
        auto material = MakeMaterial("m", {1, 1, 1, 1}, {1, 1, 1, 1});
        material->setTextureFile(0, name);
        EXPECT_FALSE(material->image.loaded);
        UploadMaterialTexture(*material);
        EXPECT_EQ(material->textureName, 0u);
        auto quad = MakeQuads("q", {{-1, -1, 1, 1}}, material.get());
        DrawObject(*quad);
        // A second material naming the same file must also fail, and must add no message of its
        // own.
        auto again = MakeMaterial("again", {1, 1, 1, 1}, {1, 1, 1, 1});
        again->setTextureFile(0, name);
        EXPECT_FALSE(again->image.loaded);
    }
    // Six attempts produce only three messages: reports are kept per file name, not per material.
    ASSERT_EQ(messages.all().size(), 3u);
    const char* reasons[] = {"Premature end of JPEG file", "Not a JPEG file", "Premature end of JPEG file"};
    const char* names[] = {"header.jpg", "noise.jpg", "cut.jpg"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(messages.all()[i].caption, "JPG Handler");
        // rfind(prefix, 0) returns 0 only when the text starts with prefix, so this is a prefix
        // match that leaves the rest of the decoder's reason free.
        EXPECT_EQ(messages.all()[i].text.rfind(std::string("vek engine: texture file Data/") + names[i] +
                                                   " is damaged and was not loaded (" + reasons[i], 0),
                  0u)
            << messages.all()[i].text;
    }
}

// A scene names its bitmaps: one that leads out of the show's folder, by ".." or through a
// link, is not read (a picture of the user's would be drawn, and recorded); one message
// names it. A link that stays inside is read.
TEST_F(Textures, BitmapsOutsideTheShowAreNotRead)
{
    // elsewhere is a second temporary folder outside dir; it holds the same picture as own.jpg, so
    // only the file's location decides whether it is read.
    TempDir elsewhere;
    const std::string picture = fixtures::Jpeg(fixtures::Solid(16, 16, 10, 20, 30), 16, 16);
    elsewhere.write("private.jpg", picture);
    WriteData("own.jpg", picture);
    std::filesystem::create_symlink(elsewhere / "private.jpg", dir / "Data/linked-out.jpg");
    // A relative symlink target resolves against the link's own folder, so linked-in.jpg points at
    // Data/own.jpg.
    std::filesystem::create_symlink("own.jpg", dir / "Data/linked-in.jpg");
    // upwards is the path from Data to the outside picture, made of ".." steps, so it escapes
    // without using any link.
    const std::string upwards = std::filesystem::relative(elsewhere / "private.jpg", dir / "Data").string();
    const struct {
        std::string name;
        bool read;
    } cases[] = {{upwards, false}, {"linked-out.jpg", false}, {"linked-in.jpg", true}, {"own.jpg", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Messages is scoped to each case, so every case's count starts at zero.
        Messages messages;
        auto material = MakeMaterial("m", {1, 1, 1, 1}, {1, 1, 1, 1});
        material->setTextureFile(0, c.name);
        EXPECT_EQ(material->image.loaded, c.read);
        if (c.read) {
            EXPECT_TRUE(messages.all().empty());
            continue;
        }
        ASSERT_EQ(messages.all().size(), 1u);
        EXPECT_EQ(messages.all()[0].text, "vek engine: texture file Data/" + c.name +
                                              " is damaged and was not loaded (Data/" + c.name +
                                              " leaves the show's folder).");
    }
}

// Decoded textures count against the process's one image budget, the 2D side's too: one
// whose header claims more than is left is never decoded (one message), a loaded one holds
// its bytes until it is freed. A FIFO in place of a texture is refused, not waited on.
TEST_F(Textures, TexturesCountAgainstTheImageBudgetAndOnlyFilesAreRead)
{
    WriteData("small.jpg", fixtures::Jpeg(fixtures::Solid(16, 16, 10, 20, 30), 16, 16));
    // A read from a FIFO with no writer would block, so this test would hang if the loader opened
    // the pipe and read from it.
    ASSERT_EQ(mkfifo((dir / "Data/pipe.jpg").c_str(), 0600), 0);
    // The RGB pixels and the texture made of them: RGBA, a third more for the mipmaps.
    constexpr std::size_t kBytes = 16 * 16 * 3 + 16 * 16 * 4 * 4 / 3;
    // kBytes works out to 768 + 1365 = 2133: 16 x 16 x 4 is 1024, and 1024 x 4 / 3 rounds down to
    // 1365 in integer division.
    const std::size_t before = plat::ImageMemoryInUse();
    const std::size_t cap = plat::ImageMemoryCap();
    Messages messages;
    {
        TextureImage image;
        LoadTexture(image, "small.jpg");
        ASSERT_TRUE(image.loaded);
        EXPECT_EQ(plat::ImageMemoryInUse(), before + kBytes);
        // Both counters read the same total, so the 3D textures and the 2D images draw on one
        // shared budget.
        EXPECT_EQ(k2d::ImageBudget::Show().InUse(), before + kBytes);   // the 2D readers' view of it
    }
    // When image leaves the scope above, every byte it had counted is returned.
    EXPECT_EQ(plat::ImageMemoryInUse(), before);
    // A cap one byte short of the load's cost forces a refusal; the old cap is restored right
    // after the load so later loads are not affected.
    plat::SetImageMemoryCap(before + kBytes - 1);
    TextureImage refused;
    LoadTexture(refused, "small.jpg");
    plat::SetImageMemoryCap(cap);
    EXPECT_FALSE(refused.loaded);
    EXPECT_TRUE(refused.pixels.empty());
    // The refused load leaves usage unchanged and its pixels empty, so the check happens before
    // any decoding takes place.
    EXPECT_EQ(plat::ImageMemoryInUse(), before);
    TextureImage pipe;
    LoadTexture(pipe, "pipe.jpg");
    EXPECT_FALSE(pipe.loaded);
    // The successful first load reports nothing, so the two messages are the budget refusal and
    // the pipe, in that order.
    ASSERT_EQ(messages.all().size(), 2u);
    EXPECT_NE(messages.all()[0].text.find("texture file Data/small.jpg (16 x 16 pixels) was not loaded: the show's images "
                                          "would use more than"),
              std::string::npos)
        << messages.all()[0].text;
    EXPECT_NE(messages.all()[1].text.find("Data/pipe.jpg is not a regular file"), std::string::npos)
        << messages.all()[1].text;
}

// Many textures against a small budget: those that fit hold their pixels and their
// uploaded copy (with mipmaps when square) until they are freed; each one past the budget
// is one message and is not decoded.
TEST_F(Textures, TexturesPastTheBudgetAreRefusedOneMessageEach)
{
    // Both shapes have 4096 pixels; only the square one gets mipmaps, so the two differ in what
    // each texture costs.
    const struct {
        std::uint32_t width, height;
    } sizes[] = {{64, 64}, {128, 32}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        const std::size_t pixels = std::size_t(size.width) * size.height;
        // For 64 x 64, each is 12288 + 21845 = 34133 bytes; for 128 x 32, it is 12288 + 16384 =
        // 28672 bytes.
        const std::size_t each = pixels * 3 + (size.width == size.height ? pixels * 4 * 4 / 3 : pixels * 4);
        for (int i = 0; i < 5; ++i)
            WriteData("t" + std::to_string(i) + ".jpg",
                      fixtures::Jpeg(fixtures::Solid(size.width, size.height, 10, 20, 30), size.width, size.height));
        const std::size_t before = plat::ImageMemoryInUse();
        const std::size_t cap = plat::ImageMemoryCap();
        // The cap leaves room for three and a half textures: t3 and t4 are both refused, and the
        // half left over is never partly used.
        plat::SetImageMemoryCap(before + 3 * each + each / 2);
        filereports::Forget();   // the same names are refused again in the next round
        Messages messages;
        {
            // The images live in this scope so that they are all freed before usage is compared
            // with before again.
            std::vector<TextureImage> images(5);
            int loaded = 0;
            for (int i = 0; i < 5; ++i) {
                LoadTexture(images[std::size_t(i)], "t" + std::to_string(i) + ".jpg");
                loaded += images[std::size_t(i)].loaded ? 1 : 0;
            }
            EXPECT_EQ(loaded, 3);
            // Exactly three times each is in use, so the refused textures hold nothing of the
            // budget.
            EXPECT_EQ(plat::ImageMemoryInUse(), before + 3 * each);
            ASSERT_EQ(messages.all().size(), 2u);
            EXPECT_NE(messages.all()[0].text.find("texture file Data/t3.jpg"), std::string::npos) << messages.all()[0].text;
            EXPECT_NE(messages.all()[1].text.find("texture file Data/t4.jpg"), std::string::npos) << messages.all()[1].text;
            for (int i = 3; i < 5; ++i) EXPECT_TRUE(images[std::size_t(i)].pixels.empty());
        }
        plat::SetImageMemoryCap(cap);
        EXPECT_EQ(plat::ImageMemoryInUse(), before);
    }
}

TEST_F(Textures, AlphaMergeTakesSubMaterialOnesRedAndRefusesTallImages)
{
    auto material = MakeMaterial("m", {1, 1, 1, 1}, {1, 1, 1, 1});
    // The main image is 2 x 2 of (10, 20, 30); sub-material 1's image below gives the alpha
    // through its red byte, 77.
    FillImage(*material, Bytes(10, 20, 30), 2, 2);
    AddSub(*material, 1, Bytes(77, 0, 0));
    FillImage(*material->slot(1), Bytes(77, 1, 2), 2, 2);
    UploadMaterialTexture(*material);
    // After the merge each pixel is R, G, B and then the sub-material's red: 2 x 2 x 4 is 16
    // bytes, pixel 0 is 10, 20, 30 and 77.
    MergeAlpha(*material);
    ASSERT_TRUE(material->rgbaDone);
    ASSERT_EQ(material->image.pixels.size(), 16u);
    EXPECT_EQ(material->image.pixels[0], 10);
    EXPECT_EQ(material->image.pixels[3], 77);
    GLint alphaSize = 0;
    glBindTexture(GL_TEXTURE_2D, material->textureName);
    // The texture uploaded before the merge now reports alpha bits, so the merge also replaces the
    // GL texture.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE, &alphaSize);
    EXPECT_GT(alphaSize, 0);

    auto tall = MakeMaterial("tall", {1, 1, 1, 1}, {1, 1, 1, 1});
    FillImage(*tall, Bytes(10, 20, 30), 1, 2048);
    AddSub(*tall, 1, Bytes(77, 0, 0));
    FillImage(*tall->slot(1), Bytes(77, 0, 0), 1, 2048);
    UploadMaterialTexture(*tall);
    MergeAlpha(*tall);
    // A 1 x 2048 pair is not merged; the image stays RGB at 2048 x 3 = 6144 bytes.
    EXPECT_FALSE(tall->rgbaDone);
    EXPECT_EQ(tall->image.pixels.size(), 2048u * 3u);

    auto small = MakeMaterial("small", {1, 1, 1, 1}, {1, 1, 1, 1});
    FillImage(*small, Bytes(10, 20, 30), 4, 4);
    AddSub(*small, 1, Bytes(77, 0, 0));
    FillImage(*small->slot(1), Bytes(77, 0, 0), 2, 2);
    // This material is never uploaded; the merge still checks the sizes first and refuses a
    // sub-material image of 2 x 2 against a 4 x 4 image.
    MergeAlpha(*small);
    EXPECT_FALSE(small->rgbaDone) << "sub-material 1's image is too small";
}

// The RGBA copy the alpha merge makes is a byte more a pixel: with no room left for it the
// material keeps its RGB texture, said once.
TEST_F(Textures, AlphaMergeWithoutRoomInTheBudgetKeepsTheTexture)
{
    auto material = MakeMaterial("m", {1, 1, 1, 1}, {1, 1, 1, 1});
    FillImage(*material, Bytes(10, 20, 30), 2, 2);
    material->image.fileName = "m.jpg";
    AddSub(*material, 1, Bytes(77, 0, 0));
    FillImage(*material->slot(1), Bytes(77, 1, 2), 2, 2);
    UploadMaterialTexture(*material);
    const std::size_t cap = plat::ImageMemoryCap();
    plat::SetImageMemoryCap(plat::ImageMemoryInUse() + 3);   // a pixel short of the four bytes needed
    Messages messages;
    MergeAlpha(*material);
    // The cap is restored before the checks so that the second merge below has room.
    plat::SetImageMemoryCap(cap);
    EXPECT_FALSE(material->rgbaDone);
    // The image keeps its 2 x 2 x 3 = 12 RGB bytes after the refused merge.
    EXPECT_EQ(material->image.pixels.size(), 12u);
    ASSERT_EQ(messages.all().size(), 1u);
    EXPECT_NE(messages.all()[0].text.find("texture file Data/m.jpg (2 x 2 pixels) is drawn without its sub-material's "
                                          "alpha: the show's images would use more than"),
              std::string::npos)
        << messages.all()[0].text;
    MergeAlpha(*material);   // with room again it merges, and holds the byte more
    EXPECT_TRUE(material->rgbaDone);
    // The merged image holds one byte more for each of its 4 pixels.
    EXPECT_EQ(material->image.memory.Bytes(), 4u);
}

TEST_F(Textures, GlowTexturesOfEachLightAndAWhiteOneForAMissingImage)
{
    // Only raw1.bin is written; raw2.bin is missing, so each light's second glow texture is a 1 x
    // 1 white one.
    WriteData("raw1.bin", fixtures::Jpeg(fixtures::Solid(8, 4, 250, 200, 100), 8, 4));
    Messages messages;
    const float colour[3] = {1, 1, 1};
    OmniLight first("Omni01", colour, 1, Vector3(0, 0, 0), GL_LIGHT0);
    OmniLight second("Omni02", colour, 1, Vector3(0, 0, 0), GL_LIGHT1);
    CreateGlowTextures(first);
    CreateGlowTextures(second);
    EXPECT_EQ(messages.Count("JPG Handler", "vek engine: Fatal Error,Cannont Find texture bitmap file Data/raw2.bin"),
              1) << "each light decodes its own copy; the missing file is reported once";
    EXPECT_EQ(messages.all().size(), 1u);
    // Lights set up one by one each get their own texture names.
    EXPECT_NE(first.glowTexture1, second.glowTexture1);
    EXPECT_EQ(LevelWidth(first.glowTexture1, 0), 8);
    EXPECT_EQ(MinFilter(first.glowTexture1), GL_LINEAR);
    EXPECT_EQ(LevelWidth(first.glowTexture2, 0), 1);
    unsigned char texel[3] = {};
    glBindTexture(GL_TEXTURE_2D, first.glowTexture2);
    // Reads back the single texel of the white fallback texture.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texel);
    EXPECT_EQ(texel[0], 255);
    EXPECT_EQ(texel[2], 255);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), first.glowTexture2);
}

// "raw1.bin" and "raw2.bin" are the same files for every light: a scene decodes and
// uploads them once, however many lights it has (8,000 lights of an imported scene
// otherwise held 8,000 copies and took the whole image memory of the show).
TEST_F(Textures, TheLightsOfASceneShareOneDecodedPairOfGlowImages)
{
    WriteData("raw1.bin", fixtures::Jpeg(fixtures::Solid(8, 4, 250, 200, 100), 8, 4));
    WriteData("raw2.bin", fixtures::Jpeg(fixtures::Solid(4, 4, 10, 20, 30), 4, 4));
    Scene scene("no-such-scene.vek", "scene");
    const float colour[3] = {1, 1, 1};
    for (int i = 0; i < 3; ++i)
        scene.omniLights.insert(new OmniLight("Omni0" + std::to_string(i), colour, 1, Vector3(0, 0, 0), GL_LIGHT0 + i));
    // What one light's pair holds of the image memory, measured on a light of its own.
    OmniLight lone("Lone", colour, 1, Vector3(0, 0, 0), GL_LIGHT7);
    // The lone light's cost is measured on the same budget the scene draws on, so onePair is the
    // size of one decoded pair.
    std::size_t before = k2d::ImageBudget::Show().InUse();
    CreateGlowTextures(lone);
    const std::size_t onePair = k2d::ImageBudget::Show().InUse() - before;
    EXPECT_GT(onePair, 0u);
    before = k2d::ImageBudget::Show().InUse();
    CreateSceneGlowTextures(scene);
    // Three lights of the scene add exactly one pair between them.
    EXPECT_EQ(k2d::ImageBudget::Show().InUse() - before, onePair);
    const OmniLight& first = *scene.findOmniLight("Omni00");
    // Every light gets the shared texture names and its own glowImages entries marked as loaded.
    for (OmniLight* light : scene.omniLights.each<OmniLight>()) {
        EXPECT_EQ(light->glowTexture1, first.glowTexture1) << light->name;
        EXPECT_EQ(light->glowTexture2, first.glowTexture2) << light->name;
        EXPECT_TRUE(light->glowImages[0].loaded && light->glowImages[1].loaded) << light->name;
    }
    EXPECT_EQ(LevelWidth(first.glowTexture1, 0), 8);
    EXPECT_EQ(LevelWidth(first.glowTexture2, 0), 4);
}

}  // namespace

namespace {
using namespace render;

// Restores the driver's real extension string after each test, so that a fake list does not carry
// over into later tests.
class Capabilities : public RenderTest {
protected:
    void TearDown() override
    {
        UseDriverExtensions();
        RenderTest::TearDown();
    }
};

TEST_F(Capabilities, EveryMaterialWarnsWhenTheDriverHasNoSecondUnit)
{
    Messages messages;
    UseExtensionsForTest("GL_ARB_texture_env_combine GL_EXT_multitexture_like");
    for (int i = 0; i < 10; ++i) MakeMaterial("m" + std::to_string(i), {1, 1, 1, 1}, {1, 1, 1, 1});
    // Ten materials give ten warnings: the warning is not limited to once per process.
    EXPECT_EQ(messages.Count("vek Warning!", "vek engine: Warning. There's no second texture unit on this client"), 10);
    EXPECT_EQ(messages.all().size(), 10u);
}

TEST_F(Capabilities, DriverWithMultitextureResolvesTheEntryPointsQuietly)
{
    Messages messages;
    UseExtensionsForTest("GL_EXT_other NV_REGISTER_COMBINERS");
    MakeMaterial("m", {1, 1, 1, 1}, {1, 1, 1, 1});
    EXPECT_TRUE(messages.all().empty());
    // With this fake list the test expects multitexture to be reported as present, with no message
    // shown.
    EXPECT_TRUE(rgl::HasMultitexture());
}

TEST_F(Capabilities, NoExtensionStringEndsTheProcessWithMinusTwo)
{
    // The threadsafe style re-runs the test binary for the child instead of forking the current
    // process state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // An exit status is 8 bits, so an exit code of -2 is seen as 254.
    EXPECT_EXIT(
        {
            UseExtensionsForTest(nullptr);
            MakeMaterial("m", {1, 1, 1, 1}, {1, 1, 1, 1});
        },
        ::testing::ExitedWithCode(254),
        "\\[K3D Loading ERROR\\] vek engine: Fatal Error, glGetstring\\(GL_EXTENSIONS\\) failed, could not determine GL "
        "extensions");
}

}  // namespace
