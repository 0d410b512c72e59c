cmake_minimum_required(VERSION 3.25)
# Run as a test: cmake -DBINARY_DIR=<build tree> -DPROBES=<name|library|refused-or-allowed|symbol,...>
#                      -P CheckLayerLinkProbes.cmake
#
# Builds each link probe (tests/CMakeLists.txt): a refused probe's build must
# fail with its symbol undefined, not for any other reason; an allowed one
# must build.
string(REPLACE "," ";" probes "${PROBES}")
set(failures 0)
foreach(probe ${probes})
  string(REPLACE "|" ";" parts "${probe}")
  list(GET parts 0 name)
  list(GET parts 1 lib)
  list(GET parts 2 kind)
  list(GET parts 3 symbol)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} --target layer_probe_${name}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(kind STREQUAL "refused")
    # The system's linker says "undefined reference to `S", LLVM's
    # "undefined symbol: S".
    string(FIND "${out}${err}" "undefined reference to `${symbol}" at)
    if(at EQUAL -1)
      string(FIND "${out}${err}" "undefined symbol: ${symbol}" at)
    endif()
    if(status EQUAL 0 OR at EQUAL -1)
      message(SEND_ERROR "${name}: the call into ${symbol} from ${lib}/ was not refused by its link:\n${out}${err}")
      math(EXPR failures "${failures} + 1")
    endif()
  elseif(NOT status EQUAL 0)
    message(SEND_ERROR "${name}: the allowed probe of ${lib}/ did not link:\n${out}${err}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} link probes answered wrongly")
endif()
list(LENGTH probes n)
message(STATUS "${n} link probes: every forbidden call refused by its link, the allowed one linked")
