#pragma once

// A storage device of the tests' own: it lists the names given, answers
// free space from a block count and save info from a table of header
// bytes, and refuses or accepts saves as told.
#include "core/containers/FcList.h"
#include "core/time/FsFileTime.h"
#include "services/storage/FiStorageDevice.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

inline FcUnicodeString Wide(const char* text)
{
    return FcUnicodeString::FromString(FcString(text));
}

// Lists the names given, answers free space from a block count and save
// info from a table of header bytes.
class tcScriptedStorage : public FiStorageDevice {
public:
    FiObject* Clone() const override { return nullptr; }
    FiClass* GetClass() const override { return FiStorageDevice::GetStaticClass(); }

    bool BeginSave(u32, const FcUnicodeString& name, const FcString&, u32, FiObject* object, const u8* extra,
                   u32 extraSize) override
    {
        ++saves;
        saved_name = name;
        saved_object = object;
        saved_extra.assign(extra, extra + extraSize);
        return accept_saves;
    }
    u32 ContinueSave(float&) override { return kSaveFailed; }
    bool Load(u32, const FcUnicodeString&, u32, FiObject*&, u8*, u32, u32&) override { return false; }
    u32 GetProgress(float&) override { return kSaveDone; }
    bool DeleteSave(u32, const FcUnicodeString&) override { return false; }
    void ListSaves(u32, u32, FcList<FcUnicodeString>& names) override
    {
        names.Clear();
        for (const char* name : listed) {
            names.Insert(Wide(name));
        }
    }
    u32 LoadSaveInfo(u32, const FcUnicodeString& name, u32, u32& blocks, FsFileTime&, u8* extra, u32 capacity,
                     u32& extraSize) override
    {
        blocks = 1;
        for (const auto& [key, info] : infos) {
            if (Wide(key.c_str()) == name) {
                if (info.answer == kInfoValid) {
                    extraSize = info.reported_size;
                    std::memcpy(extra, info.bytes.data(), std::min<size_t>(info.bytes.size(), capacity));
                }
                return info.answer;
            }
        }
        return 0;
    }
    FcArray<u32>& GetVolumes(FcArray<u32>& volumes) override { return volumes; }
    bool Refresh() override { return true; }
    bool GetVolumeFlags(u8 (&)[2 * kVolumeCount]) override { return false; }
    bool IsVolumeReady(u32) override { return true; }
    bool QueryVolume(u32) override { return true; }
    void OpenStorageManager(u32) override {}
    bool HasFreeSpace(u32, u32 blocks) override
    {
        ++space_queries;
        return blocks <= free_blocks;
    }

    struct tsInfo {
        u32 answer = kInfoValid;
        std::vector<u8> bytes;
        u32 reported_size = 0;
    };
    static tsInfo Header(u32 kind)
    {
        tsInfo info;
        for (u32 i = 0; i < 4; ++i) {
            info.bytes.push_back(static_cast<u8>(kind >> (8 * i)));
        }
        info.reported_size = 4;
        return info;
    }

    std::vector<const char*> listed;
    std::map<std::string, tsInfo> infos;
    u32 free_blocks = 0;
    u32 space_queries = 0;
    bool accept_saves = false;
    u32 saves = 0;
    FcUnicodeString saved_name;
    // What the last save was handed: its object and its header bytes.
    const FiObject* saved_object = nullptr;
    std::vector<u8> saved_extra;
};

