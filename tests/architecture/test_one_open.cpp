// Every read of a show's files goes through the one bounded, confined open
// (common/VEK_ShowFiles): a raw fopen, ifstream, open(... O_RDONLY ...), sf_open or IMG_Load
// anywhere else in the player, the engine, the plug-in or the tools would wait for ever on
// a FIFO, read a file of any size, or follow a path out of the show. The scan reads the
// source tree; the same scan run on a small planted tree shows that it finds a raw open.
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

// The code of the program, product and tools; tests and benchmarks make their own inputs.
const char* const kScannedFolders[] = {"common", "3DEngine", "VEK_Import", "DemoCore", "platform", "Tools"};

// The files that may open files their own way, and why (paths from the source root).
const std::map<std::string, std::string> kAllowed = {
    {"common/VEK_ShowFiles.cpp", "the one bounded, confined open itself"},
    {"common/VEK_OutputFile.cpp", "the writer of outputs: opens an output's folder to make its rename last, "
                                  "and backs up the file it replaces"},
    {"VEK_Import/scene/VEK_ImportLog.cpp", "the import's own log, written and read back by its writer"},
    {"3DEngine/VEK_SceneLoader.cpp", "the scene loader's log, written (its caller gives the mode)"},
    {"DemoCore/shell/VEK_MemoryInUse.cpp", "/proc/self/statm: the process's memory, no file of a show"},
    {"VEK_Import/assimp/VEK_IsolatedImport.cpp", "/proc/self/status of the import's child: no file of a show"},
};

struct RawOpen {
    std::string file;   // from the scanned root
    int line = 0;
    std::string text;
};

// The line without comments; with blankStrings, string and character literals lose their
// contents too (a message may well say "fopen("). inBlock carries a /* comment */ across lines.
std::string CodeOf(const std::string& line, bool& inBlock, bool blankStrings)
{
    std::string code;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (inBlock) {
            if (line.compare(i, 2, "*/") == 0) inBlock = false, ++i;
            continue;
        }
        if (line.compare(i, 2, "//") == 0) break;
        if (line.compare(i, 2, "/*") == 0) {
            inBlock = true;
            ++i;
            continue;
        }
        const char c = line[i];
        code += c;
        if (c != '"' && c != '\'') continue;
        for (++i; i < line.size() && line[i] != c; ++i) {
            if (line[i] == '\\') {
                if (!blankStrings) code += line[i];
                ++i;
            }
            if (!blankStrings && i < line.size()) code += line[i];
        }
        if (i < line.size()) code += c;
    }
    return code;
}

// An open for reading: the calls that take a file by name and read it.
bool OpensToRead(const std::string& code)
{
    static const std::regex read(
        R"(\b(fopen|freopen|sf_open|IMG_Load|SDL_RWFromFile)\s*\(|\b(ifstream|fstream)\b|\bO_RDONLY\b)");
    return std::regex_search(code, read);
}

// An open for writing: an output, which the writers' own rules govern.
bool OpensToWrite(const std::string& codeWithStrings)
{
    static const std::regex write(R"re("[wa]b?\+?"|\bSFM_WRITE\b|\bO_WRONLY\b)re");
    return std::regex_search(codeWithStrings, write);
}

// Reads the lines of one file in order: whether each opens a file to read it.
class LineScanner {
public:
    bool opensToRead(const std::string& line)
    {
        const std::string code = CodeOf(line, inBlankedComment_, true);
        const std::string withStrings = CodeOf(line, inKeptComment_, false);
        const std::size_t first = code.find_first_not_of(" \t");
        if (first != std::string::npos && code[first] == '#') return false;   // #include <fstream> opens nothing
        return OpensToRead(code) && !OpensToWrite(withStrings);
    }

private:
    bool inBlankedComment_ = false;
    bool inKeptComment_ = false;
};

std::vector<RawOpen> RawOpensIn(const fs::path& file, const std::string& name)
{
    std::vector<RawOpen> found;
    std::ifstream in(file);
    LineScanner scanner;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (scanner.opensToRead(line)) found.push_back({name, number, line});
    }
    return found;
}

bool IsSource(const fs::path& path)
{
    const std::string extension = path.extension().string();
    return extension == ".cpp" || extension == ".h" || extension == ".c" || extension == ".hpp";
}

// Every raw open for reading under root's scanned folders, outside the allowed files.
std::vector<RawOpen> FindRawOpens(const fs::path& root)
{
    std::vector<RawOpen> found;
    for (const char* folder : kScannedFolders) {
        std::error_code error;
        if (!fs::is_directory(root / folder, error)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            if (!entry.is_regular_file() || !IsSource(entry.path())) continue;
            const std::string name = entry.path().lexically_relative(root).generic_string();
            if (kAllowed.count(name)) continue;
            const std::vector<RawOpen> inFile = RawOpensIn(entry.path(), name);
            found.insert(found.end(), inFile.begin(), inFile.end());
        }
    }
    std::sort(found.begin(), found.end(), [](const RawOpen& a, const RawOpen& b) {
        return std::tie(a.file, a.line) < std::tie(b.file, b.line);
    });
    return found;
}

std::string Listed(const std::vector<RawOpen>& opens)
{
    std::string text;
    for (const RawOpen& open : opens) text += open.file + ":" + std::to_string(open.line) + ": " + open.text + "\n";
    return text;
}

TEST(OneOpen, TellsReadsFromWritesCommentsAndMessages)
{
    const struct {
        const char* line;
        bool rawRead;
    } cases[] = {
        {R"(std::FILE* file = std::fopen(path.c_str(), "rb");)", true},
        {R"(FILE* f = fopen (name, "r");)", true},
        {R"(std::ifstream in(path, std::ios::binary);)", true},
        {R"(std::fstream both(path);)", true},
        {R"(const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);)", true},
        {R"(SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);)", true},
        {R"(SDL_Surface* s = IMG_Load(path.c_str());)", true},
        {R"(x = 1; /* a note */ std::fopen(p, "rb");)", true},
        {R"(std::FILE* log = std::fopen(kLogName, "w");)", false},
        {R"(if (std::FILE* log = std::fopen(kLogName, "a")) {)", false},
        {R"(SNDFILE* wav = sf_open(temporary.c_str(), SFM_WRITE, &info);)", false},
        {R"(file_ = sf_open_virtual(&callbacks, SFM_READ, &format, &source_);)", false},
        {R"(std::ofstream out(path, std::ios::binary);)", false},
        {R"(// the checker opened files with std::fopen(path, "rb") before)", false},
        {R"(message = "a raw fopen( in a message";)", false},
        {R"(std::FILE* f = showfiles::OpenRegularFile(path, kMax, &why);)", false},
        {R"(void reopen(int descriptor);)", false},
        {R"(#include <fstream>)", false},
    };
    for (const auto& c : cases) EXPECT_EQ(LineScanner().opensToRead(c.line), c.rawRead) << c.line;
}

TEST(OneOpen, FindsAPlantedFopenAndOnlyIt)
{
    TempDir tree;
    tree.write("common/VEK_Planted.cpp", "#include <cstdio>\n"
                                         "/* std::fopen(p, \"rb\") in a comment\n"
                                         "   that spans lines */\n"
                                         "std::FILE* Read(const char* p) { return std::fopen(p, \"rb\"); }\n");
    tree.write("DemoCore/show/VEK_Clean.cpp", "int Sum(int a, int b) { return a + b; }\n");
    tree.write("common/VEK_ShowFiles.cpp", "int d = ::open(p, O_RDONLY);\n");   // the one open may
    tree.write("tests/test_reader.cpp", "std::ifstream in(p);\n");             // tests are not scanned
    tree.write("Tools/k2d/notes.txt", "std::ifstream in(p);\n");               // nor what is no source
    const std::vector<RawOpen> found = FindRawOpens(tree.path());
    ASSERT_EQ(found.size(), 1u) << Listed(found);
    EXPECT_EQ(found[0].file, "common/VEK_Planted.cpp");
    EXPECT_EQ(found[0].line, 4);
}

TEST(OneOpen, ShowDataIsReadOnlyThroughTheOneOpen)
{
    const fs::path root = VEK_TEST_SOURCE_DIR;
    for (const auto& [file, why] : kAllowed) EXPECT_TRUE(fs::is_regular_file(root / file)) << file << " (" << why << ")";
    const std::vector<RawOpen> found = FindRawOpens(root);
    EXPECT_TRUE(found.empty()) << "Read these through showfiles::OpenRegularFile or ReadRegularFile "
                                  "(common/VEK_ShowFiles.h):\n"
                               << Listed(found);
}

}  // namespace
