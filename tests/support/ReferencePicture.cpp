/*
 * Turns a picture comparison into one message string. The environment switch is tested first and
 * ends the call by writing the drawn picture; otherwise the kept one is read, the sizes are
 * matched, and the channels are counted in a single pass.
 */
#include "tests/support/ReferencePicture.h"

#include <cstdlib>
#include <string>

namespace {

bool Set(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && std::string(value) == "1";
}

} // namespace

std::string CompareWithReference(const platform::PngImage& drawn, const std::string& path)
{
    std::string error;
    if (Set("QV_UPDATE_GOLDEN")) {
        return drawn.Write(path, error) ? std::string() : path + ": not written: " + error;
    }
    platform::PngImage kept;
    if (!kept.ReadFile(path, error)) {
        return path + ": not read: " + error;
    }
    // The loop below indexes both pixel arrays by the kept one's length, so the array sizes must
    // agree as well as the sides.
    if (kept.width != drawn.width || kept.height != drawn.height || kept.argb.size() != drawn.argb.size()) {
        return path + ": kept " + std::to_string(kept.width) + "x" + std::to_string(kept.height) + ", drawn " +
               std::to_string(drawn.width) + "x" + std::to_string(drawn.height);
    }
    unsigned differing = 0;
    unsigned worst = 0;
    size_t first = 0;
    for (size_t i = 0; i < kept.argb.size(); ++i) {
        for (unsigned shift = 0; shift < 32; shift += 8) {
            const int a = static_cast<int>((kept.argb[i] >> shift) & 0xFF);
            const int b = static_cast<int>((drawn.argb[i] >> shift) & 0xFF);
            const unsigned step = static_cast<unsigned>(a > b ? a - b : b - a);
            // Values 100 and 101 pass; 100 and 102 count as one difference of 2. A pixel can count
            // up to four times, once per channel.
            if (step > 1) {
                first = differing == 0 ? i : first;
                ++differing;
                worst = step > worst ? step : worst;
            }
        }
    }
    if (differing == 0) {
        return std::string();
    }
    // Keeps the division defined for a zero width. With width 640, index 645 is reported as 5,1.
    const size_t width = kept.width != 0 ? kept.width : 1;
    return path + ": " + std::to_string(differing) + " channels more than one step off (worst " +
           std::to_string(worst) + ", first at " + std::to_string(first % width) + "," +
           std::to_string(first / width) + ")";
}
