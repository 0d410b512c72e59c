# The online service's tests talk to it over libcurl, run qvonline and
# qvaccount, and run once (each starts its own processes and databases).
if(TARGET tests_qvonline)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(qv_test_curl REQUIRED IMPORTED_TARGET libcurl)
  target_link_libraries(tests_qvonline PRIVATE PkgConfig::qv_test_curl)
  # The game meets the service in one of them.
  add_dependencies(tests_qvonline qvonline qvaccount quintavale)
  # The rules of the pass-code lock and of the account limits are tested in
  # the program too, from the service's source.
  target_sources(tests_qvonline PRIVATE ${CMAKE_SOURCE_DIR}/tools/qvonline/PassCodeLock.cpp
                                        ${CMAKE_SOURCE_DIR}/tools/qvonline/AccountLimit.cpp)
  # The consoles of the online game follow pad scripts from power-on, as the
  # game's other program runs do.
  target_sources(tests_qvonline PRIVATE ${CMAKE_SOURCE_DIR}/tests/tools/GameRunSupport.cpp)
  # Appended: the entry's filter leaves out its shards.
  set_property(TEST tests_qvonline APPEND PROPERTY ENVIRONMENT "GTEST_REPEAT=1")
endif()
