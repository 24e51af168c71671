# `cmake --install BUILD --prefix P`: the program in P/bin, its media module in P/lib/tallyrig
# and its bundle in P/share/tallyrig (both found from the program's own folder, see
# defaultBundleDir and MediaModule.h), the desktop entry, the icon in the hicolor
# theme and the AppStream metainfo.
include(GNUInstallDirs)

if(TARGET tallyrig)
  install(TARGETS tallyrig RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Installed, the program carries no symbols or debug information (as `--strip` would do):
  # 5 MB instead of 110 with RelWithDebInfo. -DTALLYRIG_INSTALL_STRIP=OFF keeps them.
  if(TALLYRIG_INSTALL_STRIP AND CMAKE_STRIP)
    install(CODE "
      set(_program \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tallyrig\")
      execute_process(COMMAND \"${CMAKE_STRIP}\" \"\${_program}\" RESULT_VARIABLE _status)
      if(NOT _status EQUAL 0)
        message(FATAL_ERROR \"could not strip \${_program}\")
      endif()
    ")
  endif()
endif()
# The media module, loaded on first use from lib/tallyrig (see MediaModule.h).
install(TARGETS tallyrig_media LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/tallyrig)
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
# prefix is known only at install time (--prefix), so the entry is written then.
install(CODE "
  set(TALLYRIG_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tallyrig\")
  configure_file(\"${CMAKE_SOURCE_DIR}/resources/desktop/tallyrig.desktop.in\"
    \"${CMAKE_BINARY_DIR}/install-gen/tallyrig.desktop\" @ONLY)
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\"
    TYPE FILE FILES \"${CMAKE_BINARY_DIR}/install-gen/tallyrig.desktop\")
")
