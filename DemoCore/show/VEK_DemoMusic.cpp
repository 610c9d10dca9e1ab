// The music clock of the show: starting the music at the project's start time, the end
// of the music, and restarting or reloading the show.
#include "VEK_DemoEngine.h"

#include "VEK_ScriptDocument.h"

#include "vekEngineFW.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr int kRestartFlashes = 10;   // flash enable bytes cleared by a restart
}

bool DemoEngine::MusicMissing() const { return musicEnabled && !sound.stream; }

// The time the last event fires or holds to.
float DemoEngine::LastEventSeconds() const
{
    float last = 0.0f;
    for (int i = 0; i < events.count; ++i) last = std::max({last, events.entries[i].start, events.entries[i].end});
    return last;
}

void DemoEngine::StartMusic(unsigned fileOffset)
{
    if (musicEnabled) sound.Open(musicFile, fileOffset);
    else sound.StartClock();   // no music: the show still runs against a clock
    SeekToStart();
}

void DemoEngine::SeekToStart()
{
    sound.SeekSeconds(startTime);   // writes the clamped start time back
    events.Seek(startTime);
    firedReaching.clear();          // a show that starts over fires its events anew
}

bool DemoEngine::CheckMusic()
{
    // A show whose music cannot be played runs on the clock, and ends a little after its
    // last event as it would with its music (a show that never ended would record black
    // frames for ever).
    if (MusicMissing() && !sound.loop && sound.Position() >= LastEventSeconds() + kMissingMusicTailSeconds) return true;
    const bool ended = sound.Update();
    if (!sound.restarted) return ended;

    // The music came round again with "Show Loop" on: the show starts over, with every
    // 2D object off and its events read anew.
    events.Reset();
    LoadEffects(kProjectFile);
    StartMusic(0);
    radialSwitch = false;
    glowOn = false;
    std::memset(flashEnabled, 0, kRestartFlashes);
    std::memset(skinEnabled, 0, sizeof skinEnabled);
    sound.restarted = false;
    ++showRestarts;
    return false;
}

void DemoEngine::ReloadShow()
{
    const LoadedScript script(kProjectFile);
    RememberScript(script);
    LoadValueTracks();
    Read2DObjects(script);
    BindEngineValues(script);
    vekParseXMLScript(kProjectFile);
    StartMusic(0);
    LoadEffects(script);
    SeekToStart();
}
