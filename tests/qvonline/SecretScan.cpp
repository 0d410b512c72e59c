/*
 * Searches files and whole folder trees for secrets that should not be there. FindSecrets turns
 * each place into regular files and passes them to Scan, which reads a file whole and appends its
 * hits to one shared list.
 */
#include "tests/qvonline/SecretScan.h"

#include "tests/qvonline/ServiceProcess.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace qvtest {

namespace {

std::string RawBytes(const std::string& hex)
{
    std::string raw;
    // Two digits make one byte: "4a6f" gives 0x4a, 0x6f. An odd last digit is dropped, and stoi
    // throws on a pair such as "zz".
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        raw.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return raw;
}

void Scan(const std::string& file, const std::vector<std::string>& secrets, std::vector<std::string>& found)
{
    const std::string text = ReadFile(file);
    for (const auto& secret : secrets) {
        std::string upper = secret;
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
        for (const std::string& form : {secret, upper, RawBytes(secret)})
            if (!form.empty() && text.find(form) != std::string::npos) {
                // Eight characters identify the secret without printing a longer one in full; the
                // break keeps it to one report per secret and file.
                found.push_back(secret.substr(0, 8) + "... in " + file);
                break;
            }
    }
}

} // namespace

std::vector<std::string> FindSecrets(const std::vector<std::string>& places, const std::vector<std::string>& secrets)
{
    std::vector<std::string> found;
    for (const auto& place : places) {
        std::error_code error;
        if (std::filesystem::is_directory(place, error)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(place, error))
                if (entry.is_regular_file(error))
                    Scan(entry.path().string(), secrets, found);
        } else if (std::filesystem::exists(place, error)) {
            Scan(place, secrets, found);
        }
    }
    return found;
}

} // namespace qvtest
