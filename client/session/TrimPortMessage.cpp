/*
 * Shortens a message to its text up to a port digit, plus a full stop, stepping over one known
 * verb when it follows directly.
 */
#include "client/session/TrimPortMessage.h"

#include "core/string/FcString.h"

#include <cctype>
#include <string>

void TrimPortMessage(bool racing, FcString& text)
{
    if (racing) {
        return;
    }
    const std::string whole(text.GetChars(), text.GetLength());
    std::string::size_type p = std::string::npos;
    // The digits are searched one after another, not for the first of any.
    for (char digit : {'0', '1', '2', '3', '4'}) {
        // A lower digit wins wherever it stands: "4 or 2" is cut after the 2.
        p = whole.find(digit);
        if (p != std::string::npos) {
            break;
        }
    }
    if (p == std::string::npos) {
        return;
    }
    static const std::string kVerb = " anschliessen";
    if (p + 1 + kVerb.size() <= whole.size()) {
        std::string after = whole.substr(p + 1, kVerb.size());
        for (char& c : after) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        if (after == kVerb) {
            // Moves p to the verb's last letter, so the cut below keeps it.
            p += kVerb.size();
        }
    }
    text = FcString((whole.substr(0, p + 1) + ".").c_str());
}
