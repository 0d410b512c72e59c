/*
 * Draws each boot film frame by frame as an ARGB picture, adds a sine tone, and has FcMovieFile
 * turn both into the bytes of one movie file. The film table drives this: WriteFilms asks Card for
 * each frame and Tone once for each film. The save icon is separate: it is put together byte by
 * byte in memory, picture first, because the directory in front of it needs the picture's size.
 * Both writers create the folder before replacing the file and report a failure on standard error.
 */
#include "tools/mkcontent/gui/BootContent.h"

#include "platform/files/HostFile.h"
#include "platform/files/ReplacingFile.h"
#include "services/movie/FcMovieFile.h"

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr std::uint32_t kWidth = 160;
constexpr std::uint32_t kHeight = 120;
// Frames a second times 1000. WriteFilms counts its frames with its own 25, so the two must change
// together or picture and tone differ in length.
constexpr std::uint32_t kRate = 25000;  // 25 frames a second
constexpr std::uint32_t kSampleRate = 11025;
constexpr std::uint32_t kScale = 3;

struct sFilm {
    const char* name;
    float seconds;
    std::uint32_t colour;  // the band's colour
    double hz;             // the tone
};

// A name is both the file's name and the text on the card, so it should keep to small letters,
// digits and the underscore, which are the characters Glyph can draw.
const sFilm kFilms[] = {
    {"us_legal", 2.0f, 0xFF404040u, 220.0},   {"eu_legal", 2.0f, 0xFF404048u, 220.0},
    {"brio", 1.5f, 0xFFC06020u, 330.0},       {"tinfrog", 1.5f, 0xFF30A040u, 392.0},
    {"halcyon", 1.5f, 0xFF2080C0u, 392.0},    {"us_intro", 2.0f, 0xFF8040C0u, 262.0},
    {"eu_intro", 2.0f, 0xFF8040A0u, 262.0},   {"esrb", 1.0f, 0xFF606060u, 196.0},
    {"loop", 3.0f, 0xFF205080u, 147.0},       {"options", 3.0f, 0xFF208060u, 165.0},
    {"us_gallery", 3.0f, 0xFF806020u, 175.0}, {"eu_gallery", 3.0f, 0xFF805020u, 175.0},
    {"multiplay", 3.0f, 0xFF802040u, 131.0},
};

// A 3 x 5 pixel letter: five rows of three bits, the top row first.
std::uint16_t Glyph(char c)
{
    static const std::uint16_t kLetters[26] = {
        0x2BED, 0x6BAE, 0x7927, 0x6B6E, 0x79A7, 0x79A4, 0x796F, 0x5BED, 0x7497, 0x126F, 0x5D35, 0x4927, 0x5FED,
        0x6B6D, 0x7B6F, 0x6BA4, 0x7B79, 0x6BAD, 0x79CF, 0x7492, 0x5B6F, 0x5B6A, 0x5BFD, 0x5AAD, 0x5A92, 0x72A7,
    };
    static const std::uint16_t kDigits[10] = {0x7B6F, 0x2C97, 0x73E7, 0x73CF, 0x5BC9,
                                              0x79CF, 0x79EF, 0x7249, 0x7BEF, 0x7BCF};
    if (c >= 'a' && c <= 'z') {
        return kLetters[c - 'a'];
    }
    if (c >= '0' && c <= '9') {
        return kDigits[c - '0'];
    }
    // The lowest three bits are the bottom row. Any other character gives an empty glyph that
    // still takes up its width in Card.
    return c == '_' ? 0x0007 : 0;
}

std::vector<std::uint32_t> Card(const sFilm& film, std::uint32_t frame, std::uint32_t frames)
{
    // The band's left edge runs from 0 to 140: with 50 frames, frame 25 puts it at 25 * 140 / 49 =
    // 71 and frame 49 at 140. A film of one frame keeps it at 0, which avoids dividing by zero.
    std::vector<std::uint32_t> argb(kWidth * kHeight, 0xFF000000u);
    // A band that crosses the picture once over the film.
    const std::uint32_t bandX = frames > 1 ? frame * (kWidth - 20) / (frames - 1) : 0;
    for (std::uint32_t y = 20; y < kHeight - 20; ++y) {
        for (std::uint32_t x = bandX; x < bandX + 20 && x < kWidth; ++x) {
            argb[y * kWidth + x] = film.colour;
        }
    }
    // The name in the middle, white.
    const std::string name = film.name;
    // A letter takes four columns, three of dots and one of gap, so "brio" is 4 * 4 * 3 = 48
    // pixels wide and starts at 56. A name too wide for the picture starts at 0, since the
    // unsigned subtraction would wrap, and is cut off at the right.
    const std::uint32_t textWidth = static_cast<std::uint32_t>(name.size()) * 4 * kScale;
    const std::uint32_t left = textWidth < kWidth ? (kWidth - textWidth) / 2 : 0;
    const std::uint32_t top = (kHeight - 5 * kScale) / 2;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const std::uint16_t glyph = Glyph(name[i]);
        for (std::uint32_t row = 0; row < 5; ++row) {
            for (std::uint32_t col = 0; col < 3; ++col) {
                // Bit 14 is the top left dot and bit 0 the bottom right one: row 0, column 0
                // shifts by 4 * 3 + 2 = 14.
                if ((glyph >> ((4 - row) * 3 + (2 - col)) & 1) == 0) {
                    continue;
                }
                for (std::uint32_t dy = 0; dy < kScale; ++dy) {
                    for (std::uint32_t dx = 0; dx < kScale; ++dx) {
                        const std::uint32_t x = left + (static_cast<std::uint32_t>(i) * 4 + col) * kScale + dx;
                        const std::uint32_t y = top + row * kScale + dy;
                        if (x < kWidth && y < kHeight) {
                            argb[y * kWidth + x] = 0xFFFFFFFFu;
                        }
                    }
                }
            }
        }
    }
    return argb;
}

FcMovieFile::sAudioStream Tone(const sFilm& film)
{
    FcMovieFile::sAudioStream audio;
    audio.sample_rate = kSampleRate;
    audio.channels = 1;
    // The fraction is dropped: 1.5 seconds give 16537 samples.
    const std::uint32_t count = static_cast<std::uint32_t>(film.seconds * kSampleRate);
    audio.samples.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        // Faded in and out over a tenth of a second.
        const double edge = std::fmin(1.0, std::fmin(t, film.seconds - t) * 10.0);
        // The peak of 6000 stays well inside the 16-bit range. The fade factor is 0 at the first
        // sample and 0.5 after 0.05 seconds, so the tone doesn't start abruptly.
        audio.samples[i] = static_cast<std::int16_t>(6000.0 * edge * std::sin(2.0 * 3.14159265358979 * film.hz * t));
    }
    return audio;
}

} // namespace

bool WriteFilms(const std::string& dir)
{
    // A film that fails only clears this flag, so the films after it are still written.
    bool ok = true;
    for (const sFilm& film : kFilms) {
        // Rounded down as well: 1.5 seconds give 37 frames.
        const std::uint32_t frames = static_cast<std::uint32_t>(film.seconds * 25.0f);
        std::vector<std::vector<std::uint32_t>> pictures;
        for (std::uint32_t f = 0; f < frames; ++f) {
            pictures.push_back(Card(film, f, frames));
        }
        const std::vector<std::uint8_t> bytes = FcMovieFile::Write(kWidth, kHeight, kRate, pictures, {Tone(film)});
        const std::string path = dir + "/xbox/videos/" + film.name + ".xmv";
        if (!platform::HostFile::MakeDirectories(dir + "/xbox/videos") ||
            !platform::ReplaceFileContents(path, bytes.data(), bytes.size())) {
            std::fprintf(stderr, "mkcontent: %s: cannot write the file\n", path.c_str());
            ok = false;
        }
    }
    return ok;
}

namespace {

void Put16(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    // Low byte first, as the icon format wants it: 0x1234 becomes 34 12. Put32 keeps this order by
    // writing the low half first.
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    Put16(out, value & 0xFFFFu);
    Put16(out, value >> 16);
}

} // namespace

bool WriteSaveIcon(const std::string& dir)
{
    constexpr std::uint32_t kSide = 16;
    // The picture: 32-bit pixels bottom row first, then the (empty) mask.
    std::vector<std::uint8_t> image;
    Put32(image, 40);           // header size
    Put32(image, kSide);        // width
    Put32(image, kSide * 2);    // height of picture and mask
    Put16(image, 1);            // planes
    Put16(image, 32);           // bits a pixel
    for (int i = 0; i < 6; ++i) {
        // These 24 bytes complete the 40-byte header, after the 16 bytes written above.
        Put32(image, 0);        // no compression, sizes and colours unused
    }
    for (std::uint32_t row = 0; row < kSide; ++row) {
        const std::uint32_t y = kSide - 1 - row;
        for (std::uint32_t x = 0; x < kSide; ++x) {
            // A wedge pointing right: the blade seen from above.
            const int dy = static_cast<int>(y) * 2 - 15;
            // The value of dy is odd, from -15 to 15, and the limit shrinks by one with each
            // column. Column 2 is twelve pixels high, column 12 two, and column 13 stays empty
            // because its limit is 0.
            const bool inside = x >= 2 && x <= 13 && std::abs(dy) <= static_cast<int>(13 - x);
            Put32(image, inside ? 0xFFD8A020u : 0x00000000u);
        }
    }
    for (std::uint32_t row = 0; row < kSide; ++row) {
        // Sixteen one-bit pixels need only two bytes, but rows of the mask are padded to four.
        Put32(image, 0);        // mask rows, 32 bits each
    }
    std::vector<std::uint8_t> bytes;
    Put16(bytes, 0);            // reserved
    Put16(bytes, 1);            // an icon
    Put16(bytes, 1);            // one picture
    bytes.push_back(kSide);
    bytes.push_back(kSide);
    bytes.push_back(0);         // no palette
    bytes.push_back(0);
    Put16(bytes, 1);
    Put16(bytes, 32);
    Put32(bytes, static_cast<std::uint32_t>(image.size()));
    // The header takes 6 bytes and the single directory entry 16, so a second picture would move
    // this offset.
    Put32(bytes, 6 + 16);       // where the picture starts
    bytes.insert(bytes.end(), image.begin(), image.end());
    const std::string path = dir + "/icon/championship.ico";
    if (!platform::HostFile::MakeDirectories(dir + "/icon") ||
        !platform::ReplaceFileContents(path, bytes.data(), bytes.size())) {
        std::fprintf(stderr, "mkcontent: %s: cannot write the file\n", path.c_str());
        return false;
    }
    return true;
}
