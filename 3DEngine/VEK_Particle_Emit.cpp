/*
 * Runs each particle emitter in a scene and sets it up from the engine script. Load frees what an
 * earlier load made, takes the images from the K2D loader, sizes the pool with
 * particlepool::PoolSize and seeds each particle at the emitter's position. Update moves each
 * particle, fades and shrinks it, and hands it to Rebirth once its life drops below zero. Rebirth
 * draws the new launch velocity from the trace path when there is one. Draw saves the caller's
 * model-view into modelView_, which DrawSquares and DrawRays then use to place each particle in
 * eye space themselves. ReadParticleSettings and ConfigureEmitter turn a particle element into
 * set-up calls, optional packing and then Load.
 */
#include "VEK_Particle_Emit.h"

#include "VEK_K2DPack.h"
#include "VEK_K2DText.h"
#include "VEK_K2DTextures.h"
#include "VEK_ScriptNumber.h"
#include "VEK_ShowFiles.h"
#include "vekPlatform.h"

#include <tinyxml.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <new>

namespace {
// One call of the C library's generator, kept to 0 .. 32767 on every library so that
// ranges behave alike everywhere.
long long Random() { return std::rand() & 0x7FFF; }

// One random term: a random value modulo the divisor. A divisor of 0 (no range) gives
// 0; the generator is called all the same, so later draws do not depend on it.
long long RandomMod(long long divisor)
{
    const long long value = Random();
    // The value is never negative, so the remainder lies in 0 .. |divisor|-1 even for a negative
    // divisor: divisor -5 and value 7 give 2.
    return divisor == 0 ? 0 : value % divisor;
}

// Truncation toward zero that saturates instead of overflowing (NaN gives 0).
int Truncate(float value)
{
    if (std::isnan(value)) return 0;
    // float(INT_MAX) rounds up to 2147483648, so every value whose int conversion would overflow
    // is caught here.
    if (value >= float(INT_MAX)) return INT_MAX;
    if (value <= float(INT_MIN)) return INT_MIN;
    return int(value);
}

// Subtracting in long long keeps (INT_MIN, INT_MAX) from overflowing. (-5, 10) gives 15, and so
// does (10, -5).
int AbsoluteRange(int minimum, int maximum)
{
    const long long range = std::llabs(static_cast<long long>(minimum) - maximum);
    return range > INT_MAX ? INT_MAX : int(range);
}

// The eye-space position of a point under a column-major matrix.
void ToEye(const float (&m)[16], float x, float y, float z, float& ex, float& ey, float& ez)
{
    // The point is taken with w = 1 and the translation comes from m[12..14]. There is no
    // perspective divide.
    ex = m[0] * x + m[4] * y + m[8] * z + m[12];
    ey = m[1] * x + m[5] * y + m[9] * z + m[13];
    ez = m[2] * x + m[6] * y + m[10] * z + m[14];
}

// The four corners of a particle's square, in triangle-strip order.
void EmitSquare(const Particle& p, float ex, float ey, float ez)
{
    // Every corner shares the eye-space z, so the square always faces the camera, with side 2s.
    const float s = p.size;
    glColor4f(p.r, p.g, p.b, p.life);
    glTexCoord2f(1, 1);
    glVertex3f(ex + s, ey + s, ez);
    glTexCoord2f(0, 1);
    glVertex3f(ex - s, ey + s, ez);
    glTexCoord2f(1, 0);
    glVertex3f(ex + s, ey - s, ez);
    glTexCoord2f(0, 0);
    glVertex3f(ex - s, ey - s, ez);
}

// Additive, textured, unlit drawing that reads depth but does not write it.
void BeginParticleState(GLuint texture)
{
    glEnable(GL_DEPTH_TEST);
    // Nearer geometry still hides particles, but particles do not hide one another or what is
    // drawn after them.
    glDepthMask(GL_FALSE);
    // Restores the lighting enables in EndParticleState. The fog disable is not part of this
    // group.
    glPushAttrib(GL_LIGHTING_BIT);
    glDisable(GL_FOG);
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Additive blending: overlapping particles brighten, and the alpha (life) fades each one out.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_BLEND);
    // Lets Draw's glLoadIdentity be undone by EndParticleState's glPopMatrix.
    glPushMatrix();
}

// The state the mesh drawing goes on with after an emitter.
void EndParticleState()
{
    glPopMatrix();
    glDisable(GL_BLEND);
    glPopAttrib();
    // Whatever the pop restored, lighting and colour material end enabled, depth testing ends
    // disabled and depth writes end on.
    glEnable(GL_LIGHTING);
    glEnable(GL_COLOR_MATERIAL);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
}

const char* AttributeOr(const TiXmlElement& element, const char* name, const char* fallback)
{
    const char* value = element.Attribute(name);
    return value ? value : fallback;
}
float FloatOf(const TiXmlElement& element, const char* name) { return ScriptFloat(element.Attribute(name)); }
// A number beyond the int range is held at its end: "-2147483649" is no pool, never the
// largest one.
int IntOf(const TiXmlElement& element, const char* name) { return ScriptInt(element.Attribute(name)); }
bool Has(const TiXmlElement& element, const char* name) { return element.Attribute(name) != nullptr; }

// texturefile children past the sixteenth are ignored.
constexpr int kMaxTextureFiles = 16;
}  // namespace

ParticleEmitter::ParticleEmitter() = default;

ParticleEmitter::~ParticleEmitter()
{
    // Only the texture names Load took from the loader are deleted.
    if (textureCount_ > 0) glDeleteTextures(textureCount_, textures_);
}

void ParticleEmitter::SetAcceleration(float gx, float gy, float gz)
{
    accelX_ = gx;
    accelY_ = gy;
    accelZ_ = gz;
}

// Any axis other than 0 or 1 sets z, so axis 7 sets accelZ_.
void ParticleEmitter::SetAccelerationAxis(int axis, float g)
{
    (axis == 0 ? accelX_ : axis == 1 ? accelY_ : accelZ_) = g;
}

void ParticleEmitter::SetSizes(float maxSize, float minSize)
{
    // Truncated toward zero: 3.9 becomes 3, and -2.5 becomes -2.
    maxSize_ = Truncate(maxSize);
    minSize_ = Truncate(minSize);
}

void ParticleEmitter::SetBox(int minX, int minY, int minZ, int maxX, int maxY, int maxZ)
{
    boxMinX_ = minX, boxMinY_ = minY, boxMinZ_ = minZ;
    boxMaxX_ = maxX, boxMaxY_ = maxY, boxMaxZ_ = maxZ;
    // Rebirth places a particle at an offset of boxMin .. boxMin+range-1 on each axis. min 2 and
    // max 6 give offsets 2..5, and min 6 and max 2 give 6..9. With the defaults (min 1, range 0)
    // the offset is always 1.
    boxRangeX_ = AbsoluteRange(minX, maxX);
    boxRangeY_ = AbsoluteRange(minY, maxY);
    boxRangeZ_ = AbsoluteRange(minZ, maxZ);
}

void ParticleEmitter::SetSpeedDivisors(float sx, float sy, float sz)
{
    // Update divides the velocity by divisor*1000, so the added 0.01 keeps a 0 from dividing by
    // zero: sx = 0 gives a step of v/10.
    divisorX_ = sx + 0.01f;
    divisorY_ = sy + 0.01f;
    divisorZ_ = sz + 0.01f;
}

void ParticleEmitter::SetColour(float r, float g, float b)
{
    r_ = r;
    g_ = g;
    b_ = b;
}

void ParticleEmitter::SetTrace(float traceX, float traceY, int mode)
{
    // The path is made once, and later calls refill its channel 0.
    if (!path_) path_ = std::make_unique<LissaPath>();
    path_->Fill(Truncate(traceX), Truncate(traceY), 0, mode);
    path_->SetSpeed(1);
}

bool ParticleEmitter::Load(const char* fileName, int particleCount, int /*lifetime*/, const Vector3& position)
{
    x_ = position.x;
    y_ = position.y;
    z_ = position.z;
    // These flags are set before any step can fail, so a failed Load still reports Loaded and
    // Running. Its pool is empty, so Update and Draw loop over nothing.
    loaded_ = true;
    // Launch values that Rebirth replaces.
    launchX_ = 8120.0f;
    launchY_ = -5420.0f;
    running_ = true;

    // A second load replaces what the first made.
    if (textureCount_ > 0) glDeleteTextures(textureCount_, textures_);
    for (GLuint& texture : textures_) texture = 0;
    for (k2d::ImageMemory& memory : textureMemory_) memory.Reset();
    textureCount_ = 0;
    particles_.reset();
    particleCount_ = 0;

    k2d::ParticleTextures images;
    // On failure there are no textures and no pool.
    if (!k2d::LoadParticleImages(fileName, images)) return false;
    textureCount_ = images.count;
    for (int i = 0; i < images.count; ++i) {
        textures_[i] = images.textures[i];
        textureMemory_[i] = std::move(images.memory[i]);
    }

    particleCount = particlepool::PoolSize(particleCount);
    // A request that PoolSize turns into 0 builds no pool, though the textures stay loaded.
    if (particleCount == 0) return false;
    particles_.reset(new (std::nothrow) Particle[std::size_t(particleCount)]);
    if (!particles_) return false;
    particleCount_ = particleCount;
    // In long long, so maxSize_ - minSize_ cannot overflow.
    const long long sizeRange = static_cast<long long>(maxSize_) - minSize_;
    for (int i = 0; i < particleCount_; ++i) {
        Particle& p = particles_[i];
        p.alive = true;
        // Seed particles have zero velocity and acceleration and a decay of 0.2, so they reach
        // Rebirth within five or six updates.
        p.life = 1.0f;
        p.decay = 0.2f;
        p.r = p.g = p.b = 0.9f;
        // The starting size is below minSize_, and the shrink is below (max-min)/100. With min 10
        // and max 30, the size is 0..9 and the shrink is 0..0.19.
        p.size = float(RandomMod(minSize_));
        p.shrink = float(RandomMod(sizeRange)) / 100.0f;
        p.x = x_;
        p.y = y_;
        p.z = z_;
        p.reborn = false;
    }
    return true;
}

void ParticleEmitter::Update()
{
    if (!running_) return;
    for (int i = 0; i < particleCount_; ++i) {
        Particle& p = particles_[i];
        // The position moves with the old velocity before the acceleration is added.
        p.x += p.vx / (divisorX_ * 1000.0f);
        p.y += p.vy / (divisorY_ * 1000.0f);
        p.z += p.vz / (divisorZ_ * 1000.0f);
        p.vx += p.ax;
        p.vy += p.ay;
        p.vz += p.az;
        // A reborn particle gains 0.01 life on its first update instead of fading or shrinking.
        if (p.reborn) {
            p.life += 0.01f;
            p.reborn = false;
        } else {
            p.life -= p.decay;
            p.size -= p.shrink;
        }
        if (p.life < 0.0f) Rebirth(p);
    }
}

void ParticleEmitter::Rebirth(Particle& p)
{
    if (path_) {
        // The path's current point on channel 0 becomes the launch velocity, and the path steps on
        // for the next rebirth.
        path_->CurrentPoint(0, launchX_, launchY_);
        path_->Step(0);
    } else {
        launchX_ = launchY_ = 0.0f;   // no trace: a path of zeros
    }
    p.size = float(RandomMod(minSize_));
    p.shrink = float(RandomMod(static_cast<long long>(maxSize_) - minSize_)) / 100.0f;
    p.reborn = true;
    p.life = 1.0f;
    // The decay is 0.003..0.102, so a life of 1 lasts about 10 to 333 updates.
    p.decay = float(RandomMod(100)) / 1000.0f + 0.003f;
    p.x = x_ + float(RandomMod(boxRangeX_) + boxMinX_);
    p.y = y_ + float(RandomMod(boxRangeY_) + boxMinY_);
    p.z = z_ + float(RandomMod(boxRangeZ_) + boxMinZ_);
    p.vx = launchX_;
    p.vy = launchY_;
    p.vz = launchX_;
    // With the default 1.8, Truncate(2.8) is 2, so each acceleration term is 0 or 1.
    p.ax = float(RandomMod(Truncate(accelX_ + 1.0f)));
    p.ay = float(RandomMod(Truncate(accelY_ + 1.0f)));
    p.az = float(RandomMod(Truncate(accelZ_ + 1.0f)));
    p.r = 0.7f;
    p.g = 0.8f;
    p.b = 0.8f;
}

void ParticleEmitter::Draw()
{
    if (!visible_) return;
    // With no textures loaded, name 0 is bound.
    BeginParticleState(textureCount_ > 0 ? textures_[0] : 0);
    // Read after BeginParticleState's glPushMatrix, which copies the top, so this is the caller's
    // matrix.
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView_);
    // The vertices are then given already in eye space.
    glLoadIdentity();
    if (rays_)
        DrawRays();
    else
        DrawSquares();
    EndParticleState();
}

void ParticleEmitter::DrawSquares()
{
    for (int i = 0; i < particleCount_; ++i) {
        const Particle& p = particles_[i];
        if (!p.alive) continue;
        float ex, ey, ez;
        ToEye(modelView_, p.x, p.y, p.z, ex, ey, ez);
        // One strip per particle keeps the squares separate.
        glBegin(GL_TRIANGLE_STRIP);
        EmitSquare(p, ex, ey, ez);
        glEnd();
    }
}

void ParticleEmitter::DrawRays()
{
    // A single strip over every particle also joins each square's last corner to the next square's
    // first corner, so consecutive squares are linked into bands.
    glBegin(GL_TRIANGLE_STRIP);
    for (int i = 0; i < particleCount_; ++i) {
        const Particle& p = particles_[i];
        if (!p.alive) continue;
        float ex, ey, ez;
        ToEye(modelView_, p.x, p.y, p.z, ex, ey, ez);
        EmitSquare(p, ex, ey, ez);
    }
    glEnd();
}

ParticleSettings ReadParticleSettings(const TiXmlElement& e)
{
    ParticleSettings s;
    // Read whether or not the attribute is present.
    s.maxParts = IntOf(e, "maxparts");
    if (Has(e, "longeva")) s.longeva = FloatOf(e, "longeva");
    if ((s.hasAcceleration = Has(e, "gx"))) s.gx = FloatOf(e, "gx"), s.gy = FloatOf(e, "gy"), s.gz = FloatOf(e, "gz");
    if ((s.hasSizes = Has(e, "maxsize"))) s.maxSize = FloatOf(e, "maxsize"), s.minSize = FloatOf(e, "minsize");
    if ((s.hasSpawn = Has(e, "spawn"))) s.spawn = FloatOf(e, "spawn");
    // Any nonzero userays turns rays on.
    if ((s.hasRays = Has(e, "userays"))) s.rays = IntOf(e, "userays") != 0;
    if ((s.hasBox = Has(e, "minx"))) {
        s.minX = IntOf(e, "minx"), s.minY = IntOf(e, "miny"), s.minZ = IntOf(e, "minz");
        s.maxX = IntOf(e, "maxx"), s.maxY = IntOf(e, "maxy"), s.maxZ = IntOf(e, "maxz");
    }
    if ((s.hasSpeed = Has(e, "sx"))) s.sx = FloatOf(e, "sx"), s.sy = FloatOf(e, "sy"), s.sz = FloatOf(e, "sz");
    if ((s.hasColour = Has(e, "r"))) s.r = FloatOf(e, "r"), s.g = FloatOf(e, "g"), s.b = FloatOf(e, "b");
    if ((s.hasTrace = Has(e, "tracex")))
        s.traceX = FloatOf(e, "tracex"), s.traceY = FloatOf(e, "tracey"), s.mode = IntOf(e, "mode");
    s.fileName = AttributeOr(e, "filename", "");
    if (const TiXmlElement* texture = e.FirstChildElement("texture")) {
        // Only import="1" counts; any other value leaves import off.
        s.import = IntOf(*texture, "import") == 1;
        for (const TiXmlElement* file = texture->FirstChildElement("texturefile");
             file && int(s.textureFiles.size()) < kMaxTextureFiles; file = file->NextSiblingElement("texturefile"))
            s.textureFiles.push_back(AttributeOr(*file, "file", ""));
    }
    return s;
}

namespace {
// A show packs its particle images only inside its own folder: a filename that leaves it
// would replace a file of someone else's. Refused with one message; the emitter then has
// no images.
bool MayPackInto(const std::string& fileName)
{
    const std::string why = showfiles::WriteRefusal(fileName);
    // An empty refusal means the path may be written.
    if (why.empty()) return true;
    const std::string text = "vek engine: particle filename=\"" + fileName + "\" is not packed and not loaded: " + why + ".";
    plat::ShowMessage(k2d::text::kPackCaption, text.c_str());
    return false;
}
}  // namespace

bool PackParticleTextures(const std::vector<std::string>& textureFiles, const std::string& fileName)
{
    return k2d::PackParticleAnimation(textureFiles, fileName.c_str());
}

bool ConfigureEmitter(ParticleEmitter& emitter, const ParticleSettings& s, const Vector3& objectPosition)
{
    // Each set-up runs before the file checks, so an emitter that is not started keeps them. Sizes
    // must be set before Load, which seeds the particles with them.
    if (s.hasAcceleration) emitter.SetAcceleration(s.gx, s.gy, s.gz);
    if (s.hasSizes) emitter.SetSizes(s.maxSize, s.minSize);
    if (s.hasSpawn) emitter.SetSpawn(s.spawn);
    if (s.hasRays) emitter.SetRays(s.rays);
    if (s.hasBox) emitter.SetBox(s.minX, s.minY, s.minZ, s.maxX, s.maxY, s.maxZ);
    if (s.hasSpeed) emitter.SetSpeedDivisors(s.sx, s.sy, s.sz);
    if (s.hasColour) emitter.SetColour(s.r, s.g, s.b);
    if (s.hasTrace) emitter.SetTrace(s.traceX, s.traceY, s.mode);
    if (s.fileName.empty()) return false;
    if (s.import && !MayPackInto(s.fileName)) return false;
    // A packing failure has said why; a file of an earlier packing still serves, but a file
    // that was never made is not reported a second time.
    if (s.import && !PackParticleTextures(s.textureFiles, s.fileName) && !std::filesystem::exists(s.fileName))
        return false;
    // The default longeva of 0.01 truncates to 0.
    return emitter.Load(s.fileName.c_str(), s.maxParts, Truncate(s.longeva), objectPosition);
}
