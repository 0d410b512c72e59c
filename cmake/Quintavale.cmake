# Helpers shared by every folder's CMakeLists.txt.

# qv_unity_batches(<target> <source>...)
# With QV_UNITY_ENGINE, the target compiles as batches of eight files, but
# those listed in cmake/EngineUnityExclusions.cmake, which compile alone.
function(qv_unity_batches target)
  if(NOT QV_UNITY_ENGINE)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  foreach(source ${ARGN})
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${source})
    if(relative IN_LIST qv_engine_compiled_alone)
      set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# qv_add_library(<name> [CHOSEN] [DEPENDS <lib>...] [PEERS <lib>...])
# One library per subsystem folder, from every source below it, except those
# of a sub-folder with a CMakeLists.txt of its own (a library of its own). They
# are object libraries: classes register themselves from static initialisers,
# so every object must reach the program (as a whole-archive link would).
function(qv_add_library name)
  cmake_parse_arguments(ARG "CHOSEN" "" "DEPENDS;PEERS" ${ARGN})
  # Kept for the layer check (cmake/CheckLayers.cmake): a folder may include only itself
  # and what it declares here, directly or through its dependencies. The
  # library's folder goes with it, since a sub-folder may be a library of its
  # own (graphics/camera, below the scene graph that the rest of graphics
  # stands on).
  # PEERS names libraries of the same floor that call each other and so
  # cannot stand one on the other: the race's world (cameras, track, blades).
  # A library may include its peers' headers and links with them in its own
  # link check; every program links every library, so peers always resolve.
  string(REPLACE ";" "," deps "${ARG_DEPENDS}")
  string(REPLACE ";" "," peers "${ARG_PEERS}")
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY QV_LAYERS "${name}=${deps}=${folder}=${peers}")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  file(GLOB_RECURSE own_lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(list ${own_lists})
    get_filename_component(sub ${list} DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${sub}/")
  endforeach()
  if(NOT sources MATCHES "\\.cpp")
    # A folder with headers only so far.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    if(ARG_DEPENDS)
      target_link_libraries(${name} INTERFACE ${ARG_DEPENDS})
    endif()
    return()
  endif()
  add_library(${name} OBJECT ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  qv_unity_batches(${name} ${sources})
  if(ARG_DEPENDS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  endif()
  # A CHOSEN library (the platform's device backends) is linked only by the
  # programs that ask for it (qv_link_devices), not by every program.
  if(ARG_CHOSEN)
    set_property(GLOBAL APPEND PROPERTY QV_DEVICE_LIBRARIES ${name})
  else()
    set_property(GLOBAL APPEND PROPERTY QV_ENGINE_LIBRARIES ${name})
  endif()
endfunction()

# qv_screen_area_dependencies(<area> <out-var>)
# What a screen area stands on: the application and everything below it, and
# the base area (once it exists) unless it is the base area itself, and the
# progress area for the areas after it. Never another area.
function(qv_screen_area_dependencies area out)
  set(deps client_app)
  if(NOT area STREQUAL "base" AND EXISTS ${CMAKE_SOURCE_DIR}/screens/base/CMakeLists.txt)
    list(APPEND deps screens_base)
  endif()
  # The progress and the saved profile are what every later area reads.
  if(NOT area STREQUAL "base" AND NOT area STREQUAL "progress"
     AND EXISTS ${CMAKE_SOURCE_DIR}/screens/progress/CMakeLists.txt)
    list(APPEND deps screens_progress)
  endif()
  set(${out} ${deps} PARENT_SCOPE)
endfunction()

# qv_add_screen_area(<area>)
# The library screens_<area> of the folder screens/<area>.
function(qv_add_screen_area area)
  qv_screen_area_dependencies(${area} deps)
  qv_add_library(screens_${area} DEPENDS ${deps})
endfunction()

# qv_link_engine(<target>)
# Links the objects of every engine library into the program.
function(qv_link_engine target)
  get_property(libs GLOBAL PROPERTY QV_ENGINE_LIBRARIES)
  foreach(lib ${libs})
    target_link_libraries(${target} PRIVATE ${lib})
  endforeach()
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()

# qv_link_devices(<target>)
# Links the platform's device backends (window, pads, sound, OpenGL; SDL2,
# OpenAL Soft, libepoxy) into a program that may open them: the game, the
# checks that show a window or play sound, the tests and benchmarks.
function(qv_link_devices target)
  get_property(libs GLOBAL PROPERTY QV_DEVICE_LIBRARIES)
  foreach(lib ${libs})
    target_link_libraries(${target} PRIVATE ${lib})
  endforeach()
endfunction()

# qv_link_opengl(<target>)
# Links the OpenGL graphics backend alone into a program that draws headless
# but opens no window, pad or sound device (the plotting tools).
function(qv_link_opengl target)
  target_link_libraries(${target} PRIVATE platform_opengl)
endfunction()

# qv_add_test_support()
# The registered classes and helpers that test programs and fuzz targets share
# (tests/support), as the object library qv_test_support. It is no test
# program and uses no test framework. Defined once, by whichever of tests/
# and fuzz/ asks first: classes register by name, so a program links it once.
function(qv_add_test_support)
  if(TARGET qv_test_support)
    return()
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/tests/support/*.cpp ${CMAKE_SOURCE_DIR}/tests/support/*.h)
  add_library(qv_test_support OBJECT ${sources})
  target_include_directories(qv_test_support PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()
