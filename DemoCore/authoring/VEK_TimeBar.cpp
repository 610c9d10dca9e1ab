/*
 * Draws the status bar along the bottom of the authoring screen, one ImGui frame per call. Draw
 * sets up the ImGui glue on its first call and records that in ready_. It then lays a
 * fixed-height, semi-transparent window that takes no input across the bottom of the frame, fills
 * it with a progress line and the text from Describe, and renders it. Release shuts the glue down
 * only if Draw set it up. Describe is static, so the bar's text can be built without drawing it.
 */
#include "VEK_TimeBar.h"

#include "show/VEK_DemoEngine.h"
#include "VEK_ImGuiGlue.h"

#include "vekEngineFW.h"

#include <imgui.h>

#include <cstdio>

namespace {
constexpr float kBarHeight = 46.0f;
constexpr float kFrameSeconds = 1.0f / 60.0f;   // the interface animates nothing; any step will do

// A 3D event is "3d hitcam" or "3d". A 2D event takes its name from the table by class index, and
// any class from 6 up falls back to "2d".
const char* ClassName(const EventRecord& event)
{
    static constexpr const char* k2DClasses[] = {"flash", "skin", "layer", "glow", "radial", "r2txt"};
    if (event.type == EventCode::kType3D) return event.eventClass == EventCode::kHitcam ? "3d hitcam" : "3d";
    return event.eventClass < 6 ? k2DClasses[event.eventClass] : "2d";
}

std::string EventText(const EventRecord& event)
{
    // snprintf cuts the text at 95 characters, so a long event name is shortened rather than
    // written past the buffer.
    char text[96];
    std::snprintf(text, sizeof text, "%s '%s' at %.2f s", ClassName(event), event.name, double(event.start));
    return text;
}
}  // namespace

std::string TimeBar::Describe(const DemoEngine& demo, bool paused)
{
    const EventList& events = demo.events;
    char text[96];
    std::snprintf(text, sizeof text, "%s%.2f / %.2f s", paused ? "PAUSED  " : "", double(demo.sound.Position()),
                  double(demo.sound.lengthSeconds));
    std::string line = text;
    // The recording name is put in front of the time only while vekCameraRecording returns one.
    if (const char* recording = vekCameraRecording()) line = "REC " + std::string(recording) + "  " + line;
    line += events.cursor > 0 ? "   last: " + EventText(events.entries[events.current]) : "   no event yet";
    // The next event is shown only while the cursor is below the count, so nothing is shown once
    // the last event has fired.
    if (events.cursor < events.count) line += "   next: " + EventText(events.entries[events.cursor]);
    if (!demo.shaderProblem.empty()) line += "   " + demo.shaderProblem;
    return line;
}

void TimeBar::Draw(const DemoEngine& demo, bool paused, int width, int height)
{
    // The glue is set up lazily on the first Draw, so Release has something to shut down only
    // after a Draw.
    if (!ready_) {
        GlueInit();
        ready_ = true;
    }
    GlueNewFrame(width, height, kFrameSeconds);
    ImGui::SetNextWindowPos(ImVec2(0.0f, float(height) - kBarHeight));
    ImGui::SetNextWindowSize(ImVec2(float(width), kBarHeight));
    ImGui::SetNextWindowBgAlpha(0.7f);
    ImGui::Begin("time bar", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoFocusOnAppearing);
    const float length = demo.sound.lengthSeconds;
    // A zero length gives an empty bar instead of a division by zero. A position outside the music
    // is held at the ends, so 130 s of a 120 s track gives 1.08 and shows a full bar.
    const float share = length > 0.0f ? demo.sound.Position() / length : 0.0f;
    ImGui::ProgressBar(share < 0.0f ? 0.0f : share > 1.0f ? 1.0f : share, ImVec2(-1.0f, 4.0f), "");
    ImGui::TextUnformatted(Describe(demo, paused).c_str());
    ImGui::End();
    ImGui::Render();
    GlueRender(ImGui::GetDrawData());
}

void TimeBar::Release()
{
    // ready_ is cleared so that a later Draw sets the glue up again.
    if (ready_) GlueShutdown();
    ready_ = false;
}
