cmake_minimum_required(VERSION 3.25)
# Run as a test: cmake -DSOURCE_DIR=<repo> -DLAYERS_FILE=<file> -DAREA_LAYERS_FILE=<file> -DWORK_DIR=<dir>
#                      -P CheckLayerProbes.cmake
#
# Proves the include check refuses what the floors forbid. Each case is a
# tree of one file, in a library's folder, with one include; the check
# (CheckLayers.cmake) runs on it with the build's declared libraries (and
# two screen areas declared by the areas' own rule, for as long as the
# front end has fewer). A refused case must fail naming its file; an allowed
# one must pass, so that a refusal is not the check failing on anything.
set(refused
  "widgets|client/session/qcClient.h"          # a widget into the client session
  "widgets|screens/frontend/qcProbeScreen.h"   # a widget into a screen
  "cameras|gui/qiScreen.h"                      # the race's world into the GUI
  "track|gui/qcGUI.h"
  "blades|client/hud/qcRaceHud.h"               # the world into the client
  "gui|widgets/WidgetSupport.h"                  # the GUI into its widgets
  "gui|cameras/qcCameraDirector.h"               # the GUI sideways into the world
  "gui|client/app/qcClientApp.h"                 # the GUI into the application
  "client/input|gui/qcGUI.h"                     # the controllers into the GUI
  "client/session|client/app/qcClientApp.h"      # the session into its application
  "client/app|screens/frontend/qcProbeScreen.h"  # the application into a screen
  "screens/frontend|screens/gallery/qcProbeScreen.h"  # one screen area into another
)
set(allowed
  "widgets|gui/qcGUI.h"
  "gui|client/input/qiInputController.h"
  "cameras|track/qcClientTrack.h"                # peers
  "track|blades/qcBladeProxy.h"
  "client/hud|cameras/qcCameraDirector.h"
  "client/menus|gui/qcOverlayMenu.h"
  "client/app|client/session/qcClient.h"
  "screens/frontend|client/app/qcClientApp.h"
  "screens/gallery|widgets/WidgetSupport.h"
)

file(READ ${LAYERS_FILE} layers)
file(READ ${AREA_LAYERS_FILE} areas)
file(WRITE ${WORK_DIR}/layers.txt "${layers}${areas}")

set(failures 0)
set(n 0)
foreach(kind refused allowed)
  foreach(entry ${${kind}})
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 folder)
    list(GET parts 1 header)
    math(EXPR n "${n} + 1")
    set(tree ${WORK_DIR}/case${n})
    file(REMOVE_RECURSE ${tree})
    file(WRITE ${tree}/${folder}/LayerProbe.cpp "#include \"${header}\"\n")
    execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -DLAYERS_FILE=${WORK_DIR}/layers.txt
                            -P ${CMAKE_CURRENT_LIST_DIR}/CheckLayers.cmake
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(kind STREQUAL "refused")
      if(status EQUAL 0 OR NOT err MATCHES "${folder}/LayerProbe.cpp")
        message(SEND_ERROR "${folder}/ including ${header} was not refused:\n${out}${err}")
        math(EXPR failures "${failures} + 1")
      endif()
    elseif(NOT status EQUAL 0)
      message(SEND_ERROR "${folder}/ including ${header} was refused:\n${out}${err}")
      math(EXPR failures "${failures} + 1")
    endif()
  endforeach()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} of ${n} include probes answered wrongly")
endif()
message(STATUS "${n} include probes: every forbidden include refused, every allowed one passed")
