// Node tracks as the converter writes them (one key per frame from the first frame to the
// last, whatever frames the exporter left out) and where the objects of a hierarchy stand
// at frame 0 once loaded, composed the way drawing composes ancestors.
#include "AseTestSupport.h"
#include "TempDir.h"
#include "VEK_AnimController.h"
#include "VEK_Camera.h"
#include "VEK_Scene.h"
#include "VEK_SceneRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>

using namespace asetest;
using scenefile::AxisAngle;
using scenefile::Vec3;
namespace fs = std::filesystem;

namespace {

const fs::path kCorpus = VEK_ASE_CORPUS;

void ExpectVec3(const Vec3& actual, const Vec3& expected, const std::string& what, float tolerance = 0.0f)
{
    if (tolerance == 0.0f) {
        EXPECT_EQ(actual, expected) << what << ": (" << actual.x << ", " << actual.y << ", " << actual.z << ")";
        return;
    }
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// The text of a corpus file, or empty (and the calling test skips) when it is missing.
std::string CorpusText(const std::string& name)
{
    return fs::exists(kCorpus / name) ? TempDir::ReadFile(kCorpus / name) : std::string();
}

#define SKIP_WITHOUT(text, name)                                                                        \
    if ((text).empty()) GTEST_SKIP() << (name) << " is missing: the ASE corpus folder " << kCorpus      \
                                     << " is not there"

// ---- what the text says, read line by line ----------------------------------------------

struct Sample {
    long time = 0;
    std::array<float, 4> values{};
};

// Per node: its NODE_TM rows (x, y, z axes and position), its parent, and the samples of
// its position, rotation and scale tracks in file order.
struct TextNodes {
    struct Node {
        std::string parent;
        std::array<Vec3, 4> rows{Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}, Vec3{}};
        bool hasRows = false;
        Vec3 restAxis;   // TM_ROTAXIS and TM_ROTANGLE, for nodes without rows
        float restAngle = 0;
        std::array<std::vector<Sample>, 3> tracks;
    };
    std::map<std::string, Node> nodes;
    std::vector<std::string> objects;   // GEOMOBJECT names in file order
    long lastFrame = 0, ticksPerFrame = 0;

    explicit TextNodes(const std::string& text)
    {
        std::istringstream lines(text);
        std::string line, current, kind;
        bool inTm = false, inAnimation = false, named = false;
        while (std::getline(lines, line)) {
            std::istringstream words(line);
            std::string keyword;
            words >> keyword;
            if (keyword == "*GEOMOBJECT" || keyword == "*CAMERAOBJECT" || keyword == "*LIGHTOBJECT" ||
                keyword == "*HELPEROBJECT") {
                kind = keyword, named = false, inTm = false, inAnimation = false;
            } else if (keyword == "*SCENE_LASTFRAME") {
                words >> lastFrame;
            } else if (keyword == "*SCENE_TICKSPERFRAME") {
                words >> ticksPerFrame;
            } else if (keyword == "*NODE_TM" || keyword == "*TM_ANIMATION") {
                inTm = keyword == "*NODE_TM", inAnimation = !inTm, current.clear();
            } else if (keyword == "*NODE_NAME") {
                const std::string name = Quoted(line);
                if (!named && !inTm && !inAnimation && kind == "*GEOMOBJECT") objects.push_back(name);
                if (!inTm && !inAnimation) named = true, owner = name;
                if (inTm || inAnimation) current = name;
            } else if (keyword == "*NODE_PARENT") {
                nodes[owner].parent = Quoted(line);
            } else if (inTm && keyword.rfind("*TM_ROW", 0) == 0 && keyword.size() == 8) {
                Vec3& row = nodes[current].rows[std::size_t(keyword[7] - '0') & 3];
                words >> row.x >> row.y >> row.z;
                nodes[current].hasRows = true;
            } else if (inTm && keyword == "*TM_ROTAXIS") {
                Vec3& axis = nodes[current].restAxis;
                words >> axis.x >> axis.y >> axis.z;
            } else if (inTm && keyword == "*TM_ROTANGLE") {
                words >> nodes[current].restAngle;
            } else if (inAnimation) {
                const int track = keyword == "*CONTROL_POS_SAMPLE" ? 0 : keyword == "*CONTROL_ROT_SAMPLE" ? 1
                                  : keyword == "*CONTROL_SCALE_SAMPLE"                                    ? 2
                                                                                                          : -1;
                if (track < 0) continue;
                Sample sample;
                words >> sample.time;
                for (float& value : sample.values) words >> value;
                nodes[current].tracks[std::size_t(track)].push_back(sample);
            }
        }
    }

    // A point of the parent's space placed by the parent's rows.
    Vec3 inScene(const std::string& parent, const Vec3& p) const
    {
        const auto& r = nodes.at(parent).rows;
        return {p.x * r[0].x + p.y * r[1].x + p.z * r[2].x + r[3].x, p.x * r[0].y + p.y * r[1].y + p.z * r[2].y + r[3].y,
                p.x * r[0].z + p.y * r[1].z + p.z * r[2].z + r[3].z};
    }

private:
    static std::string Quoted(const std::string& line)
    {
        const std::size_t open = line.find('"'), close = line.rfind('"');
        return open == std::string::npos || close <= open ? std::string() : line.substr(open + 1, close - open - 1);
    }
    std::string owner;
};

// ---- rotations read independently: 3 x 3 matrices, row-major -----------------------------

using Turn = std::array<double, 9>;

Turn operator*(const Turn& a, const Turn& b)
{
    Turn out{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k) out[std::size_t(3 * r + c)] += a[std::size_t(3 * r + k)] * b[std::size_t(3 * k + c)];
    return out;
}

Turn Transposed(const Turn& a) { return {a[0], a[3], a[6], a[1], a[4], a[7], a[2], a[5], a[8]}; }

// Counter-clockwise by angle about an axis (no turn for a zero axis).
Turn AboutAxis(double x, double y, double z, double angle)
{
    const double length = std::sqrt(x * x + y * y + z * z);
    if (length == 0) return {1, 0, 0, 0, 1, 0, 0, 0, 1};
    x /= length, y /= length, z /= length;
    const double c = std::cos(angle), s = std::sin(angle), k = 1 - c;
    return {c + x * x * k,     x * y * k - z * s, x * z * k + y * s, y * x * k + z * s, c + y * y * k,
            y * z * k - x * s, z * x * k - y * s, z * y * k + x * s, c + z * z * k};
}

// The exporter's sample: its angle turns clockwise about its axis.
Turn OfSample(const Sample& sample)
{
    return AboutAxis(sample.values[0], sample.values[1], sample.values[2], -double(sample.values[3]));
}

// A node's rows are the images of its axes: the columns of its turn (scale taken out).
// Without rows, its axis and angle (clockwise, like the samples').
Turn OfRest(const TextNodes::Node& node)
{
    if (!node.hasRows) return AboutAxis(node.restAxis.x, node.restAxis.y, node.restAxis.z, -double(node.restAngle));
    const auto& rows = node.rows;
    Turn out{};
    for (int c = 0; c < 3; ++c) {
        const Vec3& r = rows[std::size_t(c)];
        const double length = std::sqrt(double(r.x) * r.x + double(r.y) * r.y + double(r.z) * r.z);
        const double v[3] = {r.x / length, r.y / length, r.z / length};
        for (int i = 0; i < 3; ++i) out[std::size_t(3 * i + c)] = v[i];
    }
    return out;
}

// An orientation key (x, y, z, w) as a turn.
Turn OfKey(const AxisAngle& q)
{
    const double x = q.x, y = q.y, z = q.z, w = q.angle;
    return {1 - 2 * (y * y + z * z), 2 * (x * y - z * w),     2 * (x * z + y * w),
            2 * (x * y + z * w),     1 - 2 * (x * x + z * z), 2 * (y * z - x * w),
            2 * (x * z - y * w),     2 * (y * z + x * w),     1 - 2 * (x * x + y * y)};
}

double DegreesBetween(const Turn& a, const Turn& b)
{
    const Turn d = Transposed(a) * b;
    const double cosine = std::clamp((d[0] + d[4] + d[8] - 1) / 2, -1.0, 1.0);
    return std::acos(cosine) * 180 / 3.14159265358979;
}

// The node's turn in its parent's space after each of its rotation samples (time order):
// the samples composed, each turning on from the one before.
std::vector<std::pair<long, Turn>> ComposedSamples(std::vector<Sample> samples)
{
    std::stable_sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.time < b.time; });
    std::vector<std::pair<long, Turn>> composed;
    Turn turn = AboutAxis(0, 0, 0, 0);
    for (const Sample& sample : samples) {
        turn = OfSample(sample) * turn;
        composed.emplace_back(sample.time, turn);
    }
    return composed;
}

// Every object's tracks against the text: one key per frame 0..L on each sampled track.
// At a frame with a sample: a position or scale is the sample's (a child's position placed
// in the scene by its parent's rows); an orientation turns the object from its rest (its
// rows) to the samples composed so far, placed by the parent's rest rows, within 0.05°.
// Between samples a position or scale lies between the samples on either side, an
// orientation on the arc between them; after the last sample they hold.
void ExpectTracksFollowTheText(const std::string& text)
{
    const TextNodes nodes(text);
    const auto scene = ConvertAndRead(text);
    ASSERT_EQ(scene.objects.size(), nodes.objects.size());
    const std::size_t frames = std::size_t(nodes.lastFrame + 1);
    const long ticks = nodes.ticksPerFrame;
    for (std::size_t i = 0; i < scene.objects.size(); ++i) {
        const auto& object = scene.objects[i];
        SCOPED_TRACE("object " + object.name);
        const TextNodes::Node& node = nodes.nodes.at(nodes.objects[i]);
        const bool child = !node.parent.empty() && nodes.nodes.count(node.parent);
        const std::vector<Vec3>* vectors[3] = {&object.positionKeys, nullptr, &object.scaleKeys};
        for (std::size_t track : {0u, 2u}) {
            auto samples = node.tracks[track];
            ASSERT_EQ(vectors[track]->size(), samples.empty() ? 0 : frames) << "track " << track;
            std::stable_sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.time < b.time; });
            auto valueOf = [&](const Sample& sample) {
                const Vec3 value{sample.values[0], sample.values[1], sample.values[2]};
                return track == 0 && child ? nodes.inScene(node.parent, value) : value;
            };
            for (std::size_t frame = 0; frame < vectors[track]->size(); ++frame) {
                const long time = long(frame) * ticks;
                const Vec3& key = (*vectors[track])[frame];
                const std::string where = "track " + std::to_string(track) + " frame " + std::to_string(frame);
                auto after = std::upper_bound(samples.begin(), samples.end(), time,
                                              [](long t, const Sample& sample) { return t < sample.time; });
                if (after == samples.begin()) continue;   // before the first sample: the rest
                const Vec3 before = valueOf(*(after - 1));
                if ((after - 1)->time == time || after == samples.end()) {
                    ExpectVec3(key, before, where, 1e-3f);
                    continue;
                }
                const Vec3 next = valueOf(*after);
                const float lows[3] = {std::min(before.x, next.x), std::min(before.y, next.y), std::min(before.z, next.z)};
                const float highs[3] = {std::max(before.x, next.x), std::max(before.y, next.y), std::max(before.z, next.z)};
                const float values[3] = {key.x, key.y, key.z};
                for (int axis = 0; axis < 3; ++axis) {
                    EXPECT_GE(values[axis], lows[axis] - 1e-3f) << where;
                    EXPECT_LE(values[axis], highs[axis] + 1e-3f) << where;
                }
            }
        }
        const auto composed = ComposedSamples(node.tracks[1]);
        ASSERT_EQ(object.rotationKeys.size(), composed.empty() ? 0 : frames) << "rotation track";
        const Turn parentRest = child ? OfRest(nodes.nodes.at(node.parent)) : AboutAxis(0, 0, 0, 0);
        const Turn ownRestBack = Transposed(OfRest(node));
        auto keyFor = [&](const Turn& local) { return parentRest * local * ownRestBack; };
        for (std::size_t frame = 0; frame < object.rotationKeys.size(); ++frame) {
            const long time = long(frame) * ticks;
            const Turn key = OfKey(object.rotationKeys[frame]);
            const std::string where = "rotation at frame " + std::to_string(frame);
            auto after = std::upper_bound(composed.begin(), composed.end(), time,
                                          [](long t, const auto& sample) { return t < sample.first; });
            if (after == composed.begin()) continue;
            const Turn before = keyFor((after - 1)->second);
            if ((after - 1)->first == time || after == composed.end()) {
                EXPECT_LT(DegreesBetween(key, before), 0.05) << where;
                continue;
            }
            const Turn next = keyFor(after->second);
            const double span = DegreesBetween(before, next);
            EXPECT_LT(DegreesBetween(key, before) + DegreesBetween(key, next), span + 0.05) << where;
        }
    }
}

// ---- the hierarchy at frame 0 -----------------------------------------------------------

// Column-major 4 x 4, as OpenGL keeps it.
struct Matrix {
    std::array<double, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Matrix operator*(const Matrix& b) const
    {
        Matrix out;
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) {
                double sum = 0;
                for (int k = 0; k < 4; ++k) sum += m[std::size_t(4 * k + r)] * b.m[std::size_t(4 * c + k)];
                out.m[std::size_t(4 * c + r)] = sum;
            }
        return out;
    }
    static Matrix Translate(const Vector3& v, double sign = 1)
    {
        Matrix t;
        t.m[12] = sign * v.x, t.m[13] = sign * v.y, t.m[14] = sign * v.z;
        return t;
    }
    static Matrix Scale(const Vector3& s)
    {
        Matrix t;
        t.m[0] = s.x, t.m[5] = s.y, t.m[10] = s.z;
        return t;
    }
    // glRotatef(degrees, axis) with the axis made of whole, positive components.
    static Matrix Rotate(const RotationKey& key)
    {
        double x = std::fabs(std::trunc(key.x)), y = std::fabs(std::trunc(key.y)), z = std::fabs(std::trunc(key.z));
        const double length = std::sqrt(x * x + y * y + z * z);
        Matrix t;
        if (length == 0 || key.angle == 0) return t;
        x /= length, y /= length, z /= length;
        const double a = key.angle * 3.14159265358979 / 180, c = std::cos(a), s = std::sin(a), k = 1 - c;
        t.m = {x * x * k + c,     y * x * k + z * s, x * z * k - y * s, 0, x * y * k - z * s, y * y * k + c,
               y * z * k + x * s, 0,                 x * z * k + y * s, y * z * k - x * s, z * z * k + c, 0,
               0,                 0,                 0,                 1};
        return t;
    }
    static Matrix Orient(const vekmath::Quaternion& q)
    {
        const Turn t = OfKey({q.x, q.y, q.z, q.w});
        Matrix out;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) out.m[std::size_t(4 * c + r)] = t[std::size_t(3 * r + c)];
        return out;
    }
    Vector3 apply(const Vector3& p) const
    {
        Vector3 out;
        out.setPoint(float(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12]),
                     float(m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13]),
                     float(m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]));
        return out;
    }
};

// One object's own transform at its controller's current frames: with P its origin, T the
// position key, R the rotation (accumulated angle, axis made whole and positive), S the
// scale key: translate(P) [translate(T)] rotate(R) translate(-P), then translate(P)
// scale(S) translate(-P); position only: translate(T).
Matrix OwnTransform(SceneObject& object)
{
    AnimController* controller = object.controller;
    if (!controller) return {};
    const Vector3& origin = object.origin;
    Matrix own;
    if (object.hasRotationKeys) {
        own = Matrix::Translate(origin);
        if (object.hasPositionKeys) own = own * Matrix::Translate(controller->position());
        own = own * (controller->hasOrientation() ? Matrix::Orient(controller->orientation())
                                                   : Matrix::Rotate(controller->rotation())) *
              Matrix::Translate(origin, -1);
    } else if (object.hasPositionKeys) {
        own = Matrix::Translate(controller->position());
    }
    if (object.hasScaleKeys)
        own = own * Matrix::Translate(origin) * Matrix::Scale(controller->scale()) * Matrix::Translate(origin, -1);
    return own;
}

// Every object of the scene at frame 0 stands at its own transform position (the file's
// TM_POS after the axis change): its ancestors' transforms from the farthest to the parent,
// then its own, applied to its origin.
void ExpectObjectsStandAtTheirTransformAtFrameZero(Scene& scene)
{
    std::size_t objects = 0;
    for (SceneObject* object : scene.objects.each<SceneObject>()) {
        Matrix world;
        for (std::uint32_t i = object->ancestorCount; i-- > 0;) world = world * OwnTransform(*object->ancestors[i]);
        world = world * OwnTransform(*object);
        const Vector3 at = world.apply(object->origin);
        const Vector3& expected = object->transformPosition;
        const float tolerance = 1e-3f * std::max(1.0f, std::fabs(expected.x) + std::fabs(expected.y) + std::fabs(expected.z));
        EXPECT_NEAR(at.x, expected.x, tolerance) << object->name;
        EXPECT_NEAR(at.y, expected.y, tolerance) << object->name;
        EXPECT_NEAR(at.z, expected.z, tolerance) << object->name;
        ++objects;
    }
    EXPECT_GT(objects, 0u);
}

std::unique_ptr<Scene> ConvertAndLoad(const std::string& text, TempDir& folder)
{
    const auto result = Convert(text);
    EXPECT_TRUE(result.ok) << result.message;
    folder.write("scene.vek", std::string(result.bytes.begin(), result.bytes.end()));
    ScopedChdir into(folder.path());
    return LoadSceneFile("scene.vek", "test");
}

}  // namespace

// ---- one key per frame ----------------------------------------------------------------------

// Position samples at frames 2 and 5, one between frames 5 and 6 and one after the last
// (the samples are half a frame apart at the closest, so the longer gaps are values that did
// not change: they hold); rotation at 0 (the rest pose), 3 and 4; scale at 1 and 6 only (one
// gap: it moves across it).
TEST(AseTracks, GapsHoldWhereTheExportLeftSamplesOutAndMoveAcrossItsStep)
{
    const auto scene = ConvertAndRead(Fixture("gaps.ase"));
    ASSERT_EQ(scene.objects.size(), 1u);
    const auto& gappy = scene.objects[0];
    const Vec3 rest{1, 2, 3}, second{4, 5, 6}, fifth{7, 8, 9}, between{7.5f, 8, 9};
    EXPECT_EQ(gappy.positionKeys, (std::vector<Vec3>{rest, rest, second, second, second, fifth, between}));
    // The rest turn is the first sample's: frames 0 to 2 do not turn, frame 3 turns 0.1
    // clockwise about x, frames 4 to 6 then 0.2 counter-clockwise about y as well.
    const Turn none = AboutAxis(0, 0, 0, 0), third = AboutAxis(1, 0, 0, -0.1),
               fourth = AboutAxis(0, 1, 0, 0.2) * third;
    const std::vector<Turn> turns{none, none, none, third, fourth, fourth, fourth};
    ASSERT_EQ(gappy.rotationKeys.size(), turns.size());
    for (std::size_t frame = 0; frame < turns.size(); ++frame)
        EXPECT_LT(DegreesBetween(OfKey(gappy.rotationKeys[frame]), turns[frame]), 0.01) << "frame " << frame;
    ASSERT_EQ(gappy.scaleKeys.size(), 7u);
    ExpectVec3(gappy.scaleKeys[0], {1, 1, 2}, "scale before its first sample");
    for (std::size_t frame = 1; frame < 7; ++frame) {
        const float value = 2.0f + float(frame - 1) * 0.2f;
        ExpectVec3(gappy.scaleKeys[frame], {value, value, value}, "scale at frame " + std::to_string(frame), 1e-5f);
    }
}

TEST(AseTracks, TracksStartAtTheFirstFrame)
{
    const auto scene = ConvertAndRead(Replace(Fixture("gaps.ase"), "*SCENE_FIRSTFRAME 0", "*SCENE_FIRSTFRAME 2"));
    ASSERT_EQ(scene.objects.size(), 1u);
    const auto& gappy = scene.objects[0];
    EXPECT_EQ(gappy.positionKeys, (std::vector<Vec3>{{4, 5, 6}, {4, 5, 6}, {4, 5, 6}, {7, 8, 9}, {7.5f, 8, 9}}));
    ASSERT_EQ(gappy.rotationKeys.size(), 5u);
    EXPECT_LT(DegreesBetween(OfKey(gappy.rotationKeys[0]), AboutAxis(0, 0, 0, 0)), 0.01);
    EXPECT_LT(DegreesBetween(OfKey(gappy.rotationKeys[1]), AboutAxis(1, 0, 0, -0.1)), 0.01);
    EXPECT_EQ(gappy.scaleKeys.size(), 5u);
}

// A file with a sample on every frame of every track is written as it always was (the
// reference file was made by the converter before tracks were filled frame by frame, and
// made again when materials and texture coordinates came to be written as the artist sees
// them), but for the feature bits in its header and the rotation keys, which are
// orientations now.
TEST(AseTracks, FileSampledAtEveryFrameConvertsAsBeforeButForItsOrientations)
{
    const auto converted = ConvertAndRead(Fixture("full-sampling.ase"));
    const std::string reference = Fixture("full-sampling.vek");
    auto before = ReadBack(std::vector<std::uint8_t>(reference.begin(), reference.end()));
    EXPECT_EQ(converted.header.features,
              scenefile::feature::kOrientationKeys | scenefile::feature::kTrueView | scenefile::kTrueMaterials);
    EXPECT_EQ(before.header.features, 0) << "the reference's bits at 38 have no tag";
    ASSERT_EQ(converted.objects.size(), before.objects.size());
    for (std::size_t i = 0; i < before.objects.size(); ++i) {
        auto object = converted.objects[i];
        EXPECT_EQ(object.rotationKeys.size(), before.objects[i].rotationKeys.size());
        object.rotationKeys = before.objects[i].rotationKeys;
        EXPECT_EQ(object, before.objects[i]) << object.name;
    }
    EXPECT_EQ(converted.materials, before.materials);
    EXPECT_EQ(converted.lights, before.lights);
    ASSERT_EQ(converted.cameras.size(), before.cameras.size());
    for (std::size_t i = 0; i < before.cameras.size(); ++i) {
        auto camera = converted.cameras[i];
        camera.rotationKeys = before.cameras[i].rotationKeys;
        EXPECT_EQ(camera, before.cameras[i]) << camera.name;
    }
}

TEST(AseTracks, CamerasAndLightsGetOneKeyPerFrame)
{
    const auto scene = ConvertAndRead(Fixture("everything.ase"));
    ASSERT_EQ(scene.cameras.size(), 1u);
    const auto& camera = scene.cameras[0];
    // Position samples at frames 0 and 2 (the only gap: it moves across it); rotation at 0
    // and 1 (the camera's whole turn); the target at 0 only.
    EXPECT_EQ(camera.positionKeys, (std::vector<Vec3>{{0, -100, 20}, {0, -95, 20}, {0, -90, 20}}));
    const Turn first = AboutAxis(1, 0, 0, -1.37), second = AboutAxis(0, 0, 1, -0.05) * first;
    ASSERT_EQ(camera.rotationKeys.size(), 3u);
    EXPECT_LT(DegreesBetween(OfKey(camera.rotationKeys[0]), first), 0.01);
    EXPECT_LT(DegreesBetween(OfKey(camera.rotationKeys[1]), second), 0.01);
    EXPECT_LT(DegreesBetween(OfKey(camera.rotationKeys[2]), second), 0.01);
    EXPECT_EQ(camera.targetKeys, (std::vector<Vec3>{{0, 0, 10}, {0, 0, 10}, {0, 0, 10}}));
    ASSERT_EQ(scene.lights.size(), 2u);
    EXPECT_EQ(scene.lights[0].targetKeys, (std::vector<Vec3>{{0, 0, 0}, {5, 0, 0}, {5, 0, 0}}));
    EXPECT_EQ(scene.lights[1].positionKeys, (std::vector<Vec3>{{-30, 10, 60}, {-30, 15, 60}, {-30, 20, 60}}));
}

// anim2: 101 frames; Box02's rotation sampled from tick 800, its scale from tick 1600.
// MotionCaptureROM: 1359 frames, 51 to 272 samples per track, children of children.
// anim: sampled every 5 frames. RotatingCube: its axis changes at frames 48 and 107.
TEST(AseTracks, RealExportsGetOneKeyPerFrameAndTheirSamplesAtTheirFrames)
{
    for (const char* name : {"models__ASE__anim2.ASE", "models__ASE__MotionCaptureROM.ase", "models__ASE__anim.ASE",
                             "models__ASE__RotatingCube.ASE"}) {
        SCOPED_TRACE(name);
        const std::string text = CorpusText(name);
        SKIP_WITHOUT(text, name);
        ExpectTracksFollowTheText(text);
    }
}

// The turn from one frame to the next stays as small as the motion's: no snap where the
// axis of the samples changes.
TEST(AseTracks, RotatingCubeTurnsWithoutASnapWhereItsAxisChanges)
{
    const std::string text = CorpusText("models__ASE__RotatingCube.ASE");
    SKIP_WITHOUT(text, "RotatingCube.ASE");
    const auto scene = ConvertAndRead(text);
    ASSERT_EQ(scene.objects.size(), 1u);
    const auto& keys = scene.objects[0].rotationKeys;
    ASSERT_EQ(keys.size(), 301u);
    double largest = 0, total = 0;
    for (std::size_t frame = 1; frame < keys.size(); ++frame) {
        const double step = DegreesBetween(OfKey(keys[frame - 1]), OfKey(keys[frame]));
        largest = std::max(largest, step);
        total += step;
    }
    // The file's largest turn from one frame to the next is 0.0549 radians (3.15 degrees).
    EXPECT_LT(largest, 3.3) << "largest turn between two frames, degrees";
    EXPECT_GT(total, 200.0) << "the cube turns";
}

// Keys the export sampled every 5 frames: the frames between move along, 1/5 of the way
// per frame, instead of holding a key for 5 frames.
TEST(AseTracks, SamplesFiveFramesApartMoveEveryFrame)
{
    for (const char* name : {"models__ASE__anim.ASE", "models__ASE__MotionCaptureROM.ase"}) {
        SCOPED_TRACE(name);
        const std::string text = CorpusText(name);
        SKIP_WITHOUT(text, name);
        const TextNodes nodes(text);
        const auto scene = ConvertAndRead(text);
        std::size_t checked = 0;
        for (std::size_t i = 0; i < scene.objects.size(); ++i) {
            const auto& keys = scene.objects[i].rotationKeys;
            const auto composed = ComposedSamples(nodes.nodes.at(nodes.objects[i]).tracks[1]);
            for (std::size_t k = 1; k < composed.size(); ++k) {
                const long first = composed[k - 1].first / nodes.ticksPerFrame;
                if (composed[k].first - composed[k - 1].first != 5 * nodes.ticksPerFrame || first + 5 >= long(keys.size()))
                    continue;
                const double span = DegreesBetween(OfKey(keys[std::size_t(first)]), OfKey(keys[std::size_t(first + 5)]));
                if (span < 1.0) continue;
                for (long step = 1; step < 5; ++step) {
                    const double moved = DegreesBetween(OfKey(keys[std::size_t(first)]), OfKey(keys[std::size_t(first + step)]));
                    EXPECT_NEAR(moved, span * double(step) / 5, span * 0.02 + 0.01)
                        << scene.objects[i].name << " frame " << first + step;
                }
                ++checked;
            }
        }
        EXPECT_GT(checked, 10u);
    }
}

// A target camera's orientation, composed from its rotation samples, looks at its target
// at every frame: the file checks itself, since the target's track is separate. The
// view is the camera's -z axis.
TEST(AseCameras, TargetCamerasLookAtTheirTargetAtEveryFrame)
{
    for (const char* name : {"models__ASE__TargetCameraAnim.ase", "models__ASE__CameraRollAnim.ase"}) {
        SCOPED_TRACE(name);
        const std::string text = CorpusText(name);
        SKIP_WITHOUT(text, name);
        const auto scene = ConvertAndRead(text);
        ASSERT_EQ(scene.cameras.size(), 1u);
        const auto& camera = scene.cameras[0];
        ASSERT_FALSE(camera.rotationKeys.empty());
        double worst = 0;
        for (std::size_t frame = 0; frame < camera.rotationKeys.size(); ++frame) {
            const Vec3 eye = camera.positionKeys.empty() ? camera.position : camera.positionKeys[frame];
            const Vec3 target = camera.targetKeys.empty() ? camera.target : camera.targetKeys[frame];
            const Turn turn = OfKey(camera.rotationKeys[frame]);
            const double view[3] = {-turn[2], -turn[5], -turn[8]};
            const double to[3] = {target.x - eye.x, target.y - eye.y, target.z - eye.z};
            const double length = std::sqrt(to[0] * to[0] + to[1] * to[1] + to[2] * to[2]);
            const double cosine = (view[0] * to[0] + view[1] * to[1] + view[2] * to[2]) / length;
            worst = std::max(worst, std::acos(std::clamp(cosine, -1.0, 1.0)) * 180 / 3.14159265358979);
        }
        EXPECT_LT(worst, 1.0) << "degrees between the view and the target";
    }
}

// CameraRollAnim rolls about its view: its up axis turns about 77 degrees by frame 120.
TEST(AseCameras, CameraRollIsKept)
{
    const std::string text = CorpusText("models__ASE__CameraRollAnim.ase");
    SKIP_WITHOUT(text, "CameraRollAnim.ase");
    const auto scene = ConvertAndRead(text);
    ASSERT_EQ(scene.cameras.size(), 1u);
    const auto& keys = scene.cameras[0].rotationKeys;
    ASSERT_GT(keys.size(), 120u);
    const Turn start = OfKey(keys[0]), rolled = OfKey(keys[120]);
    const double up = start[1] * rolled[1] + start[4] * rolled[4] + start[7] * rolled[7];
    EXPECT_NEAR(std::acos(up) * 180 / 3.14159265358979, 77.0, 3.0);
}

TEST(AseTracks, HandWrittenScenesFollowTheirText)
{
    for (const char* name : {"gaps.ase", "hierarchy.ase", "everything.ase"}) {
        SCOPED_TRACE(name);
        ExpectTracksFollowTheText(Fixture(name));
    }
}

// ---- children of animated parents ----------------------------------------------------------

// The exporter gives a child's position samples in its parent's space: they are written
// placed in the scene by the parent's NODE_TM, and a child's rotation axes turned by it.
TEST(AseHierarchy, ChildKeysArePlacedInTheSceneByTheirParent)
{
    const auto scene = ConvertAndRead(Fixture("hierarchy.ase"));
    ASSERT_EQ(scene.objects.size(), 3u);
    const auto& hand = scene.objects[1];
    ASSERT_EQ(hand.name, "Hand");
    ASSERT_EQ(hand.positionKeys.size(), 3u);
    ExpectVec3(hand.positionKeys[0], {10, 5, 0}, "Hand at frame 0", 1e-5f);
    ExpectVec3(hand.positionKeys[2], {10, 5, 2}, "Hand at frame 2", 1e-5f);
    // The hand turns 0.2 clockwise about its parent's x axis, which is the scene's y.
    ASSERT_EQ(hand.rotationKeys.size(), 3u);
    EXPECT_LT(DegreesBetween(OfKey(hand.rotationKeys[1]), AboutAxis(0, 1, 0, -0.2)), 0.01);
    const auto& finger = scene.objects[2];
    ASSERT_EQ(finger.positionKeys.size(), 3u);
    ExpectVec3(finger.positionKeys[0], {10, 7, 0}, "Finger at frame 0", 1e-5f);
    ExpectVec3(finger.positionKeys[2], {10, 8, 0}, "Finger at frame 2", 1e-5f);
    // The root's keys are the file's.
    EXPECT_EQ(scene.objects[0].positionKeys[1], (Vec3{11, 0, 0}));

    // Without TM_ROW lines the parent's transform comes from its position, axis and angle.
    std::string withoutRows = Fixture("hierarchy.ase");
    for (std::size_t at; (at = withoutRows.find("\t\t*TM_ROW")) != std::string::npos;)
        withoutRows.erase(at, withoutRows.find('\n', at) + 1 - at);
    const auto fromAngles = ConvertAndRead(withoutRows);
    ASSERT_EQ(fromAngles.objects.size(), 3u);
    for (std::size_t key = 0; key < 3; ++key) {
        ExpectVec3(fromAngles.objects[1].positionKeys[key], hand.positionKeys[key], "Hand without rows", 1e-3f);
        ExpectVec3(fromAngles.objects[2].positionKeys[key], finger.positionKeys[key], "Finger without rows", 1e-3f);
    }
}

TEST(AseHierarchy, EveryObjectStandsAtItsTransformAtFrameZero)
{
    TempDir folder;
    auto scene = ConvertAndLoad(Fixture("hierarchy.ase"), folder);
    ASSERT_TRUE(scene);
    const SceneObject* finger = scene->findObject("Finger");
    ASSERT_TRUE(finger);
    ASSERT_EQ(finger->ancestorCount, 2u);
    ExpectObjectsStandAtTheirTransformAtFrameZero(*scene);
}

// Box02's parent is the animated camera; the other files have children of objects.
TEST(AseHierarchy, ObjectsOfRealExportsStandAtTheirTransformAtFrameZero)
{
    for (const char* name : {"models__ASE__CameraRollAnimWithChildObject.ase", "models__ASE__MotionCaptureROM.ase",
                             "models__ASE__anim2.ASE"}) {
        SCOPED_TRACE(name);
        const std::string text = CorpusText(name);
        SKIP_WITHOUT(text, name);
        TempDir folder;
        auto scene = ConvertAndLoad(text, folder);
        ASSERT_TRUE(scene);
        ExpectObjectsStandAtTheirTransformAtFrameZero(*scene);
    }
}

// Box02's parent is the camera, which the engine's hierarchy does not hold: the camera's
// roll is taken into the box's keys, so it goes round with the camera. Expected: the
// camera's samples composed, applied to the box's position samples in the camera's space.
TEST(AseHierarchy, ChildrenOfACameraFollowIt)
{
    const std::string text = CorpusText("models__ASE__CameraRollAnimWithChildObject.ase");
    SKIP_WITHOUT(text, "CameraRollAnimWithChildObject.ase");
    const TextNodes nodes(text);
    const auto scene = ConvertAndRead(text);
    const auto& cameraNode = nodes.nodes.at("Camera01");
    const auto composed = ComposedSamples(cameraNode.tracks[1]);
    auto cameraTurnAt = [&](long time) {
        Turn turn = AboutAxis(0, 0, 0, 0);
        for (const auto& [at, value] : composed)
            if (at <= time) turn = value;
        return turn;
    };
    const auto found = std::find_if(scene.objects.begin(), scene.objects.end(), [](const auto& o) { return o.name == "Box02"; });
    ASSERT_NE(found, scene.objects.end());
    const auto& box = *found;
    ASSERT_EQ(box.positionKeys.size(), std::size_t(nodes.lastFrame + 1));
    ASSERT_EQ(box.rotationKeys.size(), box.positionKeys.size());
    const Vec3 eye = cameraNode.rows[3];
    const Turn start = cameraTurnAt(0);
    const auto& samples = nodes.nodes.at("Box02").tracks[0];
    ASSERT_GT(samples.size(), 2u);
    for (const Sample* sample : {&samples.front(), &samples[samples.size() / 2], &samples.back()}) {
        const long frame = sample->time / nodes.ticksPerFrame;
        SCOPED_TRACE("frame " + std::to_string(frame));
        ASSERT_EQ(sample->time % nodes.ticksPerFrame, 0);
        const Turn turn = cameraTurnAt(sample->time);
        const double local[3] = {sample->values[0], sample->values[1], sample->values[2]};
        Vec3 expected = eye;
        float* out[3] = {&expected.x, &expected.y, &expected.z};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) *out[r] += float(turn[std::size_t(3 * r + c)] * local[c]);
        ExpectVec3(box.positionKeys[std::size_t(frame)], expected, "Box02's position", 0.05f);
        EXPECT_LT(DegreesBetween(OfKey(box.rotationKeys[std::size_t(frame)]), turn * Transposed(start)), 0.1);
    }
}

// In the engine: the camera's up turns with its orientation keys, about 77 degrees by
// frame 120, while it goes on looking at its target.
TEST(AseCameras, ALoadedCameraRollsItsView)
{
    const std::string text = CorpusText("models__ASE__CameraRollAnim.ase");
    SKIP_WITHOUT(text, "CameraRollAnim.ase");
    TempDir folder;
    auto scene = ConvertAndLoad(text, folder);
    ASSERT_TRUE(scene);
    Camera* camera = scene->cameras.atAs<Camera>(0);
    ASSERT_TRUE(camera && camera->nodeController && camera->nodeController->hasOrientation());
    UpdateCamera(*camera);
    const Vector3 startUp = camera->up;
    for (int frame = 0; frame < 120; ++frame)
        for (AnimController* controller : scene->controllers.each<AnimController>()) controller->step();
    UpdateCamera(*camera);
    const Vector3 view = normalize(subtract(camera->target, camera->eye));
    EXPECT_NEAR(dot(camera->up, view), 0.0f, 0.02f) << "up stays square to the view";
    EXPECT_NEAR(angleBetween(startUp, camera->up) * 180.0f / 3.14159265f, 77.0f, 3.0f);
}
