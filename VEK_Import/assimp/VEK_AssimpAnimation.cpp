// The source's animations sampled once per frame, the way the engine plays our own ASE
// scenes. Every animation that drives tracks no earlier one drives (a node's position,
// rotation or scaling, a mesh's shape) plays, all together from the start: files often
// keep each object's motion, or a lift and a turn, as animations of their own. One that
// would drive a track another one already drives is left out and named, and the maker
// may choose one animation by name instead. Sampled, an object that moves as a whole (its
// node or an ancestor has a driven track) gets position, orientation and, where it
// changes size, scale keys (the orientation-key feature); an object that changes shape (morph targets, bones) gets morph frames, which
// cost a whole vertex set per frame and are kept within a memory budget. A camera that
// moves gets eye, orientation and target keys.
//
// The engine draws an object by its ancestors' keys and then its own, each turning the
// object about its pivot from the pose its vertices are stored in (the rest pose). So an
// object's keys at frame k are its parent's drawn move undone, then its own move from
// rest: own = drawn(parent)^-1 x world(k) x world(rest)^-1. A move that is no turn with
// a scale along the axes (a shear, a mirror) cannot be keyed: that object falls back to
// morph frames, which are stored in its parent's drawn space for the same reason.
#include "VEK_AssimpSampler.h"
#include "VEK_AssimpSupport.h"
#include "VEK_Quaternion.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace aseimport {
namespace {
using scenefile::Vec3;

// The engine steps a scene's animation once per update, 35 times a second by default
// (the script's fps): sampled at that rate, an animation plays at its own speed.
constexpr std::uint16_t kFramesPerSecond = 35;
constexpr std::uint16_t kTicksPerFrame = 160;
constexpr double kDefaultTicksPerSecond = 25;   // assimp's own choice when a file gives none
constexpr std::uint32_t kMostFrames = 0xFFFE;
// Keys and morph frames of all objects together: beyond this, objects keep their rest pose.
constexpr std::size_t kAnimationBudget = std::size_t(256) << 20;
// Below these an object's move from rest is taken as none.
constexpr float kStillTurn = 1e-5f;      // quaternion x, y, z (about 2e-5 radians)
constexpr float kStillScale = 1e-5f;
constexpr float kStillShift = 1e-5f;     // of the scene's radius
// Columns of a keyable move are this close to perpendicular (cosine).
constexpr float kSquare = 1e-3f;

enum class Motion { still, keyed, morphed };

struct PivotKey {
    Vec3 position;
    vekmath::Quaternion orientation;
    Vec3 scale{1, 1, 1};
};

float Length(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(const Vec3& a, const Vec3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// The move (source axes and units) as a key about the pivot (source axes): where the pivot
// goes, and the turn and the scale along the scene file's axes that take the rest pose's
// directions to the moved ones. False for a move that is not of that form.
bool ToPivotKey(const AssimpContext& context, const aiMatrix4x4& move, const aiVector3D& pivot, PivotKey& key)
{
    const aiMatrix3x3 linear(move);
    // The scene file's x, y and z axes are the source's x, -z and y.
    Vec3 columns[3] = {AssimpContext::direction(linear * aiVector3D(1, 0, 0)),
                       AssimpContext::direction(linear * aiVector3D(0, 0, -1)),
                       AssimpContext::direction(linear * aiVector3D(0, 1, 0))};
    float scale[3];
    for (int i = 0; i < 3; ++i) {
        scale[i] = Length(columns[i]);
        if (!(scale[i] > 1e-8f) || !std::isfinite(scale[i])) return false;
        columns[i] = {columns[i].x / scale[i], columns[i].y / scale[i], columns[i].z / scale[i]};
    }
    if (std::fabs(Dot(columns[0], columns[1])) > kSquare || std::fabs(Dot(columns[0], columns[2])) > kSquare ||
        std::fabs(Dot(columns[1], columns[2])) > kSquare || Dot(Cross(columns[0], columns[1]), columns[2]) <= 0)
        return false;
    const float cx[3] = {columns[0].x, columns[0].y, columns[0].z}, cy[3] = {columns[1].x, columns[1].y, columns[1].z},
                cz[3] = {columns[2].x, columns[2].y, columns[2].z};
    key.orientation = vekmath::FromColumns(cx, cy, cz);
    key.scale = {scale[0], scale[1], scale[2]};
    key.position = context.point(move * pivot);
    return true;
}

bool ScaleChanges(const Vec3& scale)
{
    return std::fabs(scale.x - 1) > kStillScale || std::fabs(scale.y - 1) > kStillScale ||
           std::fabs(scale.z - 1) > kStillScale;
}

bool Moved(const PivotKey& key, const Vec3& rest, float reach)
{
    const Vec3 shift{key.position.x - rest.x, key.position.y - rest.y, key.position.z - rest.z};
    const vekmath::Quaternion& q = key.orientation;
    return Length(shift) > kStillShift * reach || std::fabs(q.x) > kStillTurn || std::fabs(q.y) > kStillTurn ||
           std::fabs(q.z) > kStillTurn || ScaleChanges(key.scale);
}

double TicksPerSecond(const aiAnimation& animation)
{
    return animation.mTicksPerSecond > 0 && std::isfinite(animation.mTicksPerSecond) ? animation.mTicksPerSecond
                                                                                     : kDefaultTicksPerSecond;
}

double Seconds(const aiAnimation& animation) { return std::max(animation.mDuration, 0.0) / TicksPerSecond(animation); }

std::uint32_t LastFrame(double seconds)
{
    const double frames = std::ceil(seconds * kFramesPerSecond - 1e-6);
    return std::isfinite(frames) ? std::uint32_t(std::clamp(frames, 0.0, double(kMostFrames))) : 0;
}

// How messages name an animation: its name, or its place from 1 when it has none.
std::string NameOf(const aiAnimation& animation, std::size_t index)
{
    return animation.mName.length > 0 ? std::string(animation.mName.C_Str()) : "#" + std::to_string(index + 1);
}

struct AnimationChoice {
    std::vector<const aiAnimation*> played;
    std::vector<std::string> playedNames, leftOut;   // by NameOf
};

// The animation named wanted alone, or, when none is named, every animation that drives
// only tracks that no animation before it drives. Throws when wanted names no animation.
AnimationChoice ChooseAnimations(const aiScene& source, const std::string& wanted)
{
    AnimationChoice choice;
    std::set<std::string> driven;
    std::string names;
    for (unsigned i = 0; i < source.mNumAnimations; ++i) {
        const aiAnimation* animation = source.mAnimations[i];
        if (!animation) continue;
        const std::string name = NameOf(*animation, i);
        names += (names.empty() ? "" : ", ") + name;
        const std::vector<std::string> tracks = DrivenTracks(source, *animation);
        const bool free = std::none_of(tracks.begin(), tracks.end(), [&](const std::string& t) { return driven.count(t) != 0; });
        if (wanted.empty() ? free : name == wanted) {
            choice.played.push_back(animation);
            choice.playedNames.push_back(name);
            driven.insert(tracks.begin(), tracks.end());
        } else {
            choice.leftOut.push_back(name);
        }
    }
    if (!wanted.empty() && choice.played.empty())
        throw std::runtime_error("it has no animation named \"" + wanted + "\" (its animations: " +
                                 (names.empty() ? std::string("none") : names) + ")");
    return choice;
}

// Samples every frame into the objects' keys and morph frames.
class AnimationSampler {
public:
    AnimationSampler(AssimpContext& context, const std::vector<const aiAnimation*>& animations,
                     const std::vector<double>& ticksPerSecond, std::uint32_t lastFrame)
        : context_(context), objects_(context.out.records.objects), sampler_(context.source, animations, ticksPerSecond),
          fileTicksPerSecond_(ticksPerSecond.front()), frames_(std::size_t(lastFrame) + 1),
          motion_(objects_.size(), Motion::still),
          parent_(objects_.size(), -1), restInverse_(objects_.size()), keys_(objects_.size()), drawn_(objects_.size())
    {
        std::unordered_map<std::string, int> byName;
        for (std::size_t i = 0; i < objects_.size(); ++i) {
            const auto found = byName.find(objects_[i].parent);
            if (found != byName.end()) parent_[i] = found->second;
            byName.emplace(objects_[i].name, int(i));
        }
    }

    void run()
    {
        chooseMotions();
        while (!sampleAll()) clearSamples();   // an object that could not be keyed was made morphed
        store();
        sampleCameras();
    }

private:
    const AssimpContext::ObjectSource& from(std::size_t i) const { return context_.objectSources[i]; }

    std::size_t morphBytes(std::size_t i) const { return std::size_t(from(i).mesh->mNumVertices) * frames_ * sizeof(Vec3); }
    std::size_t keyBytes() const { return frames_ * (2 * sizeof(Vec3) + sizeof(scenefile::AxisAngle)); }

    bool afford(std::size_t bytes, std::size_t i)
    {
        if (bytes_ + bytes <= kAnimationBudget) {
            bytes_ += bytes;
            return true;
        }
        over_.push_back(objects_[i].name);
        return false;
    }

    void chooseMotions()
    {
        for (std::size_t i = 0; i < objects_.size(); ++i) {
            const aiMatrix4x4& rest = context_.world[from(i).node];
            const bool invertible = std::fabs(rest.Determinant()) > 1e-30f;
            if (invertible) restInverse_[i] = aiMatrix4x4(rest).Inverse();
            if (sampler_.deforms(*from(i).node, *from(i).mesh) || (!invertible && sampler_.moves(from(i).node))) {
                if (afford(morphBytes(i), i)) motion_[i] = Motion::morphed;
            } else if (sampler_.moves(from(i).node) && afford(keyBytes(), i)) {
                motion_[i] = Motion::keyed;
            }
        }
    }

    void clearSamples()
    {
        for (std::size_t i = 0; i < objects_.size(); ++i) {
            keys_[i].clear();
            objects_[i].morphFrames.clear();
        }
    }

    // False when an object turned out not keyable (it is then morphed or still).
    bool sampleAll()
    {
        std::vector<aiVector3D> positions;
        for (std::size_t frame = 0; frame < frames_; ++frame) {
            sampler_.pose(double(frame) / kFramesPerSecond);
            for (std::size_t i = 0; i < objects_.size(); ++i) {
                const aiMatrix4x4 parent = parent_[i] >= 0 ? drawn_[std::size_t(parent_[i])] : aiMatrix4x4();
                drawn_[i] = parent;
                if (motion_[i] == Motion::keyed && !sampleKey(i, parent)) return false;
                if (motion_[i] == Motion::morphed) sampleShape(i, parent, positions);
            }
        }
        return true;
    }

    bool sampleKey(std::size_t i, const aiMatrix4x4& parent)
    {
        const aiMatrix4x4 move = aiMatrix4x4(parent).Inverse() * sampler_.world(from(i).node) * restInverse_[i];
        aiVector3D scaling, pivot;
        aiQuaternion turn;
        context_.world[from(i).node].Decompose(scaling, turn, pivot);
        PivotKey key;
        if (!ToPivotKey(context_, move, pivot, key)) {
            bytes_ -= keyBytes();
            motion_[i] = afford(morphBytes(i), i) ? Motion::morphed : Motion::still;
            context_.log.write("\nObject %s moves in a way keys cannot give (a shear or a mirror): %s",
                               objects_[i].name.c_str(), motion_[i] == Motion::morphed ? "morph frames" : "kept still");
            return false;
        }
        keys_[i].push_back(key);
        drawn_[i] = parent * move;
        return true;
    }

    void sampleShape(std::size_t i, const aiMatrix4x4& parent, std::vector<aiVector3D>& positions)
    {
        sampler_.vertices(*from(i).node, *from(i).mesh, positions);
        const aiMatrix4x4 undo = aiMatrix4x4(parent).Inverse();
        std::vector<Vec3>& out = objects_[i].morphFrames.emplace_back();
        out.reserve(positions.size());
        for (const aiVector3D& p : positions) out.push_back(context_.point(undo * p));
    }

    void store()
    {
        const float reach = context_.radius();
        std::size_t keyed = 0, morphed = 0;
        for (std::size_t i = 0; i < objects_.size(); ++i) {
            scenefile::ObjectRecord& object = objects_[i];
            morphed += object.morphFrames.empty() ? 0 : 1;
            const std::vector<PivotKey>& keys = keys_[i];
            if (std::none_of(keys.begin(), keys.end(), [&](const PivotKey& k) { return Moved(k, object.position, reach); }))
                continue;   // it moves only with its parent
            ++keyed;
            object.hasPositionKeys = object.hasRotationKeys = true;
            object.hasScaleKeys = std::any_of(keys.begin(), keys.end(), [](const PivotKey& k) { return ScaleChanges(k.scale); });
            for (const PivotKey& key : keys) {
                object.positionKeys.push_back(key.position);
                object.rotationKeys.push_back({key.orientation.x, key.orientation.y, key.orientation.z, key.orientation.w});
                if (object.hasScaleKeys) object.scaleKeys.push_back(key.scale);
            }
        }
        context_.log.write("\nAnimation sampled as frames 0..%zu at %u a second: %zu objects keyed, %zu with morph "
                           "frames (%zu MB)",
                           frames_ - 1, unsigned(kFramesPerSecond), keyed, morphed, bytes_ >> 20);
        if (over_.empty()) return;
        std::string names;
        for (const std::string& name : over_) names += (names.empty() ? "" : ", ") + name;
        context_.notices.push_back("The animation of " + context_.options.inputPath + " needs more than " +
                                   std::to_string(kAnimationBudget >> 20) + " MB of frames: " + names +
                                   " keep their rest pose (shorten the animation or lighten these meshes)");
        context_.log.write("\n%s", context_.notices.back().c_str());
    }

    // A camera whose node moves, or whose 3DS target moves, gets its eye, turn and target
    // every frame (the target as far along the view as at rest, or the file's target then).
    void sampleCameras()
    {
        std::vector<std::size_t> moving;
        for (std::size_t i = 0; i < context_.cameraSources.size(); ++i) {
            const AssimpContext::CameraSource& source = context_.cameraSources[i];
            const aiNode* node = nodeOf(*source.camera);
            if ((node && sampler_.moves(node)) || (source.file && source.file->targetKeys.size() > 1)) moving.push_back(i);
        }
        for (std::size_t frame = 0; frame < frames_ && !moving.empty(); ++frame) {
            sampler_.pose(double(frame) / kFramesPerSecond);
            for (std::size_t i : moving) {
                scenefile::CameraRecord& camera = context_.out.records.cameras[i];
                const Vec3 reach{camera.target.x - camera.position.x, camera.target.y - camera.position.y,
                                 camera.target.z - camera.position.z};
                const AssimpContext::CameraSource& source = context_.cameraSources[i];
                const CameraPose pose = PoseCamera(context_, source, sampler_.world(nodeOf(*source.camera)), Length(reach),
                                                   double(frame) / kFramesPerSecond * fileTicksPerSecond_);
                camera.hasNodeKeys = camera.hasTargetKeys = true;
                camera.positionKeys.push_back(pose.eye);
                camera.rotationKeys.push_back({pose.orientation.x, pose.orientation.y, pose.orientation.z, pose.orientation.w});
                camera.targetKeys.push_back(pose.target);
            }
        }
        if (!moving.empty()) context_.log.write("\n%zu cameras keyed", moving.size());
    }

    const aiNode* nodeOf(const aiCamera& camera) const
    {
        return context_.source.mRootNode ? context_.source.mRootNode->FindNode(camera.mName) : nullptr;
    }

    AssimpContext& context_;
    std::vector<scenefile::ObjectRecord>& objects_;
    AssimpSampler sampler_;
    // A 3DS file's frames are its (one) animation's ticks: its target keys are read by these.
    double fileTicksPerSecond_;
    std::size_t frames_;
    std::vector<Motion> motion_;
    std::vector<int> parent_;                   // the parent object's index, -1 for none
    std::vector<aiMatrix4x4> restInverse_;      // undoes each object's rest placement
    std::vector<std::vector<PivotKey>> keys_;
    std::vector<aiMatrix4x4> drawn_;            // each object's move as the engine draws it, this frame
    std::size_t bytes_ = 0;
    std::vector<std::string> over_;
};
}  // namespace

void ConvertAnimation(AssimpContext& context)
{
    const AnimationChoice choice = ChooseAnimations(context.source, context.options.animation);
    if (choice.played.empty()) return;
    std::vector<double> ticksPerSecond;
    double seconds = 0;
    for (std::size_t i = 0; i < choice.played.size(); ++i) {
        const aiAnimation& animation = *choice.played[i];
        ticksPerSecond.push_back(TicksPerSecond(animation));
        seconds = std::max(seconds, Seconds(animation));
        context.log.write("\nAnimation %s: %.2f s", choice.playedNames[i].c_str(), Seconds(animation));
    }
    if (!choice.leftOut.empty()) {
        std::string names;
        for (const std::string& name : choice.leftOut) names += (names.empty() ? "" : ", ") + name;
        const std::string why = context.options.animation.empty()
                                    ? " move what an earlier animation moves and are left out (choose one by name: "
                                      "vekimport --animation NAME, or the scene's animation attribute)"
                                    : " are left out: the animation " + context.options.animation + " was chosen";
        context.notices.push_back("The animations " + names + " of " + context.options.inputPath + why);
        context.log.write("\n%s", context.notices.back().c_str());
    }
    const std::uint32_t lastFrame = LastFrame(seconds);
    scenefile::Header& header = context.out.records.header;
    header.lastFrame = std::uint16_t(lastFrame);
    header.frameSpeed = kFramesPerSecond;
    header.ticksPerFrame = kTicksPerFrame;
    AnimationSampler(context, choice.played, ticksPerSecond, lastFrame).run();
}

}  // namespace aseimport
