/*
 * Reads a key track's text into presses sorted by time, then plays them frame by frame. Apply
 * sends a press's keys down when its time comes and up once its hold has passed and the look count
 * has risen. Seek lets held keys go and re-arms the presses for a new show time. Keys reach a
 * caller's sink or the platform's key queue through SendKey. Parse resets the last time to 0, so
 * the first Apply after it is not taken for a jump back.
 */
#include "VEK_KeyTrack.h"

#include "VEK_ShowFiles.h"
#include "vekPlatform.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {
// Codes pushed for the Shift+ and Ctrl+ modifiers, ahead of the chord's main key.
constexpr int kShift = 16;
constexpr int kControl = 17;


struct NamedKey {
    const char* name;
    int virtualKey;
};
constexpr NamedKey kNamedKeys[] = {
    {"Space", 0x20}, {"Home", 0x24}, {"Left", 0x25}, {"Up", 0x26}, {"Right", 0x27}, {"Down", 0x28}, {"Escape", 27},
    {"Tab", 0x09},   {"[", 0xDB},    {"]", 0xDD},    {".", 0xBE},
};

// The virtual key of one key name ("O", "7", "F9", "Home"), 0 when there is none.
int VirtualKey(const std::string& name)
{
    // A single capital letter or digit is its own character code; a lowercase letter finds no
    // entry in the table and gives 0.
    if (name.size() == 1 && std::isupper(static_cast<unsigned char>(name[0]))) return name[0];
    if (name.size() == 1 && std::isdigit(static_cast<unsigned char>(name[0]))) return name[0];
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F' && std::isdigit(static_cast<unsigned char>(name[1]))) {
        const int number = std::atoi(name.c_str() + 1);
        // The to_string check refuses padded numbers: for "F01", atoi gives 1, but "1" differs
        // from "01", so the name is no key.
        if (number >= 1 && number <= 12 && std::to_string(number) == name.substr(1)) return 0x70 + number - 1;
    }
    for (const NamedKey& key : kNamedKeys)
        if (name == key.name) return key.virtualKey;
    return 0;
}

// "Shift+Ctrl+O" into its virtual keys, modifiers first; false on an unknown name.
bool ParseChord(const std::string& chord, std::vector<int>& keys)
{
    std::stringstream parts(chord);
    std::string part;
    std::vector<std::string> names;
    while (std::getline(parts, part, '+')) names.push_back(part);
    // getline yields no empty last field, so "O+" would split into just "O"; the back() check
    // refuses it. names.empty() is tested first, so back() is never read on an empty chord.
    if (names.empty() || chord.back() == '+') return false;
    // Every name but the last must be a modifier; modifiers may repeat and come in any order.
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        if (names[i] == "Shift") keys.push_back(kShift);
        else if (names[i] == "Ctrl") keys.push_back(kControl);
        else return false;
    }
    const int key = VirtualKey(names.back());
    if (key == 0) return false;
    keys.push_back(key);
    return true;
}

// A time in seconds: a finite number, not negative, with nothing after it.
bool ParseSeconds(const std::string& text, float& value)
{
    // Decimal only: strtod would also take hexadecimal ("0x1p4"), and a zero byte inside
    // the field would end its text early.
    if (text.find_first_not_of("0123456789.eE+-") != std::string::npos) return false;
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    // The whole field must be consumed: "1.2.3" passes the character filter, but strtod stops
    // after "1.2", so it is refused.
    if (end != text.c_str() + text.size() || !std::isfinite(parsed) || parsed < 0.0 || parsed > 1e7) return false;
    value = static_cast<float>(parsed);
    return true;
}
}  // namespace

bool KeyTrack::Load(const std::string& path, std::string& error)
{
    std::vector<std::uint8_t> bytes;
    std::string why;
    if (!showfiles::ReadRegularFile(path, showfiles::kMaxKeyTrackBytes, bytes, &why)) {
        error = "cannot read the key track " + path + " (" + why + ")";
        return false;
    }
    return Parse(std::string(bytes.begin(), bytes.end()), path, error);
}

bool KeyTrack::Parse(const std::string& text, const std::string& name, std::string& error)
{
    presses_.clear();
    std::stringstream lines(text);
    std::string line;
    // Each line drops everything from '#', then holds a time, a chord, an optional hold and
    // nothing more, separated by whitespace.
    for (int number = 1; std::getline(lines, line); ++number) {
        const std::size_t comment = line.find('#');
        if (comment != std::string::npos) line.erase(comment);
        std::stringstream fields(line);
        std::string time, chord, hold, extra;
        if (!(fields >> time)) continue;   // blank or comment only
        const std::string where = name + " line " + std::to_string(number) + ": ";
        Press press;
        if (!ParseSeconds(time, press.time)) {
            error = where + "'" + time + "' is not a show time in seconds";
            return false;
        }
        if (!(fields >> chord) || !ParseChord(chord, press.keys)) {
            error = where + (chord.empty() ? "no keys after the time" : "unknown keys '" + chord + "'");
            return false;
        }
        // Without a hold field the press keeps a hold of 0, so Apply lets it go at the first look
        // after it went down.
        if (fields >> hold && !ParseSeconds(hold, press.hold)) {
            error = where + "'" + hold + "' is not a holding time in seconds";
            return false;
        }
        if (fields >> extra) {
            error = where + "unexpected '" + extra + "' after the holding time";
            return false;
        }
        presses_.push_back(press);
    }
    // stable_sort keeps presses with the same time in file order. Apply's early break relies on
    // this order.
    std::stable_sort(presses_.begin(), presses_.end(), [](const Press& a, const Press& b) { return a.time < b.time; });
    lastSeconds_ = 0.0f;
    return true;
}

namespace {
void SendKey(const KeyTrack::Sink* sink, int key, bool down, float hold)
{
    // Only a sink receives the hold; the platform queue gets just the key and its direction.
    if (sink) (*sink)(key, down, hold);
    else plat::PostKey(key, down);
}
}  // namespace

void KeyTrack::Release(Press& press, const Sink* sink)
{
    // Keys go up in reverse order, so the main key is released before its modifiers.
    for (auto key = press.keys.rbegin(); key != press.keys.rend(); ++key) SendKey(sink, *key, false, press.hold);
    press.down = false;
    press.done = true;
}

void KeyTrack::Seek(float showSeconds, const Sink* sink)
{
    for (Press& press : presses_) {
        if (press.down) Release(press, sink);
        // Only presses strictly before the new time count as done; a press exactly at it stays
        // armed and fires on the next Apply.
        press.done = press.time < showSeconds;
    }
    lastSeconds_ = showSeconds;
}

void KeyTrack::Apply(float showSeconds, uint64_t looks, const Sink* sink)
{
    // The re-arm runs before anything is pressed, so keys held from the later time go up first.
    if (showSeconds < lastSeconds_) Seek(showSeconds, sink);
    lastSeconds_ = showSeconds;
    for (Press& press : presses_) {
        if (press.done) continue;
        if (press.down) {
            // The hold must have passed and looks must have risen since the press, so even a zero
            // hold stays down for one look.
            if (looks > press.looks && showSeconds >= press.time + press.hold) Release(press, sink);
            continue;
        }
        // Presses are sorted, so the first one still in the future ends the scan.
        if (showSeconds < press.time) break;   // sorted: the rest come later
        for (int key : press.keys) SendKey(sink, key, true, press.hold);
        press.down = true;
        press.looks = looks;
    }
}
