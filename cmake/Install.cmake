# `cmake --install BUILD --prefix P`: the program in P/bin, its media module in P/lib/tallyrig
# and its bundle in P/share/tallyrig (both found from the program's own folder, see
# defaultBundleDir and MediaModule.h), the desktop entry, the icon in the hicolor
# theme and the AppStream metainfo. The `uninstall` target removes them again.
include(GNUInstallDirs)

# First of all, the folders this install makes are noted for the uninstall (InstallFolders.cmake).
set(_destinations ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_LIBDIR}/tallyrig ${CMAKE_INSTALL_DATADIR}/tallyrig
  ${CMAKE_INSTALL_DATADIR}/applications ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(_size IN LISTS TALLYRIG_ICON_SIZES)
  list(APPEND _destinations ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps)
endforeach()
install(CODE "
  set(TALLYRIG_INSTALL_DESTINATIONS \"${_destinations}\")
  set(TALLYRIG_OWN_DESTINATIONS \"${CMAKE_INSTALL_LIBDIR}/tallyrig;${CMAKE_INSTALL_DATADIR}/tallyrig\")
  set(TALLYRIG_BUILD_DIR \"${CMAKE_BINARY_DIR}\")
")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/InstallFolders.cmake)

# `cmake --build BUILD --target uninstall`, or `cmake -P BUILD/uninstall.cmake` (no build tools,
# so also as root), removes every install made from BUILD again, `cmake -DPREFIX=DIR -P
# BUILD/uninstall.cmake` the one into DIR (Uninstall.cmake).
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/uninstall.cmake CONTENT
  "set(TALLYRIG_BUILD_DIR \"@CMAKE_BINARY_DIR@\")\ninclude(\"@CMAKE_CURRENT_LIST_DIR@/Uninstall.cmake\")\n" @ONLY)
add_custom_target(uninstall COMMAND ${CMAKE_COMMAND} -P ${CMAKE_BINARY_DIR}/uninstall.cmake VERBATIM)

if(TARGET tallyrig)
  install(TARGETS tallyrig RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# The media module, loaded on first use from lib/tallyrig (see MediaModule.h).
install(TARGETS tallyrig_media LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/tallyrig)
# Installed, the program and its media module carry no symbol table or debug information, as
# `--strip` would do (the dynamic symbols they load each other by stay). -DTALLYRIG_INSTALL_STRIP=OFF
# keeps them, for packagers who split them off.
if(TALLYRIG_INSTALL_STRIP AND CMAKE_STRIP)
  set(_stripped "${CMAKE_INSTALL_LIBDIR}/tallyrig/$<TARGET_FILE_NAME:tallyrig_media>")
  if(TARGET tallyrig)
    list(PREPEND _stripped "${CMAKE_INSTALL_BINDIR}/tallyrig")
  endif()
  install(CODE "
    foreach(_file ${_stripped})
      set(_path \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${_file}\")
      execute_process(COMMAND \"${CMAKE_STRIP}\" \"\${_path}\" RESULT_VARIABLE _status)
      if(NOT _status EQUAL 0)
        message(FATAL_ERROR \"could not strip \${_path}\")
      endif()
    endforeach()
  ")
endif()
install(DIRECTORY ${TALLYRIG_BUNDLE_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tallyrig)

foreach(_size IN LISTS TALLYRIG_ICON_SIZES)
  math(EXPR _scale "${_size} / 8")
  install(FILES ${TALLYRIG_ICON_DIR}/tallyrig_${_scale}x.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps RENAME tallyrig.png)
endforeach()

configure_file(${CMAKE_SOURCE_DIR}/resources/desktop/org.tallyrig.Tallyrig.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/install-gen/org.tallyrig.Tallyrig.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/install-gen/org.tallyrig.Tallyrig.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The desktop entry starts the program by its full path, so a menu finds it in any prefix. The
# prefix is known only at install time (--prefix), so the entry is written then (DesktopEntry.cmake).
install(CODE "
  include(\"${CMAKE_CURRENT_LIST_DIR}/DesktopEntry.cmake\")
  set(_program \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tallyrig\")
  cmake_path(ABSOLUTE_PATH _program NORMALIZE)
  tallyrig_desktop_entry(\"${CMAKE_SOURCE_DIR}/resources/desktop/tallyrig.desktop.in\" \"\${_program}\"
    \"${CMAKE_BINARY_DIR}/install-gen/tallyrig.desktop\")
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\"
    TYPE FILE FILES \"${CMAKE_BINARY_DIR}/install-gen/tallyrig.desktop\")
")
