/*
 * Collects the project's product source files and reads the include lines out of their text.
 * ProductSources takes each top-level folder under root that is not left out, gathers its .h, .cpp
 * and .c files recursively as root-relative paths with '/', and sorts them so the result does not
 * depend on the order the directory is listed in. IncludesOf scans the text one line at a time.
 */
#include "SourceTree.h"

#include <algorithm>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace sourcetree {

namespace {
bool IsLeftOut(const std::string& top)
{
    // A prefix test: "build", "build-debug" and "buildRelease" are all left out.
    return top.empty() || top[0] == '.' || top == "tests" || top == "bench" || top.rfind("build", 0) == 0;
}

bool IsSource(const fs::path& path)
{
    const std::string extension = path.extension().string();
    return extension == ".h" || extension == ".cpp" || extension == ".c";
}
}  // namespace

std::vector<std::string> ProductSources(const fs::path& root)
{
    std::vector<std::string> sources;
    for (const fs::directory_entry& top : fs::directory_iterator(root)) {
        if (!top.is_directory() || IsLeftOut(top.path().filename().string())) continue;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(top.path())) {
            if (entry.is_regular_file() && IsSource(entry.path()))
                sources.push_back(fs::relative(entry.path(), root).generic_string());
        }
    }
    std::sort(sources.begin(), sources.end());
    return sources;
}

std::vector<Include> IncludesOf(const std::string& text)
{
    // Matches only at the start of a line, after optional blanks; group 1 is the opening delimiter
    // that decides quoted, and the target ends at the first '>' or '"'.
    static const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::vector<Include> includes;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        std::smatch match;
        if (std::regex_search(line, match, include)) includes.push_back({match[2].str(), number, match[1].str() == "\""});
    }
    return includes;
}

}  // namespace sourcetree
