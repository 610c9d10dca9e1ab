// The controllers of cameras that are not active wait, and catch up when their camera
// moves: a waiting controller, once caught up, is in exactly the state of a twin with the
// same keys that stepped with the scene all along, whatever the scene went through
// (updates, steps with rotation sampling, jumps, frame speeds, regions, cameras added
// midway, cameras taking turns).
#include "VEK_AnimController.h"
#include "VEK_ControllerSchedule.h"
#include "VEK_Scene.h"
#include "VEK_SceneRecords.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Keys of different lengths per track, axes with and without a negative component, and a
// region: every part of a controller's state moves.
AnimController* MakeController(const std::string& name, int seed)
{
    auto* controller = new AnimController(name);
    std::vector<Vector3> positions(std::size_t(7 + seed));
    for (std::size_t i = 0; i < positions.size(); ++i) positions[i].setPoint(float(i), float(seed), 0);
    controller->setPositionKeys(positions);
    std::vector<RotationKey> rotations;
    for (int i = 0; i < 5 + seed; ++i) rotations.push_back({0, i % 2 ? -1.0f : 1.0f, 0, 3.0f + float(i)});
    controller->setRotationKeys(rotations);
    controller->setFovKeys(std::vector<float>(std::size_t(6 + seed), 40.0f));
    controller->addRegion("walk", 1, 4, true, 2, true);
    return controller;
}

void ExpectSameState(const AnimController& waited, const AnimController& stepped)
{
    EXPECT_EQ(waited.positionFrame(), stepped.positionFrame());
    EXPECT_EQ(waited.rotationFrame(), stepped.rotationFrame());
    EXPECT_EQ(waited.fovFrame(), stepped.fovFrame());
    EXPECT_FLOAT_EQ(waited.rotAngle, stepped.rotAngle);
    EXPECT_FLOAT_EQ(waited.rotKeyAngle, stepped.rotKeyAngle);
    EXPECT_EQ(waited.frameStep, stepped.frameStep);
    EXPECT_EQ(waited.frameSource != nullptr, stepped.frameSource != nullptr);
}

struct Op {
    enum Kind { update, sampledSteps, jump, speed, region, activate, addCamera } kind;
    int value = 0;
    const char* name = "";
};

// Cameras whose controllers wait, each with a twin controller of the same keys that no
// camera owns, so that it steps with the scene.
class Twins {
public:
    void addCamera()
    {
        const int seed = int(cameras_.size());
        const std::string name = "Cam" + std::to_string(seed);
        auto* camera = new Camera(name, Vector3(0, 0, 5), Vector3(0, 0, 0), RotationKey{}, 45);
        AnimController* node = MakeController(name + ".node", seed);
        AnimController* target = MakeController(name + ".target", seed + 1);
        camera->attachNodeController(node);
        camera->attachTargetController(target);
        camera->attachFovController(node);   // one controller serving node and field of view
        controllers.insert(node);
        controllers.insert(target);
        controllers.insert(twinNode_.emplace_back(MakeController(name + ".twin.node", seed)));
        controllers.insert(twinTarget_.emplace_back(MakeController(name + ".twin.target", seed + 1)));
        cameras.insert(camera);
        cameras_.push_back(camera);
    }

    void apply(const Op& op)
    {
        switch (op.kind) {
        case Op::update: schedule.step(controllers, cameras, std::uint64_t(op.value), false); break;
        case Op::sampledSteps: schedule.step(controllers, cameras, std::uint64_t(op.value), true); break;
        case Op::jump: schedule.jump(controllers, cameras, op.value); break;
        case Op::speed: schedule.setFrameSpeed(controllers, cameras, op.value); break;
        case Op::region: schedule.selectRegion(controllers, cameras, op.name); break;
        case Op::activate: schedule.catchUp(*cameras_[std::size_t(op.value)]); break;
        case Op::addCamera: addCamera(); break;
        }
    }

    void expectAllCaughtUp()
    {
        for (std::size_t i = 0; i < cameras_.size(); ++i) {
            SCOPED_TRACE(cameras_[i]->name);
            schedule.catchUp(*cameras_[i]);
            ExpectSameState(*cameras_[i]->nodeController, *twinNode_[i]);
            ExpectSameState(*cameras_[i]->targetController, *twinTarget_[i]);
        }
    }

    ThingList controllers, cameras;
    ControllerSchedule schedule;
    std::vector<Camera*> cameras_;

private:
    std::vector<AnimController*> twinNode_, twinTarget_;
};

}  // namespace

TEST(ControllerSchedule, ACaughtUpCameraIsWhereItsTwinThatSteppedAllAlongIs)
{
    struct Case {
        const char* what;
        std::vector<Op> ops;
    };
    const Case cases[] = {
        {"updates only", {{Op::update, 40}}},
        {"updates while another camera is active",
         {{Op::update, 5}, {Op::activate, 1}, {Op::update, 3}, {Op::activate, 1}, {Op::update, 9}}},
        {"steps that sample the rotation first, then plain updates",
         {{Op::sampledSteps, 13}, {Op::update, 4}, {Op::sampledSteps, 2}}},
        {"a jump and a negative jump", {{Op::update, 3}, {Op::jump, 11}, {Op::update, 2}, {Op::jump, -4}, {Op::update, 1}}},
        {"frame speed changes", {{Op::speed, 3}, {Op::update, 7}, {Op::speed, 2}, {Op::sampledSteps, 5}, {Op::speed, 1}}},
        {"a region selected, played, and one no controller has",
         {{Op::update, 2}, {Op::region, 0, "walk"}, {Op::update, 9}, {Op::region, 0, "none"}, {Op::update, 3}}},
        {"a camera added midway waits from when it came",
         {{Op::update, 6}, {Op::addCamera}, {Op::jump, 3}, {Op::update, 5}, {Op::activate, 2}, {Op::update, 2}}},
        {"catching up twice in a row changes nothing",
         {{Op::update, 4}, {Op::activate, 0}, {Op::activate, 0}, {Op::update, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Twins twins;
        twins.addCamera();
        twins.addCamera();
        for (const Op& op : c.ops) twins.apply(op);
        twins.expectAllCaughtUp();
    }
}

TEST(ControllerSchedule, WaitingControllersAreNotSteppedAndRunsOfStepsAreOneEntry)
{
    Twins twins;
    for (int i = 0; i < 3; ++i) twins.addCamera();
    const AnimController& waiting = *twins.cameras_[2]->nodeController;
    for (int i = 0; i < 50; ++i) twins.apply({Op::update, 1});
    // Three cameras of two controllers each wait (node and field of view are one).
    EXPECT_EQ(twins.schedule.deferredCount(), 6u);
    EXPECT_EQ(waiting.positionFrame(), 0u);
    EXPECT_EQ(twins.schedule.historyEntries(), 1u);
    twins.apply({Op::activate, 2});
    EXPECT_EQ(waiting.positionFrame(), 50u % (7 + 2));
}

// The scene's own cycle: stepping moves the active camera with its controller and leaves
// the other camera's controller where it was until that camera is active; it then stands
// where stepping all along would have put it.
TEST(ControllerSchedule, SceneStepsMoveTheActiveCameraAndTheNextCatchesUp)
{
    TempDir dir;
    ScopedChdir inDir(dir.path());
    Scene scene("no-such-scene.vek", "scene");
    std::vector<AnimController*> nodes;
    for (const char* name : {"Cam0", "Cam1"}) {
        auto* camera = new Camera(name, Vector3(0, 0, 5), Vector3(0, 0, 0), RotationKey{}, 45);
        auto* node = new AnimController(std::string(name) + ".node");
        std::vector<Vector3> keys(20);
        for (std::size_t i = 0; i < keys.size(); ++i) keys[i].setPoint(float(i), 1, 10);
        node->setPositionKeys(keys);
        camera->attachNodeController(node);
        scene.controllers.insert(node);
        scene.cameras.insert(camera);
        nodes.push_back(node);
    }
    scene.setActiveCamera("Cam0");
    scene.stepFrames(5);
    EXPECT_FLOAT_EQ(scene.findCamera("Cam0")->eye.x, 5.0f);
    EXPECT_EQ(nodes[1]->positionFrame(), 0u);   // waits
    scene.frameHoop(3);
    scene.setActiveCamera("Cam1");
    scene.stepFrames(2);
    EXPECT_EQ(nodes[1]->positionFrame(), 10u);
    EXPECT_FLOAT_EQ(scene.findCamera("Cam1")->eye.x, 10.0f);
    EXPECT_EQ(nodes[0]->positionFrame(), 5u);   // Cam0 now waits where it was left
    scene.setActiveCamera("Cam0");
    scene.stepFrames(0);
    EXPECT_EQ(nodes[0]->positionFrame(), 10u);
    EXPECT_FLOAT_EQ(scene.findCamera("Cam0")->eye.x, 10.0f);
}
