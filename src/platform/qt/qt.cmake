# The Qt part of the platform layer (used only by the window): the Qt Ui,
# the engines' event pump, the instance channel, the help window.
add_library(orvane_platform_qt STATIC
  ${CMAKE_SOURCE_DIR}/src/platform/qt/qtui.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/qt/dialogs.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/qt/dlgloc.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/qt/dlgwelcome.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/qt/dlgfmcfg.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/qt/passworddlg.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/qt/pump.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/qt/instance.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/qt/dropblock.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/qt/helpwin.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/qt/opdialogs.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/qt/adddlg.cpp      # Add (500)
  ${CMAKE_SOURCE_DIR}/src/platform/qt/extractdlg.cpp  # Extract (4100), Create Directory (1300)
  ${CMAKE_SOURCE_DIR}/src/platform/qt/processwait.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/qt/runnerdlg.cpp
)
orvane_qt_target(orvane_platform_qt)
target_link_libraries(orvane_platform_qt PUBLIC orvane_add_extract orvane_adapters orvane_catalogue orvane_settings orvane_platform
  Qt6::Widgets Qt6::Network)
# "slots", "signals" and "emit" stay ordinary names: the catalogue uses them.
target_compile_definitions(orvane_platform_qt PUBLIC QT_NO_KEYWORDS)
