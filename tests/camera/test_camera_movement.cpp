// The free camera's keys and mouse, F11, animated cameras and the camera-hit sweep.
#include "CameraFixtures.h"

#include "TempDir.h"
#include "VEK_AnimController.h"
#include "VEK_PreviewCamera.h"
#include "VEK_Scene.h"
#include "vekPlatform.h"

#include <cmath>
#include <string>
#include <vector>

using namespace cameratest;
using namespace camerakeys;

namespace {

// The three fixtures add nothing to CameraTest and only group the tests under separate names, so
// each test gets the same setup.
class FreeCamera : public CameraTest {};
class AnimatedCamera : public CameraTest {};
class CameraSweepRun : public CameraTest {};

// Looking along -z from height 5: forward is -z, right is +x.
const Vector3 kEye(0, 5, 10), kTarget(0, 5, 0);

}  // namespace

// Each case builds a fresh camera, holds its keys for exactly one update, then releases them. In
// the expectations, down beats up and right beats left when both are held.
TEST_F(FreeCamera, KeysWalkAndStrafeOnTheHorizontalPlane)
{
    struct Case {
        const char* name;
        std::vector<int> keys;
        float forward, right;   // steps of the camera's speed
    };
    const Case cases[] = {
        {"none", {}, 0, 0},
        {"up", {kUp}, 1, 0},
        {"W", {kW}, 1, 0},
        {"down", {kDown}, -1, 0},
        {"S", {kS}, -1, 0},
        {"up and down: backwards", {kUp, kDown}, -1, 0},
        {"left", {kLeft}, 0, -1},
        {"A", {kA}, 0, -1},
        {"right", {kRight}, 0, 1},
        {"D", {kD}, 0, 1},
        {"left and right: right", {kLeft, kRight}, 0, 1},
        {"up and right", {kUp, kRight}, 1, 1},
    };
    for (const Case& c : cases) {
        auto camera = MakeCamera(kEye, kTarget);
        // One update moves the camera by halfDistance per held direction. The assertion keeps a
        // zero speed from letting every case pass with no movement.
        const float speed = camera->halfDistance;
        ASSERT_GT(speed, 0.0f);
        for (int key : c.keys) plat::PostKey(key, true);
        PumpMessages();
        UpdateCamera(*camera);
        // Releasing and pumping after the update leaves no key down for the next case, which reads
        // the same key table.
        for (int key : c.keys) plat::PostKey(key, false);
        PumpMessages();
        // Forward is -z and right is +x, so "up and right" with speed s moves the eye from
        // (0,5,10) to (s,5,10-s), and the target by the same amount.
        const Vector3 moved(c.right * speed, 0, -c.forward * speed);
        EXPECT_TRUE(Near(camera->eye, add(kEye, moved))) << c.name;
        EXPECT_TRUE(Near(camera->target, add(kTarget, moved))) << c.name;
        // Exact equality, because walking must not change the height at all, not even by rounding.
        EXPECT_EQ(camera->eye.y, kEye.y) << c.name;
        EXPECT_EQ(camera->keyMoved, !c.keys.empty()) << c.name;
    }
}

// The view points almost straight down: view.x is about 0.001, view.y about -1, and view.z 0.
// Three forward steps should add only 3·view.x·speed to x, leave z alone, and leave both heights
// unchanged.
TEST_F(FreeCamera, LookingStraightDownUpMovesOnlyByTheTinyHorizontalPartAndKeepsTheHeight)
{
    const Vector3 eye(2, 10, 3), target(2.01f, 0, 3);
    auto camera = MakeCamera(eye, target);
    const Vector3 view = normalize(subtract(target, eye));
    const float speed = camera->halfDistance;
    // Up is held for the rest of the test, so each of the three updates walks once.
    HeldKeys held{kUp};
    for (int i = 0; i < 3; ++i) UpdateCamera(*camera);
    EXPECT_EQ(camera->eye.y, eye.y);
    EXPECT_EQ(camera->target.y, target.y);
    EXPECT_NEAR(camera->eye.x, eye.x + 3 * view.x * speed, 1e-5f);
    EXPECT_NEAR(camera->eye.z, eye.z, 1e-6f);
    EXPECT_LT(std::fabs(camera->eye.x - eye.x), 0.01f * speed);
}

TEST_F(FreeCamera, MouseTurnsTheViewAboutTheEye)
{
    auto camera = MakeCamera(kEye, kTarget);
    plat::PostPointerMotion(-40, 0);   // to the left
    UpdateCamera(*camera);
    // The yaw is the pixel motion divided by 500, so -40 gives 0.08 rad. The view of length 10
    // turns to about (-0.799, 0, -9.968).
    const float yaw = 40.0f / 500.0f;
    // Turning left about +y from -z swings the view towards -x.
    const Vector3 expected(-10 * std::sin(yaw), 0, -10 * std::cos(yaw));
    EXPECT_TRUE(Near(subtract(camera->target, camera->eye), expected));
    EXPECT_TRUE(Near(camera->eye, kEye));
    // A purely horizontal motion leaves the pitch accumulator at 0.
    EXPECT_FLOAT_EQ(AccumulatedMousePitch(), 0.0f);

    // -25 pixels is -0.05 in the accumulator. The view tilts up, so the target rises above the
    // eye's height.
    plat::PostPointerMotion(0, -25);   // up: the pitch accumulator goes down by the angle
    UpdateCamera(*camera);
    EXPECT_NEAR(AccumulatedMousePitch(), -25.0f / 500.0f, 1e-6f);
    EXPECT_GT(camera->target.y, kEye.y);
}

TEST_F(FreeCamera, AMovementPastThePitchLimitIsDroppedWholeYawIncluded)
{
    auto camera = MakeCamera(kEye, kTarget);
    SetAccumulatedMousePitch(0.99f);
    // Down 10 pixels adds 0.02, so 0.99 becomes 1.01. The motion is refused whole, the sideways 60
    // pixels included, yet the accumulator is left at 1.0.
    plat::PostPointerMotion(60, 10);   // right and down: 0.99 + 0.02 passes 1.0
    UpdateCamera(*camera);
    EXPECT_FALSE(camera->mouseMoved);
    EXPECT_FLOAT_EQ(AccumulatedMousePitch(), 1.0f);
    EXPECT_TRUE(Near(camera->eye, kEye));
    EXPECT_TRUE(Near(camera->target, kTarget));

    // From 1.0, up 10 pixels gives 0.98 and is accepted. The 0.12 rad of yaw swings the target
    // right by about 10·sin(0.12), about 1.2.
    plat::PostPointerMotion(60, -10);   // back up from the limit: taken, yaw with it
    UpdateCamera(*camera);
    EXPECT_NEAR(AccumulatedMousePitch(), 0.98f, 1e-6f);
    EXPECT_GT(camera->target.x, kTarget.x + 0.5f);

    SetAccumulatedMousePitch(-0.995f);
    const Vector3 before = camera->target;
    // -0.995 minus 0.01 passes -1.0, so the accumulator stops at -1.0 and the target does not
    // move.
    plat::PostPointerMotion(-60, -5);   // up past -1.0
    UpdateCamera(*camera);
    EXPECT_FLOAT_EQ(AccumulatedMousePitch(), -1.0f);
    EXPECT_TRUE(Near(camera->target, before));
}

TEST_F(FreeCamera, F11TogglesInputOncePerPress)
{
    auto camera = MakeCamera(kEye, kTarget);
    {
        // Holding F11 across four updates must toggle only once, so the key's previous state has
        // to be remembered between updates.
        HeldKeys f11{kF11};
        for (int i = 0; i < 4; ++i) UpdateCamera(*camera);   // held over several updates
    }
    EXPECT_FALSE(camera->inputEnabled);
    {
        // With input off, neither the held key nor the pointer motion moves the camera or sets its
        // moved flags.
        HeldKeys up{kUp};
        plat::PostPointerMotion(-40, 0);
        UpdateCamera(*camera);
    }
    EXPECT_TRUE(Near(camera->eye, kEye));
    EXPECT_TRUE(Near(camera->target, kTarget));
    EXPECT_FALSE(camera->keyMoved);
    EXPECT_FALSE(camera->mouseMoved);
    {
        // A second press turns input back on, and then the up key walks toward -z again.
        HeldKeys f11{kF11};
        UpdateCamera(*camera);
    }
    EXPECT_TRUE(camera->inputEnabled);
    HeldKeys up{kUp};
    UpdateCamera(*camera);
    EXPECT_LT(camera->eye.z, kEye.z);
}

// As while the show is paused: F11 read without an update switches the input once, and
// the updates after it, the key still held, do not switch it back.
TEST_F(FreeCamera, F11ReadWithoutAnUpdateCountsOncePerPress)
{
    auto camera = MakeCamera(kEye, kTarget);
    {
        HeldKeys f11{kF11};
        // Two reads while the key is held count as a single press.
        ReadInputSwitch(*camera);
        ReadInputSwitch(*camera);
        EXPECT_FALSE(camera->inputEnabled);
        UpdateCamera(*camera);
        EXPECT_FALSE(camera->inputEnabled) << "the update saw the press that was counted already";
    }
    // Reading with the key up records the release, so the next press counts again.
    ReadInputSwitch(*camera);
    {
        HeldKeys f11{kF11};
        ReadInputSwitch(*camera);
    }
    EXPECT_TRUE(camera->inputEnabled);
    EXPECT_TRUE(ReadsKeyboard(*camera));
}

TEST_F(AnimatedCamera, NodeKeysDriveTheEyeAndIgnoreKeysAndMouse)
{
    auto camera = MakeCamera(kEye, kTarget);
    // Each controller drives one part: node the eye and rotation, target the target, fov the field
    // of view. The keys and the pointer posted below must have no effect.
    AnimController node("Camera01"), target("Camera01_Target"), fov("Camera01_FOV");
    std::vector<Vector3> eyes(2), targets(2);
    eyes[0].setPoint(1, 2, 3);
    eyes[1].setPoint(4, 5, 6);
    targets[0].setPoint(-1, 0, 0);
    targets[1].setPoint(-2, 0, 0);
    node.setPositionKeys(eyes);
    node.setRotationKeys({RotationKey{-1.7f, 0.4f, 0, 30}, RotationKey{-1.7f, 0.4f, 0, 30}});
    target.setPositionKeys(targets);
    fov.setFovKeys({40, 50});
    camera->attachNodeController(&node);
    camera->attachTargetController(&target);
    camera->attachFovController(&fov);

    HeldKeys up{kUp, kLeft};
    plat::PostPointerMotion(-100, 30);
    UpdateCamera(*camera);
    EXPECT_TRUE(Near(camera->eye, eyes[0]));
    EXPECT_EQ(camera->eye.w, 1.0f);
    EXPECT_TRUE(Near(camera->target, targets[0]));
    EXPECT_FLOAT_EQ(camera->fov, 40);
    EXPECT_FLOAT_EQ(camera->rotation.x, 1);   // truncated, made non-negative
    EXPECT_FLOAT_EQ(camera->rotation.y, 0);
    EXPECT_FLOAT_EQ(camera->rotation.angle, 0);
    EXPECT_FLOAT_EQ(AccumulatedMousePitch(), 0.0f);   // the mouse was not read

    // All three controllers step together, so the second update samples each one's second key.
    for (AnimController* controller : {&node, &target, &fov}) controller->step();
    UpdateCamera(*camera);
    EXPECT_TRUE(Near(camera->eye, eyes[1]));
    EXPECT_TRUE(Near(camera->target, targets[1]));
    EXPECT_FLOAT_EQ(camera->fov, 50);
    EXPECT_FLOAT_EQ(camera->rotation.angle, 30);   // the step accumulated the sampled key

    // Only the eye is frozen. The target controller, stepped past its last key, is expected back
    // at its first key.
    node.enabled = false;   // a disabled eye controller leaves the eye where it is
    for (AnimController* controller : {&node, &target, &fov}) controller->step();
    UpdateCamera(*camera);
    EXPECT_TRUE(Near(camera->eye, eyes[1]));
    EXPECT_TRUE(Near(camera->target, targets[0]));
    // The collision's working copies follow the animated camera.
    EXPECT_TRUE(Near(camera->viewEye, eyes[1]));
    EXPECT_TRUE(Near(camera->viewTarget, targets[0]));
}

TEST_F(AnimatedCamera, ControllersWithoutPositionKeysLeaveTheEyeAndTargetInPlace)
{
    // A camera that only rolls: its node controller has rotation keys and no position
    // keys, its target controller no keys at all.
    auto camera = MakeCamera(kEye, kTarget);
    AnimController node("Camera01"), target("Camera01_Target");
    node.setRotationKeys({RotationKey{0, 0, 1, 0}, RotationKey{0, 0, 1, 10}});
    camera->attachNodeController(&node);
    camera->attachTargetController(&target);
    // The camera updates before each step, so the three updates sample both rotation keys and one
    // step past them. No update ever moves the eye or the target.
    for (int update = 0; update < 3; ++update) {
        UpdateCamera(*camera);
        node.step();
        EXPECT_TRUE(Near(camera->eye, kEye)) << "update " << update;
        EXPECT_TRUE(Near(camera->target, kTarget)) << "update " << update;
    }
    EXPECT_FLOAT_EQ(camera->rotation.z, 1);   // the rotation is still taken
}

// A target controller on its own sets the target from its key. Held keys still report keyMoved but
// never move the eye, and the mouse is not applied.
TEST_F(AnimatedCamera, TargetKeysAloneReadTheKeysButNeverMoveFreely)
{
    auto camera = MakeCamera(kEye, kTarget);
    AnimController target("Camera01_Target");
    std::vector<Vector3> targets(1);
    targets[0].setPoint(3, 3, 3);
    target.setPositionKeys(targets);
    camera->attachTargetController(&target);

    HeldKeys up{kUp};
    plat::PostPointerMotion(-100, 0);
    UpdateCamera(*camera);
    EXPECT_TRUE(camera->keyMoved);
    EXPECT_TRUE(Near(camera->eye, kEye));
    EXPECT_TRUE(Near(camera->target, targets[0]));
    EXPECT_FALSE(camera->mouseMoved);
}

TEST_F(CameraSweepRun, SpeedThreeRunsForwardTurnsBackAndEndsTwoQLower)
{
    const int p = 5, q = 7;
    auto camera = MakeCamera(kEye, kTarget);
    // With p 5, q 7 and step 3, the run is built but waits for EnableCameraHit.
    BuildSweep(*camera, p, q, 3);
    EnableCameraHit(*camera);

    std::vector<int> expected;
    // 255 is 85 steps of 3, so the forward leg ends exactly on the last entry, and the return leg
    // walks back to 0. That makes 85 + 86 + 1 = 172 updates.
    for (int i = 3; i <= 255; i += 3) expected.push_back(i);
    for (int i = 255; i >= 0; i -= 3) expected.push_back(i);
    expected.push_back(0);   // one more update applies entry 0 again and ends the run

    std::vector<int> indexes;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_FALSE(camera->sweep.done) << "update " << i;
        UpdateCamera(*camera);
        indexes.push_back(camera->sweep.index);
    }
    EXPECT_EQ(indexes, expected);
    EXPECT_TRUE(camera->sweep.done);
    // One run leaves the eye 2q lower, from y 5 to y -9, with x back where it started.
    EXPECT_NEAR(camera->eye.y, kEye.y - 2.0f * q, 1e-3f);
    EXPECT_NEAR(camera->eye.x, kEye.x, 1e-3f);
    EXPECT_TRUE(Near(camera->target, kTarget));   // only the eye moves

    const Vector3 ended = camera->eye;
    // Once done, further updates leave the eye where it ended.
    for (int i = 0; i < 5; ++i) UpdateCamera(*camera);
    EXPECT_TRUE(Near(camera->eye, ended));

    // Started again it plays the same run from index 0.
    EnableCameraHit(*camera);
    for (std::size_t i = 0; i < expected.size(); ++i) UpdateCamera(*camera);
    EXPECT_TRUE(camera->sweep.done);
    // A second run starts again at index 0 and lowers the eye another 2q, to y -23. The looser
    // tolerance allows for twice the rounding.
    EXPECT_NEAR(camera->eye.y, kEye.y - 4.0f * q, 2e-3f);
}

TEST_F(CameraSweepRun, TheTablesHoldHalfATurnOfSineAndCosine)
{
    auto camera = MakeCamera(kEye, kTarget);
    // BuildSweep fills the tables and stores the step, but only marks the run as built, not
    // enabled.
    BuildSweep(*camera, 4, -6, 2);
    EXPECT_TRUE(camera->sweep.built);
    EXPECT_FALSE(camera->sweep.enabled);
    EXPECT_EQ(camera->sweep.step, 2);
    for (int i : {0, 64, 128, 255}) {
        // Entry i holds p·sin and q·cos of i times a fixed angle per entry. Both ends and two
        // middle entries are checked.
        const double angle = i * 0.012272186953125;
        EXPECT_NEAR(camera->sweep.offsetX[i], 4 * std::sin(angle), 1e-4) << i;
        EXPECT_NEAR(camera->sweep.offsetY[i], -6 * std::cos(angle), 1e-4) << i;
    }
    // Built but not started: the eye stays.
    UpdateCamera(*camera);
    EXPECT_TRUE(Near(camera->eye, kEye));
}

TEST_F(CameraSweepRun, StepsThatCannotWalkTheTableStayInsideIt)
{
    struct Case {
        int step;
        int updatesToEnd;
    };
    // A step over the table's length turns at once; one that cannot advance ends the run
    // at once without moving the eye.
    const Case cases[] = {{300, 2}, {255, 4}, {0, 1}, {-3, 1}};
    for (const Case& c : cases) {
        auto camera = MakeCamera(kEye, kTarget);
        BuildSweep(*camera, 5, 7, c.step);
        EnableCameraHit(*camera);
        int updates = 0;
        // The 1000-update cap turns a run that never ends into a failure instead of a hang. The
        // index is checked to stay inside the 256-entry tables after every update.
        while (!camera->sweep.done && updates < 1000) {
            UpdateCamera(*camera);
            ++updates;
            ASSERT_GE(camera->sweep.index, 0) << c.step;
            ASSERT_LE(camera->sweep.index, 255) << c.step;
        }
        EXPECT_EQ(updates, c.updatesToEnd) << c.step;
        // A step of zero or less must end the run without touching the eye.
        if (c.step <= 0) {
            EXPECT_TRUE(Near(camera->eye, kEye)) << c.step;
        }
    }
}

namespace {
struct MessageLog {
    // While it lives, the hook records each platform message as "[caption] text". The destructor
    // removes the hook again so later tests do not write into a dead object.
    MessageLog() { plat::SetMessageHook(&MessageLog::Hook, this); }
    ~MessageLog() { plat::SetMessageHook(nullptr, nullptr); }
    static void Hook(const char* caption, const char* text, void* self)
    {
        static_cast<MessageLog*>(self)->lines.push_back(std::string("[") + caption + "] " + text);
    }
    std::vector<std::string> lines;
};
}  // namespace

// A scene without a camera is shown through the preview camera, made once and reported
// once per scene; a scene with an active camera keeps it.
TEST(SceneCamera, ASceneWithoutACameraGetsThePreviewCameraReportedOnce)
{
    TempDir dir;
    ScopedChdir into(dir.path());
    Scene scene("empty.vek", "Empty");
    Scene other("empty.vek", "Other");
    MessageLog messages;
    // The first call makes the preview camera and warns once for this scene.
    Camera* preview = CameraToUse(scene);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->name, kPreviewCameraName);
    // Repeated calls return the same preview camera and add no warning. The "other" scene warns
    // once on its own.
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(CameraToUse(scene), preview);
        EXPECT_NE(CameraToUse(other), nullptr);
    }
    // The count of one shows the preview camera was added to the scene a single time, not once per
    // call.
    EXPECT_EQ(scene.cameras.count(), 1u);
    EXPECT_EQ(messages.lines,
              (std::vector<std::string>{"[vek Warning!] Scene 'Empty' has no camera: it is shown through a preview camera.",
                                        "[vek Warning!] Scene 'Other' has no camera: it is shown through a preview camera."}));

    Scene third("empty.vek", "Third");
    auto camera = MakeCamera(Vector3(0, 0, 1), Vector3(0, 0, 0));
    Camera* active = camera.get();
    // release() gives up the unique_ptr's hold on the camera before its pointer goes into the
    // scene's camera set.
    third.cameras.insert(camera.release());
    third.activeCamera = active;
    EXPECT_EQ(CameraToUse(third), active);
    // A scene that has an active camera gets it back with no new warning.
    EXPECT_EQ(messages.lines.size(), 2u);
}
