// Reading the project's own sources as text, for checks of how the code is laid out.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace sourcetree {

// A quoted or angled include of a source file, with its line (counted from 1).
struct Include {
    std::string target;
    int line = 0;
    bool quoted = false;
};

// The product's source files below root (.h, .cpp, .c), as paths relative to root with '/'
// between folders; tests, benchmarks, build folders and hidden folders are left out.
std::vector<std::string> ProductSources(const std::filesystem::path& root);

// The #include lines of a file's text.
std::vector<Include> IncludesOf(const std::string& text);

}  // namespace sourcetree
