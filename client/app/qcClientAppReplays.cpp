// The launch options' recordings: the content overlay they are written to
// and read from, and the saved or attract replays played instead of a race.
#include "client/app/qcClientApp.h"

#include "client/session/qcClient.h"
#include "client/session/qsReplayRequest.h"
#include "core/files/FcFileVolumeList.h"
#include "core/files/FiFileVolume.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr const char* kDiskModule = "FDiskDeviceXbox";

FcUnicodeString Wide(const std::string& text)
{
    std::u16string wide;
    for (const char c : text) {
        wide += static_cast<char16_t>(static_cast<unsigned char>(c));
    }
    return FcUnicodeString(wide.c_str());
}

}  // namespace

bool qcClientApp::MountContentOverlay()
{
    FiFileVolume* overlay = CreateFileVolume(kDiskModule);
    if (overlay == nullptr) {
        return false;
    }
    overlay->Initialise(FiFileVolume::kLocationUser);
    overlay->SetBasePath(qsClientLaunchOptions::kContentOverlay);
    overlay->SetWritable(true);
    if (FcFileVolumeList::Instance().PushFront(overlay) == nullptr) {
        overlay->Destroy();
        return false;
    }
    return true;
}

void qcClientApp::ContinueLaunchReplay()
{
    const qsClientLaunchOptions& options = qsClientLaunchOptions::Get();
    if (client == nullptr || quit_requested) {
        return;
    }
    qsReplayRequest request;
    if (!options.attract) {
        // One replay, then the program ends.
        if (launch_replays_started != 0) {
            quit_requested = true;
            return;
        }
        ++launch_replays_started;
        const bool fromFile = options.replay_name.empty();
        request.name = Wide(fromFile ? options.replay_file : options.replay_name);
        request.from_file = fromFile ? 1 : 0;
        if (!client->PlayReplay(request)) {
            std::fprintf(stderr, "quintavale: the replay cannot be played: %s\n", client->replay_error.GetChars());
            exit_status = 1;
            quit_requested = true;
        }
        return;
    }
    // The attract cycle: the recordings of the "attract/" folders of every
    // volume (the overlay's and the content tree's), in name order, each
    // name once.
    FcArray<FcString> found;
    for (FcFileVolumeList::Node* node = FcFileVolumeList::Instance().GetHead(); node != nullptr; node = node->Next()) {
        if (node->value != nullptr) {
            node->value->ListFiles("attract/", "fab", found);
        }
    }
    std::vector<std::string> names;
    for (const FcString& name : found) {
        names.emplace_back(name.GetChars());
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    request.from_file = 1;
    request.attract = 1;
    for (size_t tried = 0; tried < names.size(); ++tried) {
        const std::string name = names[attract_track % names.size()];
        attract_track = static_cast<u32>((attract_track + 1) % names.size());
        request.name = Wide(name);
        if (client->PlayReplay(request)) {
            ++launch_replays_started;
            return;
        }
        // A damaged one is told and passed over.
        std::fprintf(stderr, "quintavale: attract recording skipped: %s\n", client->replay_error.GetChars());
    }
    if (launch_replays_started == 0) {
        std::fprintf(stderr, "quintavale: no attract recording can be played (\"attract/<track>.fab\")\n");
        exit_status = 1;
    }
    quit_requested = true;
}
