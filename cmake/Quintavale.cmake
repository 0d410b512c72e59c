# Helpers shared by every folder's CMakeLists.txt.

# qv_add_library(<name> [DEPENDS <lib>...])
# One static library per subsystem folder, from every source below it.
function(qv_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources MATCHES "\\.cpp")
    # A folder with headers only so far.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    if(ARG_DEPENDS)
      target_link_libraries(${name} INTERFACE ${ARG_DEPENDS})
    endif()
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  foreach(dep ${ARG_DEPENDS})
    # Whole here too: CMake refuses one library linked both whole and plain.
    target_link_libraries(${name} PUBLIC "$<LINK_LIBRARY:WHOLE_ARCHIVE,${dep}>")
  endforeach()
  set_property(GLOBAL APPEND PROPERTY QV_ENGINE_LIBRARIES ${name})
endfunction()

# qv_link_engine(<target>)
# Links every engine library whole: classes register themselves from static
# initialisers, and a plain static link would drop those objects.
function(qv_link_engine target)
  get_property(libs GLOBAL PROPERTY QV_ENGINE_LIBRARIES)
  foreach(lib ${libs})
    target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
  endforeach()
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()
