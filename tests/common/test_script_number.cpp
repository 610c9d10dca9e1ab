// The one reader of numbers in the project script: atoi and atof's reading of a number at
// the start of the text, without their wrapping, locale or hexadecimal.
#include "VEK_ScriptNumber.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(ScriptNumber, IntegersAreHeldAtTheEndsOfTheirRange)
{
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"4294967297", INT_MAX},  {"-2147483649", INT_MIN}, {"2147483647", INT_MAX}, {"-2147483648", INT_MIN},
        {"99999999999999999999999999", INT_MAX}, {"-99999999999999999999999999", INT_MIN},
        {"  7", 7},  {"\t\r\n-12", -12}, {"+3", 3},  {"0x10", 0}, {"4,5", 4}, {"12abc", 12},
        {"", 0},     {"abc", 0},         {"-", 0},   {"- 1", 0},  {"+-1", 0}, {"3.9", 3},   {nullptr, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ScriptInt(c.text), c.value) << (c.text ? c.text : "null");
    EXPECT_EQ(ScriptInteger("9223372036854775807"), LLONG_MAX);
    EXPECT_EQ(ScriptInteger("9223372036854775808"), LLONG_MAX);
    EXPECT_EQ(ScriptInteger("-9223372036854775808"), LLONG_MIN);
    EXPECT_EQ(ScriptInteger("-9223372036854775809"), LLONG_MIN);
}

TEST(ScriptNumber, RealsBeyondTheirTypeOrNotFiniteAreZero)
{
    const struct {
        const char* text;
        float asFloat;
        double asDouble;
    } cases[] = {
        {"1e39", 0.0f, 1e39},      {"-1e39", 0.0f, -1e39},   {"3.4e38", 3.4e38f, 3.4e38}, {"1e999", 0.0f, 0.0},
        {"-1e999", 0.0f, 0.0},     {"1e-999", 0.0f, 0.0},    {"inf", 0.0f, 0.0},          {"nan", 0.0f, 0.0},
        {"  7", 7.0f, 7.0},        {"0x10", 0.0f, 0.0},      {"4,5", 4.0f, 4.0},          {"12abc", 12.0f, 12.0},
        {"", 0.0f, 0.0},           {"-.5", -0.5f, -0.5},     {"5.", 5.0f, 5.0},           {".", 0.0f, 0.0},
        {"2.5e3x", 2500.0f, 2500}, {"1e", 1.0f, 1.0},        {"1e+", 1.0f, 1.0},          {"+1.25", 1.25f, 1.25},
        {nullptr, 0.0f, 0.0},
    };
    for (const auto& c : cases) {
        const char* shown = c.text ? c.text : "null";
        EXPECT_EQ(ScriptFloat(c.text), c.asFloat) << shown;
        EXPECT_EQ(ScriptDouble(c.text), c.asDouble) << shown;
    }
}

TEST(ScriptNumber, FieldsOfOtherTypesAreHeldInTheirOwnRange)
{
    EXPECT_EQ(ScriptNumber<unsigned char>("300"), 255);
    EXPECT_EQ(ScriptNumber<unsigned>("-1"), 0u);
    EXPECT_EQ(ScriptNumber<short>("-40000"), SHRT_MIN);
    EXPECT_EQ(ScriptNumber<int>("4294967297"), INT_MAX);
    EXPECT_TRUE(ScriptNumber<bool>("2"));
    EXPECT_FALSE(ScriptNumber<bool>("0"));
    EXPECT_FALSE(ScriptNumber<bool>("yes"));
    EXPECT_EQ(ScriptNumber<float>("1e39"), 0.0f);
    EXPECT_EQ(ScriptNumber<double>("1e39"), 1e39);
}

}  // namespace

namespace {

// A value may name a value track instead: "@NAME", blanks around it left out. As a number
// it is 0, so a reader that does not take tracks reads it as it read any text before.
TEST(ScriptNumber, AValueNamesATrackWithAnAtSign)
{
    const struct {
        const char* text;
        const char* track;
    } cases[] = {
        {"@fog.end", "fog.end"}, {"  @light:pulse \t", "light:pulse"}, {"@a b", "a b"}, {"@", ""},
        {"1.5", ""},             {"x@y", ""},                          {"", ""},        {nullptr, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ScriptTrackName(c.text), c.track) << (c.text ? c.text : "null");
    EXPECT_EQ(ScriptFloat("@12"), 0.0f);
    EXPECT_EQ(ScriptInt(" @3"), 0);
}

}  // namespace
