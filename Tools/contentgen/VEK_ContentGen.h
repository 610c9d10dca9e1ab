// The content generator's steps. Each part of the sample show is written by one step in
// a file of its own, which registers itself with a VEK_CONTENT_STEP line.
#pragma once

#include <filesystem>

namespace contentgen {

// Writes some of the show's files below the show folder; false (after printing why)
// when it could not.
using StepFunction = bool (*)(const std::filesystem::path& show);

// The sets of files vekcontent writes; a step belongs to one or more of them.
enum Kit : unsigned {
    kSampleShow = 1,    // vekcontent DIR: the bundled sample show
    kStarterShow = 2,   // vekcontent --new DIR: the smallest show that plays, to start from
    kEngineFiles = 4,   // vekcontent --engine-files DIR: the engine's font, glows and flares
};

struct StepRegistrar {
    // Steps run in ascending order; equal orders run in registration order.
    StepRegistrar(int order, const char* what, StepFunction run, unsigned kits = kSampleShow);
};

}  // namespace contentgen

#define VEK_CONTENT_STEP(order, what, function) \
    static const ::contentgen::StepRegistrar function##Registrar{order, what, function}
// A step that also belongs to other kits than the sample show's.
#define VEK_CONTENT_STEP_IN(order, what, function, kits) \
    static const ::contentgen::StepRegistrar function##Registrar{order, what, function, kits}
