#pragma once

#include "tools/qvonline/ServiceCore.h"

#include <string>
#include <vector>

namespace qvonline {

// `qvonline admin ...`: works on the database directly, beside a running
// service; there is no administration over the network.
class AdminCommands {
public:
    explicit AdminCommands(ServiceCore& core) : m_core(core) {}
    // The exit status.
    int Run(const std::vector<std::string>& args);

private:
    int UserAdd(DbConnection& db, const std::string& name);
    int UserList(DbConnection& db);
    int UserFlag(DbConnection& db, const std::string& name, const std::string& flag);
    int Message(DbConnection& db, const std::string& name, const std::string& text);
    int Sessions(DbConnection& db);
    int Board(DbConnection& db, const std::string& board, const std::string& count);
    int Friends(DbConnection& db, const std::string& name);
    int Title(DbConnection& db, const std::string& title, const std::string& version);
    int TitleName(DbConnection& db, const std::string& title, const std::string& language, const std::string& name);
    int Backup(DbConnection& db, const std::string& file);
    bool FindUser(DbConnection& db, const std::string& name, std::uint64_t& userId);

    ServiceCore& m_core;
};

} // namespace qvonline
