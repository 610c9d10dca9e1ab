// `demo --sync [HOST[:PORT]]`: the editor's address as the user writes it.
#include "sync/VEK_SyncAddress.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SyncAddress, ReadsHostAndPort)
{
    struct Case {
        const char* text;
        const char* host;
        uint16_t port;
        const char* shown;
    };
    // An empty text gives localhost and port 1338, and a leading colon keeps the default host. An
    // IPv6 host is written in brackets, and Text puts the brackets back, so "[::1]" is shown as
    // "[::1]:1338".
    const Case cases[] = {
        {"", "localhost", 1338, "localhost:1338"},
        {"editor.lan", "editor.lan", 1338, "editor.lan:1338"},
        {"10.0.0.7:4000", "10.0.0.7", 4000, "10.0.0.7:4000"},
        {":1", "localhost", 1, "localhost:1"},
        {"host:65535", "host", 65535, "host:65535"},
        {"[::1]", "::1", 1338, "[::1]:1338"},
        {"[fe80::2]:99", "fe80::2", 99, "[fe80::2]:99"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SyncAddress address;
        std::string error;
        ASSERT_TRUE(ParseSyncAddress(c.text, address, error)) << error;
        EXPECT_EQ(address.host, c.host);
        EXPECT_EQ(address.port, c.port);
        EXPECT_EQ(address.Text(), c.shown);
    }
}

TEST(SyncAddress, RefusesWhatIsNoAddress)
{
    struct Case {
        const char* text;
        const char* error;
    };
    // A port must be a whole number from 1 to 65535, written in digits only. A bare IPv6 host
    // without brackets is refused, as are an unclosed bracket, text after the closing bracket, and
    // an empty pair of brackets.
    const Case cases[] = {
        {"host:", "not a number from 1 to 65535"},
        {"host:0", "not a number from 1 to 65535"},
        {"host:65536", "not a number from 1 to 65535"},
        {"host:99999999999999999999", "not a number from 1 to 65535"},
        {"host:-5", "not a number from 1 to 65535"},
        {"host:12ab", "not a number from 1 to 65535"},
        {"::1", "not HOST[:PORT]"},
        {"[::1", "not HOST[:PORT]"},
        {"[::1]x", "not HOST[:PORT]"},
        {"[]", "names no host"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SyncAddress address;
        // This marker host must survive every refusal, showing that a refused text leaves the
        // address as it was.
        address.host = "unchanged";
        std::string error;
        EXPECT_FALSE(ParseSyncAddress(c.text, address, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(address.host, "unchanged");
    }
}

}  // namespace
