// The plain-text logs the programs write ("Loader.LOG", "Zalpha.log", "debug.log", the
// script-error logs): opened so that a log a show ships as a link, a FIFO or a second name
// of another file is never written through, and written so that a name taken from a show
// never starts a line of its own in them.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>

namespace logfile {

enum class Opening { replace, append };

// Opens a log for writing as text: only a regular file with no second hard link, never
// through a symbolic link (the last part of the path is not followed), never waiting on a
// FIFO; replace empties it, append writes at its end. Null when it cannot be opened or is
// refused, with why in *error; a refused log that was to be replaced is also named on
// standard error, once per path in a process.
std::FILE* Open(const std::string& path, Opening opening, std::string* error = nullptr);

// text as one line of a log: each control character (a line break the show chose among
// them) becomes '?'.
std::string OneLine(std::string_view text);

namespace detail {
struct Text {
    std::string line;
    const char* get() const { return line.c_str(); }
};
template <typename T>
struct Value {
    T value;
    T get() const { return value; }
};
inline Text Printable(const char* text) { return {OneLine(text ? text : "")}; }
inline Text Printable(const std::string& text) { return {OneLine(text)}; }
template <typename T>
Value<T> Printable(T value)
{
    static_assert(std::is_arithmetic_v<T>, "a log argument is a number or a text");
    return {value};
}
}  // namespace detail

// fprintf to log (nothing when log is null), with every text argument made OneLine first,
// so only the format's own line breaks reach the file.
// The format is always one of the program's own texts, passed through: clang's warning
// about a format that is not a literal is for formats that come from outside.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wformat-security"
#pragma clang diagnostic ignored "-Wformat-nonliteral"
#endif
template <typename... Arguments>
void Print(std::FILE* log, const char* format, const Arguments&... arguments)
{
    if (log) std::fprintf(log, format, detail::Printable(arguments).get()...);
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

}  // namespace logfile
