// The player carries no importer: scenes are converted by the import plug-in, which the
// engine and the show checker load at run time. So `demo` needs no assimp, directly or
// through the libraries it needs, and holds none of the importer's code.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {
const std::string kDemo = VEK_TEST_BIN_DIR "/demo";

// What the command printed on standard output; empty when it could not run.
std::string Output(const std::string& command)
{
    std::string text;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return text;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, got);
    pclose(pipe);
    return text;
}

struct Listing {
    const char* name;
    const char* what;
    const char* command;     // run on the demo program
    const char* mustList;    // shows that the listing is the real one, not empty
    const char* mustNotList;
};

const Listing kListings[] = {
    {"NamesNoAssimpLibrary", "libraries it names", "readelf -d", "(NEEDED)             Shared library: [libvekEngineFW.so]", "assimp"},
    {"LoadsNoAssimpLibrary", "libraries it loads", "ldd", "libvekEngineFW.so => ", "assimp"},
    {"HasNoImporterCode", "its symbols", "nm -C", "showcheck::CheckShow(", "aseimport::"},
    {"HasNoAssimpCode", "its symbols", "nm -C", "showcheck::CheckShow(", "Assimp::"},
    {"CallsNoAssimpFunction", "its undefined symbols", "nm -C --undefined-only", "vekInitFrameWork", "aiImport"},
};

class DemoProgram : public ::testing::TestWithParam<Listing> {};

TEST_P(DemoProgram, HoldsNoImporter)
{
    const Listing& listing = GetParam();
    const std::string text = Output(std::string(listing.command) + " '" + kDemo + "' 2>/dev/null");
    ASSERT_NE(text.find(listing.mustList), std::string::npos) << listing.command << " lists no " << listing.mustList
                                                              << ":\n" << text;
    const std::size_t at = text.find(listing.mustNotList);
    EXPECT_EQ(at, std::string::npos) << listing.what << " include " << listing.mustNotList << ": "
                                     << text.substr(at == std::string::npos ? 0 : at, 200);
}

INSTANTIATE_TEST_SUITE_P(Listings, DemoProgram, ::testing::ValuesIn(kListings),
                         [](const auto& info) { return std::string(info.param.name); });
}  // namespace
