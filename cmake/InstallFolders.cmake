# Run by `cmake --install` before anything is in place: notes, in the record of this install's
# DESTDIR and prefix (InstallRecords.cmake), the folders on the way to the install's destinations
# that do not exist yet, so that the uninstall (cmake/Uninstall.cmake) removes them again once
# empty and leaves alone those that were there before. Below a folder noted here every folder on
# the way to an installed file is the install's own, and so is everything below share/tallyrig
# and lib/tallyrig, which bear our name.
# Set by the install code before it: TALLYRIG_INSTALL_DESTINATIONS, TALLYRIG_OWN_DESTINATIONS,
# TALLYRIG_BUILD_DIR.
cmake_policy(PUSH)
cmake_policy(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/InstallRecords.cmake")
tallyrig_install_place(_destdir _prefix)
set(_root "${_destdir}${_prefix}")
string(REGEX REPLACE "(.)/$" "\\1" _root "${_root}")

function(_tallyrig_under_root dest out)
  if(IS_ABSOLUTE "${dest}")
    set(_dir "${_destdir}${dest}")
  else()
    set(_dir "${_root}/${dest}")
  endif()
  cmake_path(NORMAL_PATH _dir)
  string(REGEX REPLACE "(.)/$" "\\1" _dir "${_dir}")
  set(${out} "${_dir}" PARENT_SCOPE)
endfunction()

# An install into the same place that was not removed since keeps what it noted: this one finds
# those folders there already.
tallyrig_adopt_old_lists("${TALLYRIG_BUILD_DIR}")
tallyrig_record_path("${TALLYRIG_BUILD_DIR}" "${_destdir}" "${_prefix}" _record)
tallyrig_read_record("${_record}" _had)
set(_noted "")
foreach(_dest IN LISTS TALLYRIG_OWN_DESTINATIONS)
  _tallyrig_under_root("${_dest}" _dir)
  string(APPEND _noted "${_dir}\n")
endforeach()
foreach(_dest IN LISTS TALLYRIG_INSTALL_DESTINATIONS)
  _tallyrig_under_root("${_dest}" _dir)
  while(NOT EXISTS "${_dir}" AND NOT IS_SYMLINK "${_dir}")
    string(APPEND _noted "${_dir}\n")
    get_filename_component(_up "${_dir}" DIRECTORY)
    if(_up STREQUAL _dir)
      break()
    endif()
    set(_dir "${_up}")
  endwhile()
endforeach()
tallyrig_add_lines(_had_folders "${_noted}")
tallyrig_write_record("${_record}" "${_destdir}" "${_prefix}" "${_had_folders}" "${_had_files}")
cmake_policy(POP)
