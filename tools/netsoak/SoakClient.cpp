/*
 * Runs the client's side of a soak test: it joins a host through a proxy, sends a numbered run of
 * reliable messages and checks those that come back. RunClient applies the network settings first,
 * because Join then creates the devices. The device and the listener work as a pair: the loop
 * updates the device, then takes what the listener heard. The exit status is 0 only when a quit
 * message arrives and the stream is unbroken.
 */
#include "platform/net/NetAddressRecord.h"
#include "platform/net/NetEndpoint.h"
#include "platform/net/SessionKeys.h"
#include "platform/settings/PlatformSettings.h"
#include "services/network/FcNetworkSessionInfo.h"
#include "services/network/FsGuid.h"
#include "services/network/device/fcNetworkDeviceClientXbox.h"
#include "tools/netsoak/SoakClock.h"
#include "tools/netsoak/SoakRoles.h"
#include "tools/netsoak/SoakStream.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

void UseConsoleSettings(const SoakOptions& options, u32 n)
{
    platform::PlatformSettings& s = platform::PlatformSettings::Instance();
    s.Set("network", "udp");
    s.Set("net-address", platform::FormatIpv4(options.subnet | n));
    s.Set("net-port", std::to_string(options.port));
    s.Set("net-discovery-port", std::to_string(options.port + 2));
    s.Set("net-discovery", platform::FormatIpv4(options.subnet | 2));
}

namespace {

constexpr const char* kModule = "FNetworkDeviceXbox";

// Joins the host through the proxy; a request that the proxy drops ends by
// the connection's time-out, and the client asks again.
fcNetworkDeviceClientXbox* Join(const SoakOptions& options, soak::Listener& listener, const SoakClock& clock)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        auto* device = static_cast<fcNetworkDeviceClientXbox*>(CreateNetworkDeviceClient(kModule));
        if (device == nullptr || !device->Init(FsGuid{})) {
            std::fprintf(stderr, "netsoak client: the network device does not start: %s\n",
                         device != nullptr ? device->GetStartError().c_str() : "no device");
            // A device that does not start ends the join at once; only a request without
            // acceptance is tried again.
            if (device != nullptr) {
                DestroyDevice(device, kModule);
            }
            return nullptr;
        }
        device->SetTimeoutExtra(options.timeout_extra_ms);
        FcNetworkSessionInfo session;
        platform::SessionKeys::Create(session.key_id, session.key);
        const auto record = platform::NetAddressRecord::Of(options.subnet | 4);
        std::memcpy(session.host_address, record.data(), sizeof(session.host_address));
        if (device->Connect(&session, 0, &listener)) {
            while (device->IsConnected() && !device->IsAccepted() && clock.RealSeconds() < options.deadline_seconds) {
                // A turn counts as one millisecond but sleeps for only about 0.3, so the
                // connection's time-out can come up to about three times sooner than in real time.
                device->Update(0.001f);
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
        }
        if (device->IsAccepted()) {
            return device;
        }
        // Drops what the failed attempt left behind, so RunClient does not take an old lost
        // connection for its own.
        listener.Take();
        device->Shutdown();
        DestroyDevice(device, kModule);
    }
    std::fprintf(stderr, "netsoak client: no acceptance after 20 requests\n");
    return nullptr;
}

} // namespace

int RunClient(const SoakOptions& options)
{
    SoakClock clock(options.time_scale);
    UseConsoleSettings(options, 3);
    soak::Listener listener;
    fcNetworkDeviceClientXbox* device = Join(options, listener, clock);
    if (device == nullptr) {
        return 1;
    }
    FcNetworkMessage message;
    for (u32 n = 1; n <= options.messages; ++n) {
        soak::Write(message, soak::kData, n);
        device->SendReliable(message);
    }
    soak::Stream stream;
    bool reported = false;
    // Failure is the starting value, so running past the deadline or losing the host returns 1.
    int status = 1;
    auto last = std::chrono::steady_clock::now();
    while (clock.RealSeconds() < options.deadline_seconds) {
        const auto now = std::chrono::steady_clock::now();
        // The device is given scaled time: at a scale of 10, 5 ms of real time count as 50 ms.
        device->Update(std::chrono::duration<float>(now - last).count() * options.time_scale);
        last = now;
        bool quit = false;
        for (const soak::Listener::sHeard& heard : listener.Take()) {
            if (heard.id == FiNetworkListener::kConnectionLost) {
                std::fprintf(stderr, "netsoak client: the host is gone\n");
                // The rest of the batch is still read, so a quit message heard after the loss
                // still sets the status.
                quit = true;
            } else if (heard.id == soak::kData) {
                stream.Take(heard.value);
            } else if (heard.id == soak::kQuit) {
                status = stream.IsBroken() ? 1 : 0;
                quit = true;
            }
        }
        // Tested before quit, so a broken stream fails the run and is reported even when the quit
        // message came in the same batch.
        if (stream.IsBroken()) {
            std::fprintf(stderr, "netsoak client: %s\n", stream.GetFault().c_str());
            status = 1;
            break;
        }
        if (quit) {
            break;
        }
        // The host is expected to send as many messages as this client does; the flag makes the
        // report go out once.
        if (!reported && stream.GetReceived() == options.messages) {
            soak::Write(message, soak::kDone, stream.GetReceived());
            device->SendReliable(message);
            reported = true;
        }
        // A tick goes out on each turn without the reliable path; losing one does no harm, as it
        // carries no number to check.
        soak::Write(message, soak::kTick, 0);
        device->Send(message, false, false);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    device->Disconnect();
    device->Shutdown();
    DestroyDevice(device, kModule);
    return status;
}
