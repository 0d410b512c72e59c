# The online service links its own libraries and no part of the game:
# libmicrohttpd (HTTP), libsodium (secrets), SQLite and libpq (storage);
# nlohmann-json is header-only.
find_package(PkgConfig REQUIRED)
pkg_check_modules(qv_microhttpd REQUIRED IMPORTED_TARGET libmicrohttpd)
pkg_check_modules(qv_sodium REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(qv_sqlite REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(qv_libpq REQUIRED IMPORTED_TARGET libpq)
pkg_check_modules(qv_curl REQUIRED IMPORTED_TARGET libcurl)
find_package(Threads REQUIRED)
set(qv_tool_links_qvonline PkgConfig::qv_microhttpd PkgConfig::qv_sodium PkgConfig::qv_sqlite PkgConfig::qv_libpq
    Threads::Threads)
# The account tool talks to the service through libcurl and keeps its list
# with nlohmann-json; it reads the service's address as the game does, with
# platform/online's ServiceUrl (tools/CMakeLists.txt adds that one source).
set(qv_tool_links_qvaccount PkgConfig::qv_curl)
