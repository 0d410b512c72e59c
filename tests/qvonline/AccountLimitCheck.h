#pragma once

#include <string>

namespace qvtest {

// Two qvonline processes on one database, then one again after both
// stopped: an account's friend requests (10 a minute) and feedback reports
// (10 an hour) are counted once, whichever process took them and across the
// restart. Reports failures through GoogleTest; the processes listen on
// 127.0.0.22 and .23.
void CheckAccountLimitsAcrossServices(const std::string& database, const std::string& folder);

} // namespace qvtest
