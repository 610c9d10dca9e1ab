/*
 * Turns the editor's address from the command line into a host and a port, and formats it back.
 * SplitHostPort separates the host from the port's text. ParseSyncAddress checks the port through
 * cmdline::ParseWhole and keeps the defaults for whatever the text leaves out.
 */
#include "sync/VEK_SyncAddress.h"

#include "VEK_CommandLine.h"

std::string SyncAddress::Text() const
{
    // A colon in the host marks an IPv6 address, which gets brackets so the port's colon stays
    // apart: "::1" with port 4000 gives "[::1]:4000".
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

namespace {

// Splits "[v6]:port", "[v6]", "host:port" and "host" into the host and the port's text
// (empty when none was given). False when a bracket is not closed or is followed by
// anything but ":PORT".
bool SplitHostPort(const std::string& text, std::string& host, std::string& port, bool& portGiven)
{
    portGiven = false;
    std::string rest;
    if (!text.empty() && text[0] == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string::npos) return false;
        host = text.substr(1, close - 1);
        rest = text.substr(close + 1);
        if (!rest.empty() && rest[0] != ':') return false;
    } else {
        // Without brackets the last colon splits host from port. A colon left in the host means an
        // unbracketed IPv6 address: "::1" gives host ":" and is refused.
        const std::size_t colon = text.rfind(':');
        host = text.substr(0, colon);
        if (colon != std::string::npos) rest = text.substr(colon);
        if (host.find(':') != std::string::npos) return false;   // an IPv6 address needs brackets
    }
    if (!rest.empty()) {
        portGiven = true;
        port = rest.substr(1);
    }
    return true;
}

}  // namespace

bool ParseSyncAddress(const std::string& text, SyncAddress& address, std::string& error)
{
    SyncAddress parsed;
    if (text.empty()) {
        address = parsed;
        return true;
    }
    std::string host, port;
    bool portGiven = false;
    if (!SplitHostPort(text, host, port, portGiven)) {
        error = "the editor's address " + text + " is not HOST[:PORT] (an IPv6 address in brackets)";
        return false;
    }
    // ":4000" keeps the default host with port 4000, while "[]" names no host and no port and is
    // refused.
    if (host.empty() && !portGiven) {
        error = "the editor's address " + text + " names no host";
        return false;
    }
    if (!host.empty()) parsed.host = host;
    long number = 0;
    if (portGiven) {
        if (!cmdline::ParseWhole(port.c_str(), 1, 65535, number)) {
            error = "the editor's port in " + text + " is not a number from 1 to 65535";
            return false;
        }
        parsed.port = uint16_t(number);
    }
    // address is written only on success, so a failed parse leaves it as it was.
    address = parsed;
    return true;
}
