#include "VEK_ScriptNumber.h"

#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <string>

namespace {

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The text after the blanks that atoi and atof skip, and its sign.
const char* SkipBlanksAndSign(const char* text, bool& negative)
{
    while (IsBlank(*text)) ++text;
    negative = *text == '-';
    if (*text == '+' || *text == '-') ++text;
    return text;
}

const char* SkipDigits(const char* text)
{
    while (IsDigit(*text)) ++text;
    return text;
}

}  // namespace

long long ScriptInteger(const char* text)
{
    if (!text) return 0;
    bool negative = false;
    text = SkipBlanksAndSign(text, negative);
    // Counted towards the sign's own end of the range, which holds one more when negative.
    long long value = 0;
    for (; IsDigit(*text); ++text) {
        const int digit = *text - '0';
        if (value < (LLONG_MIN + digit) / 10) return negative ? LLONG_MIN : LLONG_MAX;
        value = value * 10 - digit;
    }
    if (negative) return value;
    return value == LLONG_MIN ? LLONG_MAX : -value;
}

int ScriptInt(const char* text) { return ScriptNumber<int>(text); }

double ScriptDouble(const char* text)
{
    if (!text) return 0.0;
    bool negative = false;
    const char* begin = SkipBlanksAndSign(text, negative);
    // The longest decimal number at the start: digits, a point and digits, an exponent.
    const char* end = SkipDigits(begin);
    if (*end == '.') end = SkipDigits(end + 1);
    if (end == begin || (end == begin + 1 && *begin == '.')) return 0.0;
    if (*end == 'e' || *end == 'E') {
        const char* exponent = end + 1;
        if (*exponent == '+' || *exponent == '-') ++exponent;
        if (IsDigit(*exponent)) end = SkipDigits(exponent);
    }
    double value = 0.0;
    const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
    (void)stop;
    // Too large is not a finite number; too small to tell from 0 is 0.
    if (error != std::errc() || !std::isfinite(value)) return 0.0;
    return negative ? -value : value;
}

float ScriptFloat(const char* text)
{
    const double value = ScriptDouble(text);
    return std::fabs(value) > double(FLT_MAX) ? 0.0f : float(value);
}

std::string_view ScriptTrackName(const char* text)
{
    if (!text) return {};
    while (IsBlank(*text)) ++text;
    if (*text != kTrackSign) return {};
    std::string_view name(text + 1);
    while (!name.empty() && IsBlank(name.back())) name.remove_suffix(1);
    return name;
}
