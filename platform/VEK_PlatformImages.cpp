// Pictures through SDL_image, for the import plug-in's textures (read by its bounded open).
#include "vekPlatform.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

namespace plat {

namespace {
// Takes the surface (freed here) as width x height RGBA pixels, rows top first.
bool SurfaceAsRgba(SDL_Surface* loaded, std::uint32_t& width, std::uint32_t& height, std::string& rgba,
                   std::uint64_t maxPixels, std::string* error)
{
    if (!loaded) {
        if (error) *error = IMG_GetError();
        return false;
    }
    const std::uint64_t pixels = std::uint64_t(loaded->w) * std::uint64_t(loaded->h);
    if (loaded->w <= 0 || loaded->h <= 0 || pixels > maxPixels) {
        if (error) *error = "the picture is " + std::to_string(loaded->w) + " x " + std::to_string(loaded->h) +
                            " pixels, more than " + std::to_string(maxPixels);
        SDL_FreeSurface(loaded);
        return false;
    }
    // ABGR8888 is R, G, B, A in memory order on little-endian machines; RGBA32 on all.
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!converted) {
        if (error) *error = SDL_GetError();
        return false;
    }
    width = std::uint32_t(converted->w);
    height = std::uint32_t(converted->h);
    rgba.resize(std::size_t(pixels) * 4);
    SDL_LockSurface(converted);
    const auto* source = static_cast<const unsigned char*>(converted->pixels);
    for (std::uint32_t row = 0; row < height; ++row)
        std::memcpy(&rgba[std::size_t(row) * width * 4], source + std::size_t(row) * std::size_t(converted->pitch),
                    std::size_t(width) * 4);
    SDL_UnlockSurface(converted);
    SDL_FreeSurface(converted);
    return true;
}
}  // namespace

bool DecodeImageBytes(const void* data, std::size_t size, std::uint32_t& width, std::uint32_t& height,
                      std::string& rgba, std::uint64_t maxPixels, std::string* error, const std::string& type)
{
    if (size > std::size_t(INT32_MAX)) {
        if (error) *error = "the picture is larger than 2 GB";
        return false;
    }
    SDL_RWops* stream = SDL_RWFromConstMem(data, int(size));
    SDL_Surface* loaded = nullptr;
    if (stream) loaded = type.empty() ? IMG_Load_RW(stream, 1) : IMG_LoadTyped_RW(stream, 1, type.c_str());
    return SurfaceAsRgba(loaded, width, height, rgba, maxPixels, error);
}

}  // namespace plat
