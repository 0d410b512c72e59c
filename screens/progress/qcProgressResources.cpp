#include "screens/progress/qcProgressResources.h"

#include "client/app/qcClientApp.h"
#include "client/app/qsClientLaunchOptions.h"
#include "screens/progress/qcProgress.h"
#include "screens/progress/qcProgressDatabase.h"

#include <cstdio>

namespace {

const bool kLoaderSet = [] {
    qcClientApp::SetFrontEndLoader(&qcProgressResources::Load);
    return true;
}();

}  // namespace

void qcProgressResources::Load()
{
    static bool loaded = false;
    if (loaded) {
        return;
    }
    loaded = true;
    // Whatever was read before a fault stays; the game runs on.
    const bool championship = qcProgress::LoadChampionshipDefinitions(FcString(kChampionshipFile));
    const bool gallery = qcProgress::LoadGalleryDefinitions(FcString(kGalleryFile));
    // The front end's track table is filled by the track screens: the race
    // server still sends lobby track 0 for a track outside the track-id
    // table, which the table would take for dud-azu.
    // The race server and the HUD keep to their own defaults until a
    // profile is loaded or made (the profile screen installs the rest).
    qcProgressDatabase::InstallTables();
    if (qsClientLaunchOptions::Get().trace_stages) {
        Report(championship, gallery);
    }
}

void qcProgressResources::Report(bool championshipRead, bool galleryRead)
{
    const qsChampionshipTable& table = qcProgress::GetChampionshipTable();
    const qsGalleryTable& gallery = qcProgress::GetGalleryTable();
    std::printf("resources: %s: %u events, %u pilots%s\n", kChampionshipFile, table.event_count,
                table.character_count, championshipRead ? "" : " (with faults)");
    std::printf("resources: %s: %u items, %u categories%s\n", kGalleryFile, gallery.item_count,
                gallery.category_count, galleryRead ? "" : " (with faults)");
    std::fflush(stdout);
}
