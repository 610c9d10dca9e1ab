// The platform library's pieces that need no display: keys, posted messages, message
// modes, library loading, the clock, the pointer's capture.
#include "vekPlatform.h"

#include <SDL.h>
#include <SDL_keycode.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {
constexpr int kKeyQ = 'Q';   // an index of the key table

TEST(PlatformKeys, SdlKeysMapToWindowsVirtualKeys)
{
    const std::pair<int32_t, int> cases[] = {
        {SDLK_a, 0x41}, {SDLK_z, 0x5A}, {SDLK_0, 0x30}, {SDLK_9, 0x39}, {SDLK_ESCAPE, 27},
        {SDLK_LSHIFT, 16}, {SDLK_RSHIFT, 16}, {SDLK_LCTRL, 17}, {SDLK_RCTRL, 17}, {SDLK_HOME, 0x24},
        {SDLK_LEFT, 0x25}, {SDLK_UP, 0x26}, {SDLK_RIGHT, 0x27}, {SDLK_DOWN, 0x28}, {SDLK_F9, 0x78},
        {SDLK_F11, 0x7A}, {SDLK_F12, 0x7B}, {SDLK_SPACE, 0x20}, {SDLK_RETURN, 0x0D}, {SDLK_UNKNOWN, 0},
    };
    for (const auto& [sdl, vk] : cases) EXPECT_EQ(plat::VirtualKeyFromSdl(sdl), vk) << "SDL key " << sdl;
}

TEST(PlatformMessages, PostedKeysFillTheKeyTableWhenPolled)
{
    unsigned char* keys = plat::KeyTable();
    constexpr int kQ = 'Q';
    keys[kQ] = 0;
    plat::PostKey(kQ, true);
    EXPECT_EQ(keys[kQ], 0) << "a posted key waits for the message loop";
    EXPECT_EQ(plat::PollMessage(), plat::Message::other);
    EXPECT_EQ(keys[kQ], 1);
    plat::PostKey(kQ, false);
    plat::PostQuit();
    EXPECT_EQ(plat::PollMessage(), plat::Message::other);
    EXPECT_EQ(keys[kQ], 0);
    EXPECT_EQ(plat::PollMessage(), plat::Message::quit);
}

// While the show editor is open or the show paused, the free camera gets no pointer motion
// (and so never captures the pointer); allowed again, motion counts again.
TEST(PlatformPointer, NoMotionReachesTheCameraWhileCaptureIsNotAllowed)
{
    int dx = 9, dy = 9;
    plat::AllowPointerCapture(false);
    plat::PostPointerMotion(3, 4);
    plat::RelativeMouseMotion(dx, dy);
    EXPECT_EQ(std::make_pair(dx, dy), std::make_pair(0, 0));
    plat::AllowPointerCapture(true);
    plat::RelativeMouseMotion(dx, dy);
    EXPECT_EQ(std::make_pair(dx, dy), std::make_pair(0, 0)) << "motion while not allowed is not kept for later";
    plat::PostPointerMotion(3, 4);
    plat::RelativeMouseMotion(dx, dy);
    EXPECT_EQ(std::make_pair(dx, dy), std::make_pair(3, 4));
}

TEST(PlatformMessages, OutOfRangeKeysAreIgnored)
{
    unsigned char before[256];
    std::copy(plat::KeyTable(), plat::KeyTable() + 256, before);
    plat::PostKey(256, true);
    plat::PostKey(-3, true);
    plat::PollMessage();
    plat::PollMessage();
    EXPECT_TRUE(std::equal(before, before + 256, plat::KeyTable()));
}

struct Captured {
    std::vector<std::pair<std::string, std::string>> messages;
};

void Capture(const char* caption, const char* text, void* user)
{
    static_cast<Captured*>(user)->messages.emplace_back(caption, text);
}

TEST(PlatformMessages, BatchModeReportsWithoutBlocking)
{
    Captured captured;
    plat::SetMessageHook(Capture, &captured);
    plat::SetBatchMode(true);
    plat::ShowMessage("XML parser", "some text");
    EXPECT_FALSE(plat::AskYesNo("Tamo GL", "Use Windowed Mode Instead?", false));
    EXPECT_TRUE(plat::AskYesNo("Tamo GL", "Use Windowed Mode Instead?", true));
    plat::SetMessageHook(nullptr, nullptr);
    ASSERT_EQ(captured.messages.size(), 3u);
    EXPECT_EQ(captured.messages[0], std::make_pair(std::string("XML parser"), std::string("some text")));
    EXPECT_EQ(captured.messages[1].first, "Tamo GL");
}

// A catcher takes the messages of its own thread, and only those, from the boxes, the
// standard error and the hook; a question gets its batch answer.
TEST(PlatformMessages, ACatcherTakesItsOwnThreadsMessagesAlone)
{
    Captured hooked, caught;
    plat::SetMessageHook(Capture, &hooked);
    plat::SetBatchMode(false);   // caught, no box may open even in interactive mode
    plat::SetMessageCatcher(Capture, &caught);
    plat::ShowMessage("vek Import", "caught text");
    plat::ShowFileMessage("vek Import", "file text", "escena/a.ase");
    EXPECT_TRUE(plat::AskYesNo("Tamo GL", "asked", true));
    EXPECT_FALSE(plat::AskYesNo("Tamo GL", "asked again", false));
    plat::SetBatchMode(true);
    std::thread other([] { plat::ShowMessage("other thread", "not caught"); });
    other.join();
    plat::SetMessageCatcher(nullptr, nullptr);
    plat::ShowMessage("after", "not caught either");
    plat::SetMessageHook(nullptr, nullptr);

    using Message = std::pair<std::string, std::string>;
    const std::vector<Message> expectCaught = {
        {"vek Import", "caught text"}, {"vek Import", "file text"}, {"Tamo GL", "asked"}, {"Tamo GL", "asked again"}};
    const std::vector<Message> expectHooked = {{"other thread", "not caught"}, {"after", "not caught either"}};
    EXPECT_EQ(caught.messages, expectCaught);
    EXPECT_EQ(hooked.messages, expectHooked);
}

TEST(PlatformLibraries, LoadsOnlyFromBesideTheModule)
{
    // The engine library lies in the binary folder; a name that is only on the search
    // path (the C library) must not be found through it.
    void* engine = plat::LoadLibraryBeside(reinterpret_cast<const void*>(&plat::Init), "libvekEngineFW.so");
    ASSERT_NE(engine, nullptr) << plat::LastLoadError();
    EXPECT_NE(plat::FindSymbol(engine, "vekInitFrameWork"), nullptr);
    EXPECT_EQ(plat::FindSymbol(engine, "noSuchSymbol"), nullptr);
    plat::FreeLibrary(engine);

    EXPECT_EQ(plat::LoadLibraryBeside(reinterpret_cast<const void*>(&plat::Init), "libc.so.6"), nullptr);
    EXPECT_FALSE(plat::LastLoadError().empty());
    EXPECT_EQ(plat::ModuleDirectory(reinterpret_cast<const void*>(&plat::Init)), std::string(VEK_TEST_BIN_DIR) + "/");
}

// A press the system counts as the second of a double click is said once, for its button,
// whenever the frame asks; a single press is not.
TEST(PlatformPointer, ADoubleClickIsSaidOnceForItsButton)
{
    ASSERT_EQ(plat::OpenWindow("clicks", 64, 64, 32, false), plat::WindowResult::ok);
    const Uint32 windowId = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    struct Case {
        Uint8 button;
        Uint8 clicks;
        uint32_t said;
    };
    const Case cases[] = {{SDL_BUTTON_LEFT, 1, 0u}, {SDL_BUTTON_LEFT, 2, 1u}, {SDL_BUTTON_RIGHT, 2, 2u}, {SDL_BUTTON_LEFT, 3, 1u}};
    for (const Case& c : cases) {
        while (plat::PollMessage() != plat::Message::none) {}
        // Two frames: one sees the last case's press down, the next sees it up, so this
        // press is not held back in the queue for them.
        plat::MouseButtons();
        plat::MouseButtons();
        plat::MouseDoubleClicks();
        SDL_Event event{};
        event.type = SDL_MOUSEBUTTONDOWN;
        event.button.windowID = windowId;
        event.button.button = c.button;
        event.button.state = SDL_PRESSED;
        event.button.clicks = c.clicks;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        while (plat::PollMessage() != plat::Message::none) {}
        EXPECT_EQ(plat::MouseDoubleClicks(), c.said) << "button " << int(c.button) << ", click " << int(c.clicks);
        EXPECT_EQ(plat::MouseDoubleClicks(), 0u) << "said once";
    }
    plat::CloseWindow();
    plat::Quit();
}

// Window events as the window system sends them, each followed by whether the show draws.
TEST(PlatformMessages, OnlyAMinimisedWindowIsInactive)
{
    ASSERT_EQ(plat::OpenWindow("focus", 64, 64, 32, false), plat::WindowResult::ok);
    const Uint32 windowId = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    const std::pair<SDL_WindowEventID, bool> steps[] = {
        {SDL_WINDOWEVENT_RESTORED, true},      {SDL_WINDOWEVENT_FOCUS_LOST, true},
        {SDL_WINDOWEVENT_FOCUS_GAINED, true},
        {SDL_WINDOWEVENT_FOCUS_LOST, true},    {SDL_WINDOWEVENT_MINIMIZED, false},
        {SDL_WINDOWEVENT_FOCUS_GAINED, false}, {SDL_WINDOWEVENT_RESTORED, true},
        {SDL_WINDOWEVENT_HIDDEN, false},       {SDL_WINDOWEVENT_SHOWN, true},
    };
    for (const auto& [windowEvent, active] : steps) {
        while (plat::PollMessage() != plat::Message::none) {}   // what the window system sent itself
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = windowEvent;
        event.window.windowID = windowId;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        int handled = 0;
        while (plat::PollMessage() != plat::Message::none) ++handled;
        EXPECT_GE(handled, 1) << "window event " << int(windowEvent);
        EXPECT_EQ(plat::IsActive(), active) << "after window event " << int(windowEvent);
    }
    plat::CloseWindow();
    plat::Quit();
}

// Clicks queued while the loop was busy (a long seek) reach the frames one by one: each
// is seen down by one frame and up by a later one, as the editor's buttons count clicks.
// A program that never reads the buttons still gets every message after them.
class QueuedClicks : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(plat::OpenWindow("clicks", 64, 64, 32, false), plat::WindowResult::ok);
        while (plat::PollMessage() != plat::Message::none) {}   // what the window system sent itself
        plat::MouseButtons();
        plat::KeyTable()[kKeyQ] = 0;
    }
    void TearDown() override
    {
        plat::KeyTable()[kKeyQ] = 0;
        plat::CloseWindow();
        plat::Quit();
    }

    static void Push(Uint32 type, Uint8 button = SDL_BUTTON_LEFT)
    {
        SDL_Event event{};
        event.type = type;
        event.button.button = button;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
    static void PushClicks(int clicks)
    {
        for (int i = 0; i < clicks; ++i) {
            Push(SDL_MOUSEBUTTONDOWN);
            Push(SDL_MOUSEBUTTONUP);
        }
    }
};

TEST_F(QueuedClicks, EachReachesAFrameOfItsOwn)
{
    constexpr int kClicks = 5;
    PushClicks(kClicks);
    int clicks = 0;
    bool wasDown = false;
    for (int frame = 0; frame < 4 * kClicks + 4; ++frame) {
        while (plat::PollMessage() != plat::Message::none) {}
        const bool down = (plat::MouseButtons() & 1) != 0;
        clicks += down && !wasDown;
        wasDown = down;
    }
    EXPECT_EQ(clicks, kClicks);
}

TEST_F(QueuedClicks, NeverHoldBackWhatFollowsThemWhenNobodyReadsTheButtons)
{
    constexpr int kClicks = 5;
    PushClicks(kClicks);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_q;
    ASSERT_EQ(SDL_PushEvent(&key), 1) << SDL_GetError();
    int polls = 0;
    while (!plat::KeyTable()[kKeyQ] && polls < 100) {
        plat::PollMessage();
        ++polls;
    }
    EXPECT_EQ(plat::KeyTable()[kKeyQ], 1);
    EXPECT_LE(polls, 2 * kClicks + 1 + 2 * kClicks * 2) << "a press waits two polls at most";
}

}  // namespace

namespace {
// Real time in SDL's counter, past the platform's clock.
uint64_t RealCounts() { return SDL_GetPerformanceCounter(); }

void WaitRealMilliseconds(uint64_t ms)
{
    const uint64_t until = RealCounts() + ms * SDL_GetPerformanceFrequency() / 1000;
    while (RealCounts() < until) SDL_Delay(1);
}
}  // namespace

// A paused show holds the clock: it stands still while real time passes, moves only when
// moved ahead, and goes on afterwards without the time the hold lasted.
TEST(PlatformClock, AHeldRealClockStandsStillMovesAheadOnlyWhenToldAndGoesOnWithoutAJump)
{
    plat::UseVirtualClock(false);
    const int64_t frequency = plat::PerfFrequency();
    plat::HoldClock(true);
    const int64_t held = plat::PerfCounter();
    const uint32_t heldTicks = plat::TickCount();
    WaitRealMilliseconds(30);
    EXPECT_EQ(plat::PerfCounter(), held);
    EXPECT_EQ(plat::TickCount(), heldTicks);

    plat::AdvanceClock(500000);
    EXPECT_EQ(plat::PerfCounter(), held + frequency / 2);
    EXPECT_EQ(plat::TickCount(), heldTicks + 500);

    const uint64_t before = RealCounts();
    plat::HoldClock(false);
    const int64_t resumed = plat::PerfCounter();
    const uint64_t after = RealCounts();
    EXPECT_GE(resumed, held + frequency / 2);
    EXPECT_LE(uint64_t(resumed - (held + frequency / 2)), after - before) << "the 30 ms held do not count";
    EXPECT_FALSE(plat::IsClockHeld());
}

TEST(PlatformClock, AHeldVirtualClockIgnoresSleepsButNotAdvances)
{
    plat::UseVirtualClock(true);
    plat::HoldClock(true);
    plat::Sleep(1000);
    EXPECT_EQ(plat::TickCount(), 0u);
    plat::AdvanceClock(2000);
    EXPECT_EQ(plat::TickCount(), 2u);
    plat::HoldClock(false);
    plat::Sleep(1000);
    EXPECT_EQ(plat::TickCount(), 1002u);
    plat::UseVirtualClock(false);
}
