/*
 * Holds the single database pointer, null until installed; replacing it deletes nothing.
 */
#include "server/race/qiProgressDatabase.h"

namespace {

qiProgressDatabase* s_database = nullptr;

}  // namespace

qiProgressDatabase* GetProgressDatabase()
{
    return s_database;
}

void SetProgressDatabase(qiProgressDatabase* database)
{
    s_database = database;
}
