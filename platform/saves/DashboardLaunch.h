#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// Leaving the game for the console's dashboard with launch data (the storage
// manager's page that frees space on a drive). Our platform has no
// dashboard: the request is kept (LastDashboardLaunch), a line on standard
// error says what was asked, and the call comes back with false, so the game
// goes on as after a relaunch that failed.
bool LaunchDashboard(const std::uint8_t* data, std::size_t size);

// The launch data of the last request (empty when none was made).
const std::vector<std::uint8_t>& LastDashboardLaunch();
void ClearLastDashboardLaunch();

} // namespace platform
