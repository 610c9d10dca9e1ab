/*
 * Wraps the ASE converter for tests: conversion in memory, whole, in arriving steps or with a log
 * file, strict read-back of the scene bytes, and text edits for building inputs. Failures go
 * through non-fatal gtest expectations, so each helper still returns and the calling test goes on.
 */
#include "AseTestSupport.h"

#include <algorithm>

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace asetest {

std::string Fixture(const std::string& name)
{
    return TempDir::ReadFile(std::string(VEK_IMPORT_FIXTURES) + "/" + name);
}

aseimport::ConvertResult Convert(const std::string& text, aseimport::ConvertOptions options)
{
    aseimport::ImportLog silent;
    if (options.inputName.empty()) options.inputName = "test.ase";
    return aseimport::ConvertAse(text, options, silent);
}

aseimport::ConvertResult ConvertArriving(const std::string& text, std::size_t step)
{
    aseimport::ImportLog silent;
    aseimport::ConvertOptions options;
    options.inputName = "test.ase";
    return aseimport::ConvertAse(text.data(), InSteps(text.size(), step), options, silent);
}

aseimport::ArrivedBytes InSteps(std::size_t size, std::size_t step)
{
    // Rounds count up to whole steps, capped at size: size 10 and step 4 give 8 for count 5 and 10
    // for count 9; step must be at least 1.
    return [size, step](std::size_t count) { return count >= size ? size : std::min(size, (count + step - 1) / step * step); };
}

std::vector<std::uint8_t> ConvertLogged(const std::string& text, const TempDir& folder, std::string& log)
{
    aseimport::ConvertOptions options;
    options.inputName = "test.ase";
    aseimport::ConvertResult result;
    {
        aseimport::ImportLog file;
        EXPECT_TRUE(file.create((folder / "debug.log").string()));
        result = aseimport::ConvertAse(text, options, file);
    }
    log = folder.read("debug.log");
    EXPECT_TRUE(result.ok) << result.message;
    return result.bytes;
}

scenefile::SceneRecords ReadBack(const std::vector<std::uint8_t>& bytes)
{
    scenefile::SceneRecords scene;
    scenefile::ReadError error;
    EXPECT_TRUE(scenefile::ReadScene(bytes.data(), bytes.size(), scene, &error, true))
        << error.what << " at byte " << error.offset;
    return scene;
}

scenefile::SceneRecords ConvertAndRead(const std::string& text)
{
    const aseimport::ConvertResult result = Convert(text);
    EXPECT_TRUE(result.ok) << result.message;
    // A failed conversion gives empty records instead of reading its bytes.
    return result.ok ? ReadBack(result.bytes) : scenefile::SceneRecords{};
}

float F(const char* text) { return float(std::atof(text)); }

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    // Non-fatal: when from is missing, the text comes back unchanged.
    EXPECT_NE(at, std::string::npos) << "fixture text not found: " << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    // The search resumes after the inserted text, so a replacement containing from, such as a to
    // aa, is not replaced again.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string Utf16(const std::string& text, bool bigEndian)
{
    // Each byte becomes one code unit with a zero high byte: 'A' is 00 41 big-endian and 41 00
    // little-endian.
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char c : text) {
        if (bigEndian) out.push_back('\0');
        out.push_back(c);
        if (!bigEndian) out.push_back('\0');
    }
    return out;
}

}  // namespace asetest
