// The sample show's shader: "fx/spectrum.glsl", a ring of bars whose lengths are the
// music's spectrum (its channel 0 is the music), over a slow glow that swells with the
// bass, written in the conventions of the shader sites so a maker can take it as a start.
#include "VEK_ContentGen.h"

#include "VEK_OutputFile.h"

#include <cstdio>
#include <string>
#include <system_error>

namespace contentgen {
namespace {
namespace fs = std::filesystem;

constexpr const char* kSpectrumShader = R"(// Spectrum ring: iChannel0 is the music (row 0 its spectrum, row 1 its waveform).
// Written for the vek sample show; copy it as a start for your own.

float spectrum(float x) { return texture(iChannel0, vec2(x, 0.25)).x; }

void mainImage(out vec4 fragColor, in vec2 fragCoord)
{
    vec2 p = (2.0 * fragCoord - iResolution.xy) / iResolution.y;
    float angle = atan(p.y, p.x) / 6.2831853 + 0.5;
    float radius = length(p);

    // 64 bars round the ring, each the level of a band of the lower fifth of the spectrum
    // (up to about 4.4 kHz at 44.1 kHz), where most music is.
    float bar = floor(angle * 64.0) / 64.0;
    float level = spectrum(0.01 + bar * 0.2);
    float inner = 0.35, outer = inner + 0.5 * level;
    float gap = step(0.15, fract(angle * 64.0));
    float ring = step(inner, radius) * step(radius, outer) * gap;

    // The bass swells a soft glow in the middle.
    float bass = spectrum(0.01);
    float glow = bass * bass * exp(-3.0 * radius);

    vec3 colour = mix(vec3(0.1, 0.6, 1.0), vec3(1.0, 0.3, 0.6), bar) * ring + vec3(1.0, 0.8, 0.5) * glow;
    fragColor = vec4(colour, 1.0);
}
)";

bool WriteSpectrumShader(const fs::path& show)
{
    std::error_code made;
    fs::create_directories(show / "fx", made);
    std::string error;
    if (outputfile::WriteAtomically((show / "fx" / "spectrum.glsl").string(), kSpectrumShader,
                                    std::char_traits<char>::length(kSpectrumShader), error))
        return true;
    std::fprintf(stderr, "vekcontent: %s\n", error.c_str());
    return false;
}
}  // namespace

VEK_CONTENT_STEP(60, "fx/spectrum.glsl (the spectrum shader)", WriteSpectrumShader);

}  // namespace contentgen
