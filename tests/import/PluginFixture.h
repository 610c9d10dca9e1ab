// The import plug-in as the engine loads it: the library from the binary folder (beside
// libvekPlatform.so), its GetPlugin, and the message boxes it shows, caught in order.
#pragma once

#include "VEK_ImportPlugin.h"
#include "vekPlatform.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

struct ShownMessage {
    std::string caption, text;
    bool operator==(const ShownMessage&) const = default;
};

class PluginFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        library = plat::LoadLibraryBeside(reinterpret_cast<const void*>(&plat::ShowMessage), kImportPluginFile);
        ASSERT_TRUE(library) << plat::LastLoadError();
        getPlugin = reinterpret_cast<GetPluginFunction>(plat::FindSymbol(library, kGetPluginSymbol));
        ASSERT_TRUE(getPlugin);
        plat::SetMessageHook(
            [](const char* caption, const char* text, void* user) {
                static_cast<std::vector<ShownMessage>*>(user)->push_back({caption, text});
            },
            &shown);
    }
    void TearDown() override
    {
        plat::SetMessageHook(nullptr, nullptr);
        if (library) plat::FreeLibrary(library);
    }

    // A plug-in object set up as the engine sets it up, for input and output.
    std::unique_ptr<ImportPlugin> plugin(const std::string& input, const std::string& output)
    {
        ImportPlugin* made = nullptr;
        ImportPlugin* returned = getPlugin(&made);
        EXPECT_EQ(made, returned);
        made->setInputPath(input.c_str());
        made->setOutputPath(output.c_str());
        made->setTexturePrefix("");
        return std::unique_ptr<ImportPlugin>(made);
    }

    // The texts of every message shown so far, one after the other.
    std::string shownTexts() const
    {
        std::string all;
        for (const ShownMessage& message : shown) all += message.text;
        return all;
    }

    void* library = nullptr;
    GetPluginFunction getPlugin = nullptr;
    std::vector<ShownMessage> shown;
};
