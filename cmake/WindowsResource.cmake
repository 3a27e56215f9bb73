# orvane_windows_resource(target DESCRIPTION text): gives a Windows executable
# the program's icon, a version resource (product name, version, publisher
# and the description Explorer shows) and its application manifest. Does
# nothing on other systems.
function(orvane_windows_resource target)
  if(NOT WIN32)
    return()
  endif()
  cmake_parse_arguments(R "" "DESCRIPTION" "" ${ARGN})
  set(ORVANE_RC_NAME ${target})
  set(ORVANE_RC_FILE ${target}.exe)
  set(ORVANE_RC_DESCRIPTION "${R_DESCRIPTION}")
  set(ORVANE_RC_ICON ${PROJECT_SOURCE_DIR}/packaging/windows/logo.ico)
  set(ORVANE_RC_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/app.manifest.in ${ORVANE_RC_MANIFEST} @ONLY)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  # windres does not see that the resource file names the manifest and icon.
  set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${ORVANE_RC_MANIFEST} ${ORVANE_RC_ICON})
endfunction()
