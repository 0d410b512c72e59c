# The online service's tests talk to it over libcurl, run qvonline and
# qvaccount, and run once (each starts its own processes and databases).
if(TARGET tests_qvonline)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(qv_test_curl REQUIRED IMPORTED_TARGET libcurl)
  target_link_libraries(tests_qvonline PRIVATE PkgConfig::qv_test_curl)
  add_dependencies(tests_qvonline qvonline qvaccount)
  # The lock's rule is tested in the program too, from the service's source.
  target_sources(tests_qvonline PRIVATE ${CMAKE_SOURCE_DIR}/tools/qvonline/PassCodeLock.cpp)
  set_tests_properties(tests_qvonline PROPERTIES ENVIRONMENT "QV_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp;GTEST_REPEAT=1")
endif()
