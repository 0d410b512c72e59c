#pragma once

#include <string>
#include <vector>

namespace qvtest {

// Looks for each secret (hex text as the service hands it out) in the files
// and folders given, as hex text either case and as raw bytes: the places
// where each was found, empty when none was.
std::vector<std::string> FindSecrets(const std::vector<std::string>& places, const std::vector<std::string>& secrets);

} // namespace qvtest
