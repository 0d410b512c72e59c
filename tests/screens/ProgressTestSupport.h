#pragma once

#include "core/files/FcMemoryInputFile.h"
#include "screens/progress/qcProgress.h"

#include <gtest/gtest.h>

#include <string>

// Reads definition text as a file would be read, into the global tables.
inline bool ReadChampionshipText(const std::string& text)
{
    FcMemoryInputFile file(text.data(), static_cast<u32>(text.size()));
    return qcProgress::ReadChampionshipDefinitions(file, "test.xml");
}

inline bool ReadGalleryText(const std::string& text)
{
    FcMemoryInputFile file(text.data(), static_cast<u32>(text.size()));
    return qcProgress::ReadGalleryDefinitions(file, "test.xml");
}

// Every test starts and ends with empty tables and a reset record.
class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }
    static void Clean()
    {
        qcProgress::ClearDefinitions();
        qsProgressDatabase& record = qcProgress::GetProgressDatabase();
        qcProgress::ResetProgressDatabase(record);
        record.lap_times.count = 0;
        record.event_in_progress = false;
        record.announcing_results = false;
        record.player_index = 0;
    }
    qsProgressDatabase& record = qcProgress::GetProgressDatabase();
};
