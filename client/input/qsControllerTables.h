#pragma once

#include "client/input/qsControlBinding.h"
#include "client/input/qsControllerConfiguration.h"
#include "core/containers/FcArray.h"

// The static data of one controller class, shared by all its instances: the
// control table (menu and fixed race entries, added when a controller
// attaches to its device) and the three named configurations.
struct qsControllerTables {
    static constexpr u32 kConfigurationCount = 3;
    // Room the tables are reserved for.
    static constexpr u32 kControlTableRoom = 30;
    static constexpr u32 kConfigurationRoom = 12;
    // The text keys of configurations 0, 1 and 2.
    static const char* const kConfigurationNames[kConfigurationCount];

    // A row as the class sources write it.
    struct sRow {
        const char* control;
        u32 target;
    };
    struct sConfigurationRows {
        bool shared_pedal_axis;
        const sRow* rows;
        u32 count;
    };

    FcArray<qsControlBinding> control_table;
    FcArray<qsControllerConfiguration> configurations;

    // Fills empty tables from the rows (tables already built stay as they
    // are). deadZone goes into every configuration.
    void Build(const sRow* table, u32 tableCount, const sConfigurationRows (&rows)[kConfigurationCount],
               float deadZone = qsControllerConfiguration::kNoDeadZone);
};
