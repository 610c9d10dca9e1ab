// The sync client's fixed texts, in one place. Each line goes out once per event (a lost or
// refused editor, a connection made), never once per frame or per attempt.
#pragma once

namespace syncmsg {

// Lines of the player (printf formats; %s first is the editor's address "host:port").
inline constexpr char kNoHost[] = "sync: cannot find the editor's host %s (%s); the show plays from its tracks file";
inline constexpr char kNoEditor[] =
    "sync: no editor at %s (%s); the show plays from its tracks file and looks for the editor every %.1f s";
inline constexpr char kConnected[] = "sync: connected to the editor at %s; %zu tracks asked for";
inline constexpr char kWentAway[] =
    "sync: the editor at %s went away (%s); the show plays on and looks for the editor every %.1f s";
inline constexpr char kRefused[] =
    "sync: the editor at %s %s; the connection is closed, the show plays on and looks for the editor every %.1f s";

// Why a connection ended, for kWentAway.
inline constexpr char kClosed[] = "connection closed";
inline constexpr char kClosedMidCommand[] = "connection closed in the middle of a command";

// What an editor did wrong, for kRefused.
inline constexpr char kBadGreeting[] = "answered the greeting with something other than \"hello, demo!\"";
inline constexpr char kNoGreeting[] = "did not answer the greeting within %u ms";
inline constexpr char kUnknownCommand[] = "sent the unknown command byte %u";
inline constexpr char kTrackRequest[] = "sent a track request, which only the player sends";
inline constexpr char kTrackOutOfRange[] = "sent a command for track %u; the player asked for %zu tracks";
inline constexpr char kNegativeRow[] = "sent row %d; rows start at 0";
inline constexpr char kNotFinite[] = "sent a key value that is not a finite number (float bits 0x%08x)";
inline constexpr char kUnknownInterpolation[] = "sent interpolation %u (0 step, 1 linear, 2 smooth, 3 ramp)";
inline constexpr char kUnknownPause[] = "sent pause %u (1 paused, 0 playing)";
inline constexpr char kFlood[] = "sent more than %zu bytes in one frame";

}  // namespace syncmsg
