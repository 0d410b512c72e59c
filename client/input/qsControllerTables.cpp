/*
 * Turns a controller class's constant rows into binding templates and named configurations. Build
 * fills each list only while it is empty, so it can be called repeatedly without disturbing
 * references into the tables.
 */
#include "client/input/qsControllerTables.h"

// The order matters: Build pairs name i with row set i, and callers select by that same index.
const char* const qsControllerTables::kConfigurationNames[kConfigurationCount] = {
    "options_controller_config_default",
    "options_controller_alt_1",
    "options_controller_alt_2",
};

namespace {

void AddRows(FcArray<qsControlBinding>& to, const qsControllerTables::sRow* rows, u32 count)
{
    for (u32 i = 0; i < count; ++i) {
        to.Add(qsControlBinding::Template(rows[i].control, rows[i].target));
    }
}

} // namespace

void qsControllerTables::Build(const sRow* table, u32 tableCount, const sConfigurationRows (&rows)[kConfigurationCount],
                               float deadZone)
{
    if (control_table.count == 0) {
        control_table.SetCapacity(kControlTableRoom);
        AddRows(control_table, table, tableCount);
    }
    if (configurations.count == 0) {
        configurations.SetCapacity(kConfigurationCount);
        for (u32 i = 0; i < kConfigurationCount; ++i) {
            qsControllerConfiguration configuration;
            configuration.name = FcString(kConfigurationNames[i]);
            configuration.shared_pedal_axis = rows[i].shared_pedal_axis ? 1 : 0;
            configuration.bindings.SetCapacity(kConfigurationRoom);
            AddRows(configuration.bindings, rows[i].rows, rows[i].count);
            configuration.dead_zone = deadZone;
            // Added only once complete, because the list receives the local object as it stands at
            // this point.
            configurations.Add(configuration);
        }
    }
}
