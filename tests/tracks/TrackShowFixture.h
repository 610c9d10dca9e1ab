// A show whose values follow tracks, played in this process on the virtual clock: the test
// writes its files into a show folder of its own, opens the show there and draws a frame at
// any show time.
#pragma once

#include "../layers/LayerFixtures.h"
#include "TempDir.h"
#include "show/VEK_DemoEngine.h"
#include "vekPlatform.h"

#include <string>

class TrackShowTest : public layers::GLTest {
protected:
    void TearDown() override
    {
        if (opened_) demo.Shutdown();
        plat::HoldClock(false);
        plat::UseVirtualClock(false);
    }

    // The show of demotest.xml (with the files the test wrote beside it) read and started.
    void OpenShow(const std::string& script, const std::string& tracks)
    {
        plat::UseVirtualClock(true);
        plat::HoldClock(true);
        dir.write("demotest.xml", script);
        dir.write("sync.xml", tracks);
        demo.LoadProject("demotest.xml");
        demo.Initialise(800, 600, 32);
        demo.sound.StartClock();
        opened_ = true;
    }

    // The middle of the picture drawn at a show time.
    gltest::Pixel FrameAt(float seconds)
    {
        demo.sound.SeekSeconds(seconds);
        demo.RenderFrame();
        return ReadPixel(400, 300);
    }

    TempDir dir;
    ScopedChdir in{dir.path()};
    DemoEngine demo;

private:
    bool opened_ = false;
};
