// Writes the program's pictures into every directory named on the command line (made when
// missing):
//   cursor.bmp       11 x 11 pointer arrow, light colours on black (black is left out when drawn)
//   config.sys       800 x 600 splash picture: a night sky over mountains, kept dark where the
//                    splash types its white lines (picture rows 200 to 355)
//   quillo-icon.bmp  64 x 64 program icon with transparent corners, for the window (32-bit
//                    BMP with an alpha mask)
// and, with --icons DIR, the same icon for the desktop's icon theme, as PNG files and as an SVG
// drawing of the same shapes:
//   DIR/quillo-16.png, -24, -32, -48, -64, -128 and DIR/quillo-256.png, DIR/quillo.svg
// The splash and cursor are uncompressed 24-bit BMP files. Standard C++ only. Exit status 0 when
// every file was written, 1 otherwise.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Rgb {
    double r = 0, g = 0, b = 0;
};

Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Rgb operator*(Rgb a, double k) { return {a.r * k, a.g * k, a.b * k}; }
Rgb mix(Rgb a, Rgb b, double t) { return a * (1 - t) + b * t; }

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
double smoothstep(double edge0, double edge1, double x) {
    const double t = clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

struct Picture {
    int width;
    int height;
    std::vector<Rgb> pixels;

    Picture(int w, int h) : width(w), height(h), pixels(std::size_t(w) * std::size_t(h)) {}
    Rgb& at(int x, int y) { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

// A small deterministic generator, so every build writes the same bytes.
struct Random {
    std::uint32_t state;
    explicit Random(std::uint32_t seed) : state(seed) {}
    double next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return double(state) / 4294967296.0;
    }
};

std::uint8_t toByte(double value) {
    return std::uint8_t(std::lround(std::clamp(value, 0.0, 255.0)));
}

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// BITMAPFILEHEADER + BITMAPINFOHEADER, rows bottom-up, each padded to 4 bytes, B G R order.
std::vector<std::uint8_t> encodeBmp(Picture& picture, std::uint32_t ditherSeed) {
    const std::uint32_t rowBytes = (std::uint32_t(picture.width) * 3 + 3) & ~3u;
    const std::uint32_t dataBytes = rowBytes * std::uint32_t(picture.height);
    std::vector<std::uint8_t> out;
    out.reserve(54 + dataBytes);
    out.push_back('B');
    out.push_back('M');
    put32(out, 54 + dataBytes);
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, std::uint32_t(picture.width));
    put32(out, std::uint32_t(picture.height));
    put16(out, 1);
    put16(out, 24);
    put32(out, 0);  // no compression
    put32(out, dataBytes);
    put32(out, 2835);  // 72 dpi
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    // A little noise before rounding keeps the long gradients free of bands.
    Random dither(ditherSeed);
    for (int y = picture.height - 1; y >= 0; --y) {
        const std::size_t rowStart = out.size();
        for (int x = 0; x < picture.width; ++x) {
            const Rgb c = picture.at(x, y);
            const double d = ditherSeed != 0 ? dither.next() - 0.5 : 0.0;
            out.push_back(toByte(c.b + d));
            out.push_back(toByte(c.g + d));
            out.push_back(toByte(c.r + d));
        }
        while (out.size() - rowStart < rowBytes) out.push_back(0);
    }
    return out;
}

bool writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    file.close();
    if (!file) {
        std::fprintf(stderr, "make_pictures: cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

// The pointer arrow, tip at the top-left pixel. 'o' outline, 'w' body, '.' black.
Picture makeCursor() {
    // clang-format off
    static const char* const rows[11] = {
        "o..........",
        "oo.........",
        "owo........",
        "owwo.......",
        "owwwo......",
        "owwwwo.....",
        "owwwwwo....",
        "owwwoooo...",
        "owoowo.....",
        "oo..owo....",
        "o....oo....",
    };
    // clang-format on
    const Rgb outline{150, 175, 220};
    const Rgb body{255, 255, 255};
    Picture picture(11, 11);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 11; ++x)
            picture.at(x, y) = rows[y][x] == 'o' ? outline : rows[y][x] == 'w' ? body : Rgb{};
    return picture;
}

// Height of a mountain ridge at x: a few sine waves plus sharpened peaks.
double ridge(double x, double base, double amplitude, double phase) {
    const double waves =
        0.50 * std::sin(x * 0.0090 + phase) + 0.30 * std::sin(x * 0.0230 + 2.1 * phase) +
        0.15 * std::sin(x * 0.0610 + 0.7 * phase) + 0.05 * std::sin(x * 0.1700 + phase);
    const double peaks = 1.0 - std::abs(std::sin(x * 0.0125 + 1.3 * phase));
    return base - amplitude * (0.65 * waves + 0.55 * peaks * peaks);
}

Picture makeSplash() {
    constexpr int width = 800;
    constexpr int height = 600;
    Picture picture(width, height);

    // Sky: deep navy at the top through violet to a warm glow at the horizon.
    struct Stop {
        double y;
        Rgb colour;
    };
    const Stop sky[] = {
        {0, {6, 8, 30}},       {180, {20, 18, 64}},    {330, {42, 26, 92}},    {400, {96, 46, 118}},
        {450, {178, 84, 112}}, {490, {238, 150, 102}}, {600, {250, 190, 130}},
    };
    auto skyAt = [&](double y) {
        for (std::size_t i = 1; i < std::size(sky); ++i) {
            if (y <= sky[i].y) {
                const double t = (y - sky[i - 1].y) / (sky[i].y - sky[i - 1].y);
                return mix(sky[i - 1].colour, sky[i].colour, smoothstep(0, 1, t));
            }
        }
        return sky[std::size(sky) - 1].colour;
    };

    const double moonX = 655, moonY = 92, moonRadius = 30;
    const double glowX = 300, glowY = 500;

    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Rgb c = skyAt(y);
            // Soft warm light rising behind the mountains.
            const double gd = std::hypot((x - glowX) / 1.6, y - glowY);
            c = c + Rgb{90, 45, 20} * std::exp(-(gd * gd) / (2 * 110.0 * 110.0));
            // A faint curtain of aurora across the upper sky: a sharp lower hem with rays
            // fading upward, thinning out to the right.
            const double hem = 120 + 26 * std::sin(x * 0.0068) + 12 * std::sin(x * 0.019 + 1.0);
            const double curtain =
                y > hem ? std::exp(-std::pow((y - hem) / 7.0, 2)) : std::exp(-(hem - y) / 38.0);
            const double rays = 0.55 + 0.25 * std::sin(x * 0.21 + 3 * std::sin(x * 0.013)) +
                                0.20 * std::sin(x * 0.53 + 1.7);
            const double fade = smoothstep(-60, 120, x) * (1.0 - smoothstep(360, 640, x));
            const Rgb auroraColour =
                mix(Rgb{40, 150, 110}, Rgb{90, 60, 150}, clamp01((hem - y) / 90.0));
            c = c + auroraColour * (0.50 * curtain * rays * fade);
            // The moon's halo.
            const double md = std::hypot(x - moonX, y - moonY);
            c = c + Rgb{120, 125, 150} * (0.55 * std::exp(-md / 42.0));
            c = c + Rgb{60, 60, 80} * (0.35 * std::exp(-(md * md) / (2 * 95.0 * 95.0)));
            picture.at(x, y) = c;
        }
    }

    // Stars, thinning toward the horizon; a few bright ones with a cross of light.
    Random random(0x5eed1234u);
    for (int i = 0; i < 420; ++i) {
        const double sx = random.next() * width;
        const double sy = std::pow(random.next(), 1.6) * 420;
        const double brightness = 0.25 + 0.75 * std::pow(random.next(), 2.5);
        const double tint = random.next();
        const bool bright = random.next() < 0.05;
        if (std::hypot(sx - moonX, sy - moonY) < moonRadius + 12) continue;
        const double horizonFade = 1.0 - smoothstep(300, 430, sy);
        const Rgb colour =
            mix(Rgb{255, 236, 210}, Rgb{200, 220, 255}, tint) * (brightness * horizonFade);
        const int reach = bright ? 6 : 2;
        for (int dy = -reach; dy <= reach; ++dy) {
            for (int dx = -reach; dx <= reach; ++dx) {
                const int px = int(sx) + dx, py = int(sy) + dy;
                if (px < 0 || py < 0 || px >= width || py >= height) continue;
                const double ddx = px + 0.5 - sx, ddy = py + 0.5 - sy;
                double k = std::exp(-(ddx * ddx + ddy * ddy) / (bright ? 1.1 : 0.45));
                if (bright)
                    k += 0.35 * std::exp(-std::abs(ddx) * 3.0 - std::abs(ddy) * 0.7) +
                         0.35 * std::exp(-std::abs(ddy) * 3.0 - std::abs(ddx) * 0.7);
                picture.at(px, py) = picture.at(px, py) + colour * k;
            }
        }
    }

    // The moon: a pale disc with soft edges and a few darker seas.
    for (int y = int(moonY - moonRadius - 2); y <= int(moonY + moonRadius + 2); ++y) {
        for (int x = int(moonX - moonRadius - 2); x <= int(moonX + moonRadius + 2); ++x) {
            const double d = std::hypot(x + 0.5 - moonX, y + 0.5 - moonY);
            const double cover = clamp01(moonRadius + 0.5 - d);
            if (cover <= 0) continue;
            double shade =
                1.0 -
                0.10 * std::exp(-std::pow(std::hypot(x - moonX + 9, y - moonY + 6) / 9.0, 2)) -
                0.08 * std::exp(-std::pow(std::hypot(x - moonX - 8, y - moonY - 10) / 7.0, 2)) -
                0.06 * std::exp(-std::pow(std::hypot(x - moonX - 12, y - moonY + 11) / 5.0, 2));
            shade *= 1.0 - 0.12 * (d / moonRadius) * (d / moonRadius);
            const Rgb moon = Rgb{252, 246, 228} * shade;
            picture.at(x, y) = mix(picture.at(x, y), moon, cover);
        }
    }

    // Three ranges of mountains, paler and hazier with distance.
    struct Range {
        double base, amplitude, phase;
        Rgb colour;
        double haze;
    };
    const Range ranges[] = {
        {455, 70, 0.4, {92, 52, 104}, 0.45},
        {500, 62, 2.3, {48, 28, 70}, 0.25},
        {532, 40, 4.1, {22, 14, 36}, 0.0},
    };
    for (const Range& range : ranges) {
        for (int x = 0; x < width; ++x) {
            const double top = ridge(x, range.base, range.amplitude, range.phase);
            for (int y = std::max(0, int(top) - 1); y < height; ++y) {
                const double cover = clamp01(y + 1 - top);
                if (cover <= 0) continue;
                // Rim light on the ridge from the glow behind, fading down the slope.
                const double rim = std::exp(-(y - top) / 3.0) * 0.35 * (1.0 - range.haze);
                Rgb colour = mix(range.colour, picture.at(x, y), range.haze * 0.3) +
                             Rgb{120, 60, 40} * (rim * std::exp(-std::pow((x - glowX) / 320.0, 2)));
                // Mist gathers in the valleys.
                colour = mix(colour, Rgb{150, 90, 120},
                             0.25 * range.haze * smoothstep(top, top + 60, y));
                picture.at(x, y) = mix(picture.at(x, y), colour, cover);
            }
        }
    }

    // Keep the band the white lines are typed over dark and calm: rows 200 to 355 of the
    // picture sit at canvas rows 250 to 405.
    for (int y = 0; y < height; ++y) {
        const double band = smoothstep(170, 215, y) * (1.0 - smoothstep(345, 395, y));
        if (band <= 0) continue;
        for (int x = 0; x < width; ++x) picture.at(x, y) = picture.at(x, y) * (1.0 - 0.30 * band);
    }
    return picture;
}

// --- The icon ------------------------------------------------------------------------------
// A drawing board in the splash's night colours, split in two panes by the program's green
// separator, with one stroke running across both: red on the own side, cyan on the friend's.

struct Rgba {
    double r = 0, g = 0, b = 0, a = 0;  // colour 0..255, not premultiplied; alpha 0..1
};

struct Icon {
    int size;
    std::vector<Rgba> pixels;  // top row first

    explicit Icon(int s) : size(s), pixels(std::size_t(s) * std::size_t(s)) {}
    const Rgba& at(int x, int y) const {
        return pixels[std::size_t(y) * std::size_t(size) + std::size_t(x)];
    }
};

double segmentDistance(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    const double t = clamp01(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy));
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// The icon's shapes, in icon units (the icon is 1 x 1), for the pixels and for the SVG alike.
constexpr double boardMargin = 0.05, boardRadius = 0.19;
constexpr double frameScale = 1.09;  // the frame line runs inside the board scaled by this
constexpr double frameOpacity = 0.55;
constexpr double separatorHalfWidth = 0.022, separatorTop = 0.16, separatorBottom = 0.84;
constexpr double strokeHalfWidth = 0.065;
constexpr int strokeSegments = 48;
constexpr Rgb boardTop{20, 18, 64}, boardBottom{82, 40, 112};
constexpr Rgb glowColour{70, 40, 30};  // added, fading from (0.5, 0.95) over glowRadius
constexpr double glowX = 0.5, glowY = 0.95, glowRadius = 0.35;
constexpr Rgb separatorGreen{100, 200, 150}, ownRed{255, 64, 64}, friendCyan{64, 230, 255};

// The stroke's centre line at t in [0, 1].
void strokePoint(double t, double& x, double& y) {
    x = 0.20 + 0.60 * t;
    y = 0.58 - 0.17 * std::sin(t * 2 * 3.14159265358979 * 0.85 + 0.35);
}

// Distance from (u, v) to the stroke's centre line.
double strokeDistance(double u, double v) {
    double best = 1e9;
    double ax = 0, ay = 0;
    strokePoint(0, ax, ay);
    for (int i = 1; i <= strokeSegments; ++i) {
        double bx = 0, by = 0;
        strokePoint(double(i) / strokeSegments, bx, by);
        best = std::min(best, segmentDistance(u, v, ax, ay, bx, by));
        ax = bx;
        ay = by;
    }
    return best;
}

bool insideRoundedSquare(double u, double v) {
    const double lo = boardMargin + boardRadius, hi = 1 - boardMargin - boardRadius;
    const double cx = std::clamp(u, lo, hi), cy = std::clamp(v, lo, hi);
    return std::hypot(u - cx, v - cy) <= boardRadius;
}

double glowAt(double u, double v) {
    return std::exp(-std::pow(std::hypot(u - glowX, v - glowY) / glowRadius, 2));
}

// The icon's colour at one point, with alpha 0 outside the board.
Rgba iconSample(double u, double v) {
    if (!insideRoundedSquare(u, v)) return {};
    Rgb c = mix(boardTop, boardBottom, smoothstep(0.0, 1.0, v));
    c = c + glowColour * glowAt(u, v);
    // A frame line just inside the edge, as the panes have.
    if (!insideRoundedSquare(0.5 + (u - 0.5) * frameScale, 0.5 + (v - 0.5) * frameScale))
        c = mix(c, separatorGreen, frameOpacity);
    if (std::abs(u - 0.5) < separatorHalfWidth && v > separatorTop && v < separatorBottom)
        c = separatorGreen;
    if (strokeDistance(u, v) < strokeHalfWidth) c = u < 0.5 ? ownRed : friendCyan;
    return {c.r, c.g, c.b, 1.0};
}

// Each pixel averages 5 x 5 samples, so the edges are smooth at every size.
Icon makeIcon(int size) {
    constexpr int grid = 5;
    Icon icon(size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            Rgba sum;
            for (int j = 0; j < grid; ++j) {
                for (int i = 0; i < grid; ++i) {
                    const Rgba s =
                        iconSample((x + (i + 0.5) / grid) / size, (y + (j + 0.5) / grid) / size);
                    sum.r += s.r * s.a;
                    sum.g += s.g * s.a;
                    sum.b += s.b * s.a;
                    sum.a += s.a;
                }
            }
            Rgba& out = icon.pixels[std::size_t(y) * std::size_t(size) + std::size_t(x)];
            if (sum.a > 0)
                out = {sum.r / sum.a, sum.g / sum.a, sum.b / sum.a, sum.a / (grid * grid)};
        }
    }
    return icon;
}

// BITMAPFILEHEADER + BITMAPV4HEADER, 32 bits a pixel with explicit masks (alpha in the top
// byte), rows bottom-up, B G R A order.
std::vector<std::uint8_t> encodeBmpWithAlpha(const Icon& icon) {
    constexpr std::uint32_t headerBytes = 14 + 108;
    const std::uint32_t dataBytes = std::uint32_t(icon.size) * std::uint32_t(icon.size) * 4;
    std::vector<std::uint8_t> out;
    out.reserve(headerBytes + dataBytes);
    out.push_back('B');
    out.push_back('M');
    put32(out, headerBytes + dataBytes);
    put32(out, 0);
    put32(out, headerBytes);
    put32(out, 108);
    put32(out, std::uint32_t(icon.size));
    put32(out, std::uint32_t(icon.size));
    put16(out, 1);
    put16(out, 32);
    put32(out, 3);  // BI_BITFIELDS
    put32(out, dataBytes);
    put32(out, 2835);
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0x00FF0000);                      // red
    put32(out, 0x0000FF00);                      // green
    put32(out, 0x000000FF);                      // blue
    put32(out, 0xFF000000);                      // alpha
    put32(out, 0x73524742);                      // 'sRGB'
    for (int i = 0; i < 12; ++i) put32(out, 0);  // end points and gamma, unused with sRGB
    for (int y = icon.size - 1; y >= 0; --y) {
        for (int x = 0; x < icon.size; ++x) {
            const Rgba& p = icon.at(x, y);
            out.push_back(toByte(p.b));
            out.push_back(toByte(p.g));
            out.push_back(toByte(p.r));
            out.push_back(toByte(p.a * 255));
        }
    }
    return out;
}

void putBig32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(v >> shift));
}

std::uint32_t crc32(const std::uint8_t* data, std::size_t length) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < length; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void putChunk(std::vector<std::uint8_t>& out, std::string_view type,
              const std::vector<std::uint8_t>& data) {
    putBig32(out, std::uint32_t(data.size()));
    const std::size_t typeStart = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    putBig32(out, crc32(out.data() + typeStart, out.size() - typeStart));
}

// A zlib stream of stored (uncompressed) deflate blocks: valid for every reader, and the icons
// are small enough that compressing them is not worth a library.
std::vector<std::uint8_t> zlibStored(const std::vector<std::uint8_t>& raw) {
    std::vector<std::uint8_t> out{0x78, 0x01};
    std::size_t offset = 0;
    do {
        const std::size_t length = std::min<std::size_t>(raw.size() - offset, 65535);
        const bool last = offset + length == raw.size();
        out.push_back(last ? 1 : 0);
        put16(out, std::uint32_t(length));
        put16(out, std::uint32_t(~length & 0xFFFF));
        out.insert(out.end(), raw.begin() + std::ptrdiff_t(offset),
                   raw.begin() + std::ptrdiff_t(offset + length));
        offset += length;
    } while (offset < raw.size());
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    putBig32(out, (b << 16) | a);
    return out;
}

// An 8-bit RGBA PNG, rows unfiltered.
std::vector<std::uint8_t> encodePng(const Icon& icon) {
    std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    putBig32(header, std::uint32_t(icon.size));
    putBig32(header, std::uint32_t(icon.size));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
    putChunk(out, "IHDR", header);
    std::vector<std::uint8_t> raw;
    raw.reserve(std::size_t(icon.size) * (std::size_t(icon.size) * 4 + 1));
    for (int y = 0; y < icon.size; ++y) {
        raw.push_back(0);
        for (int x = 0; x < icon.size; ++x) {
            const Rgba& p = icon.at(x, y);
            raw.insert(raw.end(), {toByte(p.r), toByte(p.g), toByte(p.b), toByte(p.a * 255)});
        }
    }
    putChunk(out, "IDAT", zlibStored(raw));
    putChunk(out, "IEND", {});
    return out;
}

// The same icon as an SVG drawing for the icon theme's scalable size, on a 256 x 256 canvas:
// the board's gradient as stops sampled from the pixels' smoothstep, the glow as a radial
// gradient over it (an approximation: SVG blends, where the pixels add), the frame as a ring,
// the separator, and the stroke as one polyline shown in red left of the separator and in
// cyan right of it.
std::string svgColour(Rgb c) {
    char text[16];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", int(std::lround(std::clamp(c.r, 0.0, 255.0))),
                  int(std::lround(std::clamp(c.g, 0.0, 255.0))),
                  int(std::lround(std::clamp(c.b, 0.0, 255.0))));
    return text;
}

std::string svgNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value * 256);
    return text;
}

// A closed rounded square of the given margin and corner radius, as path commands.
std::string roundedSquarePath(double margin, double radius) {
    const std::string lo = svgNumber(margin), hi = svgNumber(1 - margin);
    const std::string a = svgNumber(margin + radius), b = svgNumber(1 - margin - radius);
    const std::string r = svgNumber(radius);
    const std::string arc = "A" + r + " " + r + " 0 0 1 ";
    return "M" + a + " " + lo + "H" + b + arc + hi + " " + a + "V" + b + arc + b + " " + hi + "H" +
           a + arc + lo + " " + b + "V" + a + arc + a + " " + lo + "Z";
}

std::string makeIconSvg() {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
        "viewBox=\"0 0 256 256\">\n"
        "<defs>\n<linearGradient id=\"board\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">\n";
    for (int i = 0; i <= 8; ++i) {
        const double v = i / 8.0;
        char offset[16];
        std::snprintf(offset, sizeof offset, "%.3f", v);
        out += std::string("<stop offset=\"") + offset + "\" stop-color=\"" +
               svgColour(mix(boardTop, boardBottom, smoothstep(0.0, 1.0, v))) + "\"/>\n";
    }
    out += "</linearGradient>\n<radialGradient id=\"glow\" gradientUnits=\"userSpaceOnUse\" cx=\"" +
           svgNumber(glowX) + "\" cy=\"" + svgNumber(glowY) + "\" r=\"" +
           svgNumber(glowRadius * 2) + "\">\n";
    const Rgb glowFull = boardBottom + glowColour;
    for (int i = 0; i <= 8; ++i) {
        const double d = i / 8.0;  // of twice the glow's radius
        char stop[96];
        std::snprintf(stop, sizeof stop,
                      "<stop offset=\"%.3f\" stop-color=\"%s\" stop-opacity=\"%.3f\"/>\n", d,
                      svgColour(glowFull).c_str(), std::exp(-std::pow(d * 2, 2)) * 0.6);
        out += stop;
    }
    const std::string board = roundedSquarePath(boardMargin, boardRadius);
    const double innerMargin = 0.5 - (0.5 - boardMargin) / frameScale;
    const std::string inner = roundedSquarePath(innerMargin, boardRadius / frameScale);
    out +=
        "</radialGradient>\n<clipPath id=\"own\"><rect width=\"128\" height=\"256\"/></clipPath>\n"
        "<clipPath id=\"friend\"><rect x=\"128\" width=\"128\" height=\"256\"/></clipPath>\n"
        "<clipPath id=\"inside\"><path d=\"" +
        board + "\"/></clipPath>\n</defs>\n";
    out += "<path d=\"" + board + "\" fill=\"url(#board)\"/>\n";
    out += "<path d=\"" + board + "\" fill=\"url(#glow)\"/>\n";
    char opacity[16];
    std::snprintf(opacity, sizeof opacity, "%.2f", frameOpacity);
    out += "<path d=\"" + board + inner + "\" fill-rule=\"evenodd\" fill=\"" +
           svgColour(separatorGreen) + "\" fill-opacity=\"" + opacity + "\"/>\n";
    out += "<rect x=\"" + svgNumber(0.5 - separatorHalfWidth) + "\" y=\"" +
           svgNumber(separatorTop) + "\" width=\"" + svgNumber(2 * separatorHalfWidth) +
           "\" height=\"" + svgNumber(separatorBottom - separatorTop) + "\" fill=\"" +
           svgColour(separatorGreen) + "\"/>\n";
    std::string points;
    for (int i = 0; i <= strokeSegments; ++i) {
        double x = 0, y = 0;
        strokePoint(double(i) / strokeSegments, x, y);
        if (i > 0) points += ' ';
        points += svgNumber(x);
        points += ',';
        points += svgNumber(y);
    }
    for (const auto& [clip, colour] : {std::pair{"own", ownRed}, std::pair{"friend", friendCyan}}) {
        out += std::string("<g clip-path=\"url(#") + clip + ")\"><polyline points=\"" + points +
               "\" fill=\"none\" stroke=\"" + svgColour(colour) + "\" stroke-width=\"" +
               svgNumber(2 * strokeHalfWidth) +
               "\" stroke-linecap=\"round\" stroke-linejoin=\"round\" "
               "clip-path=\"url(#inside)\"/></g>\n";
    }
    out += "</svg>\n";
    return out;
}

constexpr int kWindowIconSize = 64;
constexpr int kThemeIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::filesystem::path> directories;
    std::filesystem::path iconDirectory;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == "--icons" && i + 1 < argc) {
            iconDirectory = argv[++i];
        } else {
            directories.emplace_back(argument);
        }
    }
    if (directories.empty()) {
        std::fprintf(stderr, "usage: make_pictures [--icons ICON_DIRECTORY] DIRECTORY...\n");
        return 1;
    }
    Picture cursor = makeCursor();
    Picture splash = makeSplash();
    const std::vector<std::uint8_t> cursorBytes = encodeBmp(cursor, 0);
    const std::vector<std::uint8_t> splashBytes = encodeBmp(splash, 0xd17e5u);
    const std::vector<std::uint8_t> windowIconBytes = encodeBmpWithAlpha(makeIcon(kWindowIconSize));
    bool ok = true;
    for (const std::filesystem::path& directory : directories) {
        std::error_code error;
        std::filesystem::create_directories(directory, error);
        ok = writeFile(directory / "cursor.bmp", cursorBytes) && ok;
        ok = writeFile(directory / "config.sys", splashBytes) && ok;
        ok = writeFile(directory / "quillo-icon.bmp", windowIconBytes) && ok;
    }
    if (!iconDirectory.empty()) {
        std::error_code error;
        std::filesystem::create_directories(iconDirectory, error);
        for (int size : kThemeIconSizes) {
            const std::string name = "quillo-" + std::to_string(size) + ".png";
            ok = writeFile(iconDirectory / name, encodePng(makeIcon(size))) && ok;
        }
        const std::string svg = makeIconSvg();
        ok = writeFile(iconDirectory / "quillo.svg",
                       std::vector<std::uint8_t>(svg.begin(), svg.end())) &&
             ok;
    }
    return ok ? 0 : 1;
}
