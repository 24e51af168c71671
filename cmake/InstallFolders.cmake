# Run by `cmake --install` before anything is in place: notes the folders on the way to the
# install's destinations that do not exist yet, so that the uninstall (cmake/Uninstall.cmake)
# removes them again once empty and leaves alone those that were there before. Below a folder
# noted here every folder on the way to an installed file is the install's own, and so is
# everything below share/tallyrig and lib/tallyrig, which bear our name.
# Set by the install code before it: TALLYRIG_INSTALL_DESTINATIONS, TALLYRIG_OWN_DESTINATIONS,
# TALLYRIG_BUILD_DIR.
cmake_policy(PUSH)
cmake_policy(VERSION 3.25)
# A relative --prefix is taken from the folder the install runs in, as the install itself does.
set(_root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
cmake_path(ABSOLUTE_PATH _root NORMALIZE)
string(REGEX REPLACE "(.)/$" "\\1" _root "${_root}")
set(_record "${TALLYRIG_BUILD_DIR}/install_folders.txt")

function(_tallyrig_under_root dest out)
  if(IS_ABSOLUTE "${dest}")
    set(_dir "$ENV{DESTDIR}${dest}")
  else()
    set(_dir "${_root}/${dest}")
  endif()
  cmake_path(NORMAL_PATH _dir)
  string(REGEX REPLACE "(.)/$" "\\1" _dir "${_dir}")
  set(${out} "${_dir}" PARENT_SCOPE)
endfunction()

# An install into the same prefix that was not removed since keeps what it noted: this one
# finds those folders there already.
set(_noted "")
if(EXISTS "${_record}")
  file(STRINGS "${_record}" _old ENCODING UTF-8)
  list(POP_FRONT _old _old_destdir _old_root)
  if(_old_root STREQUAL "root:${_root}")
    set(_noted "${_old}")
  endif()
endif()
foreach(_dest IN LISTS TALLYRIG_OWN_DESTINATIONS)
  _tallyrig_under_root("${_dest}" _dir)
  list(APPEND _noted "${_dir}")
endforeach()
foreach(_dest IN LISTS TALLYRIG_INSTALL_DESTINATIONS)
  _tallyrig_under_root("${_dest}" _dir)
  while(NOT EXISTS "${_dir}" AND NOT IS_SYMLINK "${_dir}")
    list(APPEND _noted "${_dir}")
    get_filename_component(_up "${_dir}" DIRECTORY)
    if(_up STREQUAL _dir)
      break()
    endif()
    set(_dir "${_up}")
  endwhile()
endforeach()
list(REMOVE_DUPLICATES _noted)
# The manifest names the files without DESTDIR (a staged install): the uninstall adds it.
set(_destdir "$ENV{DESTDIR}")
if(NOT _destdir STREQUAL "")
  cmake_path(ABSOLUTE_PATH _destdir NORMALIZE)
  string(REGEX REPLACE "/$" "" _destdir "${_destdir}")
endif()
list(PREPEND _noted "destdir:${_destdir}" "root:${_root}")
list(JOIN _noted "\n" _text)
file(WRITE "${_record}" "${_text}\n")
cmake_policy(POP)
