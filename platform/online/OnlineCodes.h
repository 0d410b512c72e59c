#pragma once

#include <cstdint>

namespace platform::online {

// The game's 32-bit result codes as the online library answers them:
// negative values are failures.
using Code = std::int32_t;

constexpr Code CodeOf(std::uint32_t value) { return static_cast<Code>(value); }

constexpr Code kRunning = 0;
constexpr Code kDone = 0x001500F0;
constexpr Code kResultsReady = 0x001500F1;
constexpr Code kClosedDown = 0x001500F2;
constexpr Code kConnected = 0x001510F0;
constexpr Code kMessageWaiting = 0x001512F0;
constexpr Code kChangeAnswered = 0x001513F0;
constexpr Code kChangeDone = 0x001513F1;

constexpr Code kConnectionLost = CodeOf(0x80151000);
constexpr Code kCannotReachService = CodeOf(0x80151001);
constexpr Code kUpdateRequired = CodeOf(0x80151002);
constexpr Code kServersTooBusy = CodeOf(0x80151003);
constexpr Code kLinkLost = CodeOf(0x80151004);
constexpr Code kSignedInElsewhere = CodeOf(0x80151005);
constexpr Code kInvalidUser = CodeOf(0x80151006);
constexpr Code kSilentRefused = CodeOf(0x80151082);
constexpr Code kAccountManagement = CodeOf(0x80151200);
constexpr Code kPerUserResults = CodeOf(0x80151300);
constexpr Code kSessionErrorBase = CodeOf(0x80155100);
constexpr Code kAttachmentWanted = 0x00159203;

constexpr Code kNotImplemented = CodeOf(0x80004001);
constexpr Code kFailure = CodeOf(0x80004005);
constexpr Code kUnexpected = CodeOf(0x8000FFFF);
constexpr Code kOutOfMemory = CodeOf(0x8007000E);

// Answer of the network library's key registration when its table is full.
constexpr int kKeyTableFull = 10102;

} // namespace platform::online
