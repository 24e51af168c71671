# The records of the installs made from a build folder, one for every DESTDIR and prefix, in
# BUILD/installs/: what each install put in place, so that the uninstall (Uninstall.cmake) removes
# every one of them, or the one it is told, whichever was made last. CMake's own
# install_manifest.txt names the files of the last install alone.
# A record is text, one entry a line (file names may hold spaces, brackets and semicolons, which
# a CMake list would break up):
#   destdir:DIR     the DESTDIR of a staged install, absolute ("" for none)
#   prefix:DIR      the prefix, absolute
#   folder:DIR      a folder the install made or that bears our name, with DESTDIR: the uninstall
#                   removes it once empty (InstallFolders.cmake notes them)
#   file:PATH       an installed file, without DESTDIR, as the manifest names it
# Written whole into a temporary beside it, then renamed.

# tallyrig_pop_line(TEXT_VAR LINE_VAR): the first line of the text in TEXT_VAR (without its "\n",
# which the last line may lack) moved into LINE_VAR.
macro(tallyrig_pop_line text_var line_var)
  string(FIND "${${text_var}}" "\n" _pop_end)
  if(_pop_end EQUAL -1)
    set(${line_var} "${${text_var}}")
    set(${text_var} "")
  else()
    string(SUBSTRING "${${text_var}}" 0 ${_pop_end} ${line_var})
    math(EXPR _pop_end "${_pop_end} + 1")
    string(SUBSTRING "${${text_var}}" ${_pop_end} -1 ${text_var})
  endif()
endmacro()

# tallyrig_install_place(DESTDIR_OUT PREFIX_OUT): the DESTDIR and prefix of the running install,
# absolute (a relative one is taken from the folder the install runs in, as the install does),
# without a trailing slash.
function(tallyrig_install_place destdir_out prefix_out)
  set(_destdir "$ENV{DESTDIR}")
  if(NOT _destdir STREQUAL "")
    cmake_path(ABSOLUTE_PATH _destdir NORMALIZE)
    string(REGEX REPLACE "(.)/$" "\\1" _destdir "${_destdir}")
    if(_destdir STREQUAL "/")
      set(_destdir "")
    endif()
  endif()
  set(_prefix "${CMAKE_INSTALL_PREFIX}")
  cmake_path(ABSOLUTE_PATH _prefix NORMALIZE)
  string(REGEX REPLACE "(.)/$" "\\1" _prefix "${_prefix}")
  set(${destdir_out} "${_destdir}" PARENT_SCOPE)
  set(${prefix_out} "${_prefix}" PARENT_SCOPE)
endfunction()

# tallyrig_record_path(BUILD DESTDIR PREFIX OUT): the record of the installs into PREFIX under
# DESTDIR.
function(tallyrig_record_path build destdir prefix out)
  string(SHA256 _key "destdir:${destdir}\nprefix:${prefix}")
  string(SUBSTRING "${_key}" 0 16 _key)
  set(${out} "${build}/installs/${_key}.txt" PARENT_SCOPE)
endfunction()

# tallyrig_read_record(FILE PREFIX): PREFIX_destdir, PREFIX_prefix, and the text of its folder
# and file entries, one a line, in PREFIX_folders and PREFIX_files (each line ended by "\n").
function(tallyrig_read_record file out)
  set(_destdir "")
  set(_prefix "")
  set(_folders "")
  set(_files "")
  if(EXISTS "${file}")
    file(READ "${file}" _text)
    while(NOT _text STREQUAL "")
      tallyrig_pop_line(_text _line)
      if(_line MATCHES "^destdir:")
        string(SUBSTRING "${_line}" 8 -1 _destdir)
      elseif(_line MATCHES "^prefix:")
        string(SUBSTRING "${_line}" 7 -1 _prefix)
      elseif(_line MATCHES "^folder:.")
        string(SUBSTRING "${_line}" 7 -1 _line)
        string(APPEND _folders "${_line}\n")
      elseif(_line MATCHES "^file:.")
        string(SUBSTRING "${_line}" 5 -1 _line)
        string(APPEND _files "${_line}\n")
      endif()
    endwhile()
  endif()
  set(${out}_destdir "${_destdir}" PARENT_SCOPE)
  set(${out}_prefix "${_prefix}" PARENT_SCOPE)
  set(${out}_folders "${_folders}" PARENT_SCOPE)
  set(${out}_files "${_files}" PARENT_SCOPE)
endfunction()

# tallyrig_write_record(FILE DESTDIR PREFIX FOLDERS FILES): FOLDERS and FILES are text, one a line.
function(tallyrig_write_record file destdir prefix folders files)
  string(REGEX REPLACE "([^\n]+)\n" "folder:\\1\n" folders "${folders}")
  string(REGEX REPLACE "([^\n]+)\n" "file:\\1\n" files "${files}")
  get_filename_component(_dir "${file}" DIRECTORY)
  file(MAKE_DIRECTORY "${_dir}")
  file(WRITE "${file}.tmp" "destdir:${destdir}\nprefix:${prefix}\n${folders}${files}")
  file(RENAME "${file}.tmp" "${file}")
endfunction()

# tallyrig_add_lines(TEXT_VAR NEW): the lines of NEW that TEXT_VAR does not hold yet, added to it.
function(tallyrig_add_lines text_var new)
  set(_text "${${text_var}}")
  while(NOT new STREQUAL "")
    tallyrig_pop_line(new _line)
    string(FIND "\n${_text}" "\n${_line}\n" _at)
    if(_line STREQUAL "" OR _at GREATER -1)
      continue()
    endif()
    string(APPEND _text "${_line}\n")
  endwhile()
  set(${text_var} "${_text}" PARENT_SCOPE)
endfunction()

# tallyrig_adopt_old_lists(BUILD): a build folder from before the records kept the last install
# alone, in install_folders.txt (its DESTDIR, its root and its folders) and CMake's
# install_manifest.txt: that install gets a record of its own, so it is still removed.
function(tallyrig_adopt_old_lists build)
  set(_old "${build}/install_folders.txt")
  if(NOT EXISTS "${_old}")
    return()
  endif()
  file(STRINGS "${_old}" _lines ENCODING UTF-8)
  list(POP_FRONT _lines _destdir _root)
  string(REGEX REPLACE "^destdir:" "" _destdir "${_destdir}")
  string(REGEX REPLACE "^root:" "" _root "${_root}")
  string(LENGTH "${_destdir}" _n)
  string(SUBSTRING "${_root}" ${_n} -1 _prefix)
  if(_prefix STREQUAL "")
    set(_prefix "/")
  endif()
  set(_folders "")
  foreach(_f IN LISTS _lines)
    string(APPEND _folders "${_f}\n")
  endforeach()
  set(_files "")
  if(EXISTS "${build}/install_manifest.txt")
    file(READ "${build}/install_manifest.txt" _files)
    if(NOT _files STREQUAL "" AND NOT _files MATCHES "\n$")
      string(APPEND _files "\n")
    endif()
  endif()
  tallyrig_record_path("${build}" "${_destdir}" "${_prefix}" _record)
  tallyrig_read_record("${_record}" _had)
  tallyrig_add_lines(_had_folders "${_folders}")
  tallyrig_add_lines(_had_files "${_files}")
  tallyrig_write_record("${_record}" "${_destdir}" "${_prefix}" "${_had_folders}" "${_had_files}")
  file(REMOVE "${_old}")
endfunction()

# tallyrig_record_installed_files(BUILD): run by the install's last rule: adds the files this
# install put in place (CMAKE_INSTALL_MANIFEST_FILES, what CMake writes into its manifest) to
# the record of its DESTDIR and prefix. Files an earlier install there put in place stay in it.
function(tallyrig_record_installed_files build)
  tallyrig_install_place(_destdir _prefix)
  tallyrig_record_path("${build}" "${_destdir}" "${_prefix}" _record)
  tallyrig_read_record("${_record}" _had)
  # As CMake writes its manifest: one entry a line.
  set(_files "")
  if(NOT CMAKE_INSTALL_MANIFEST_FILES STREQUAL "")
    string(REPLACE ";" "\n" _files "${CMAKE_INSTALL_MANIFEST_FILES}\n")
  endif()
  tallyrig_add_lines(_had_files "${_files}")
  tallyrig_write_record("${_record}" "${_destdir}" "${_prefix}" "${_had_folders}" "${_had_files}")
endfunction()
