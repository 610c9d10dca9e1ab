// editor_screen: what a person sees of a real X window, for the editor's test under Xvfb.
//   editor_screen shot WINDOW OUT.ppm        the window's pixels as a PPM picture
//   editor_screen find IN.ppm R G B [Y0 Y1]  the box of the pixels of that colour (between
//                                            rows Y0 and Y1): "X0 Y0 X1 Y1"; exit 1 if none
//   editor_screen same A.ppm B.ppm W H       whether the top-left W x H of both pictures is
//                                            the same picture: at most 0.5 % of the pixels
//                                            differ by more than 8 % in a channel (exit 0)
//   editor_screen pixel IN.ppm X Y           the colour at (X, Y): "R G B"
//   editor_screen close WINDOW               asks the window to close, as a window
//                                            manager's close button does (WM_DELETE_WINDOW)
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* At(int x, int y) const { return &rgb[(std::size_t(y) * width + x) * 3]; }
};

bool ReadPpm(const char* path, Picture& picture)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maximum = 0;
    in >> magic >> picture.width >> picture.height >> maximum;
    in.get();
    if (!in || magic != "P6" || maximum != 255 || picture.width <= 0 || picture.height <= 0 ||
        picture.width > 16384 || picture.height > 16384)
        return false;
    picture.rgb.resize(std::size_t(picture.width) * picture.height * 3);
    in.read(reinterpret_cast<char*>(picture.rgb.data()), std::streamsize(picture.rgb.size()));
    return bool(in);
}

int Shot(const char* windowText, const char* out)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) return std::fprintf(stderr, "no display\n"), 1;
    const Window window = Window(std::strtoul(windowText, nullptr, 0));
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes)) return std::fprintf(stderr, "no such window\n"), 1;
    XImage* image = XGetImage(display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes,
                              ZPixmap);
    if (!image) return std::fprintf(stderr, "cannot read the window\n"), 1;
    std::FILE* file = std::fopen(out, "wb");
    if (!file) return 1;
    std::fprintf(file, "P6\n%d %d\n255\n", attributes.width, attributes.height);
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            const unsigned char rgb[3] = {static_cast<unsigned char>((pixel & image->red_mask) >> 16),
                                          static_cast<unsigned char>((pixel & image->green_mask) >> 8),
                                          static_cast<unsigned char>(pixel & image->blue_mask)};
            std::fwrite(rgb, 1, 3, file);
        }
    XDestroyImage(image);
    XCloseDisplay(display);
    return std::fclose(file) == 0 ? 0 : 1;
}

int Close(const char* windowId)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 1;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(std::strtoul(windowId, nullptr, 0));
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
    XCloseDisplay(display);   // flushes the event
    return sent ? 0 : 1;
}

int Find(const Picture& picture, const int colour[3], int fromRow, int toRow)
{
    int x0 = picture.width, y0 = picture.height, x1 = -1, y1 = -1;
    for (int y = std::max(0, fromRow); y < std::min(picture.height, toRow); ++y)
        for (int x = 0; x < picture.width; ++x) {
            const unsigned char* p = picture.At(x, y);
            if (p[0] != colour[0] || p[1] != colour[1] || p[2] != colour[2]) continue;
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    if (x1 < 0) return 1;
    std::printf("%d %d %d %d\n", x0, y0, x1, y1);
    return 0;
}

int Same(const Picture& a, const Picture& b, int width, int height)
{
    if (a.width < width || b.width < width || a.height < height || b.height < height) return 2;
    long differing = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(a.At(x, y)[c]) - int(b.At(x, y)[c])) > 255 * 8 / 100) {
                    ++differing;
                    break;
                }
    const double share = double(differing) / (double(width) * height);
    std::printf("%.3f %% of the pixels differ\n", share * 100.0);
    return share <= 0.005 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "shot" && argc == 4) return Shot(argv[2], argv[3]);
    if (command == "close" && argc == 3) return Close(argv[2]);
    Picture first, second;
    if (command == "find" && (argc == 6 || argc == 8) && ReadPpm(argv[2], first)) {
        const int colour[3] = {std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5])};
        return Find(first, colour, argc == 8 ? std::atoi(argv[6]) : 0, argc == 8 ? std::atoi(argv[7]) : first.height);
    }
    if (command == "pixel" && argc == 5 && ReadPpm(argv[2], first)) {
        const int x = std::atoi(argv[3]), y = std::atoi(argv[4]);
        if (x < 0 || y < 0 || x >= first.width || y >= first.height) return 1;
        std::printf("%d %d %d\n", first.At(x, y)[0], first.At(x, y)[1], first.At(x, y)[2]);
        return 0;
    }
    if (command == "same" && argc == 6 && ReadPpm(argv[2], first) && ReadPpm(argv[3], second))
        return Same(first, second, std::atoi(argv[4]), std::atoi(argv[5]));
    std::fprintf(stderr, "usage: editor_screen shot WINDOW OUT.ppm | find IN.ppm R G B [Y0 Y1] | same A B W H | pixel IN X Y | close WINDOW\n");
    return 2;
}
