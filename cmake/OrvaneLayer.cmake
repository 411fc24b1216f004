# orvane_add_layer(<name> <sources...>): one folder of the viewer as a static
# library of its own. Its sources include the project's headers by folder
# ("display/EventFrameCanvas.h"); its forms (*.ui) compile by uic into
# headers included the same way ("mainwindow/ui_MainWidget.h"), visible to
# what links the library (the tests look into forms).
#
# A layer links the layers it may use, and only those: an include of a
# header from a layer above fails to link.
function(orvane_add_layer name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}
    $<BUILD_INTERFACE:${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/include>)
  set_target_properties(${name} PROPERTIES
    AUTOMOC ON
    AUTOUIC ON
    AUTOUIC_SEARCH_PATHS ${PROJECT_SOURCE_DIR})
endfunction()
