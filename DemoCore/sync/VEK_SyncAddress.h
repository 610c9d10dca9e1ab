// Where the sync-tracker editor listens: `demo --sync [HOST[:PORT]]`.
#pragma once

#include "sync/VEK_SyncProtocol.h"

#include <cstdint>
#include <string>

struct SyncAddress {
    std::string host = "localhost";
    uint16_t port = syncwire::kDefaultPort;

    std::string Text() const;   // "host:port", "[v6 address]:port"
};

// Reads "HOST", "HOST:PORT", ":PORT", "[IPv6]" or "[IPv6]:PORT"; an empty text is the
// default address. False with the reason when the port is not a number from 1 to 65535 or
// the host is missing.
bool ParseSyncAddress(const std::string& text, SyncAddress& address, std::string& error);
