#include "screens/race/qcPlayerSelectScreen.h"

#include "core/files/FcFileVolumeList.h"
#include "core/files/FiFileVolume.h"

FC_DEFINE_ABSTRACT_CLASS(qcPlayerSelectScreen, qcScreenBase, GetGameModule) {}

void qcPlayerSelectScreen::ListBladeFolders()
{
    blade_names = FcArray<FcString>();
    for (FcFileVolumeList::Node* node = FcFileVolumeList::Instance().GetHead(); node != nullptr;
         node = node->Next()) {
        FcArray<FcString> found;
        node->value->ListDirectories(FcString(kBladeFolder), found);
        for (FcString& entry : found) {
            blade_names.Add(FolderNameOf(entry));
        }
    }
}

FcString qcPlayerSelectScreen::FolderNameOf(FcString entry)
{
    static constexpr u32 kPrefix = 7;  // "blades/"
    if (!entry.IsEmpty()) {
        entry = entry.Left(entry.GetLength() - 1);
    }
    entry.RemoveLeft(kPrefix);
    return entry;
}
