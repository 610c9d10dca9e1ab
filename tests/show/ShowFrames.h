// Frames of the sample show taken in this process as the player presents them, and how far
// two of them differ.
#pragma once

#include "DemoRun.h"
#include "record/VEK_FrameCapture.h"
#include "vekPlatform.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

// The back buffer as it is about to be presented, rows from the top.
inline Frame TakeFrame()
{
    Frame frame;
    plat::WindowSize(frame.width, frame.height);
    std::vector<unsigned char> bottomUp;
    ReadBackBuffer(frame.width, frame.height, bottomUp);
    const std::size_t stride = std::size_t(frame.width) * 3;
    for (int row = frame.height - 1; row >= 0; --row)
        frame.rgb.insert(frame.rgb.end(), bottomUp.begin() + std::ptrdiff_t(row * stride),
                         bottomUp.begin() + std::ptrdiff_t((row + 1) * stride));
    return frame;
}

// The share of the pixels of the top `rows` rows (all when 0) in which a channel differs by
// more than 8 % of its range; 1 when the frames cannot be compared.
inline double DifferingShare(const Frame& a, const Frame& b, int rows = 0)
{
    if (a.width != b.width || a.height != b.height || a.rgb.empty() || a.rgb.size() != b.rgb.size()) return 1.0;
    const int height = rows > 0 ? std::min(rows, a.height) : a.height;
    const std::size_t pixels = std::size_t(a.width) * std::size_t(height);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < pixels * 3; i += 3) {
        int most = 0;
        for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(int(a.rgb[i + c]) - int(b.rgb[i + c])));
        differing += most > 20;   // 8 % of 255
    }
    return double(differing) / double(pixels);
}
