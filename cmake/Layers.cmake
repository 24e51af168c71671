# Every layer (the platform's folders, platform/host and the application in sources/) is compiled
# once, as position-independent objects, into a static library of its own: the program links those,
# so it is one file that starts without relocating libraries of ours. The tests and benchmarks link
# shared libraries made of the same objects (tallyrig_add_shared_layers), so that the fifty-odd test
# programs do not each carry a copy of every layer:
#   tallyrig_platform_shared  every platform layer, platform/host included
#   tallyrig_app_shared       the application whole (its instruments, menu and settings screen
#                             register themselves from static objects), on the one above
#   tallyrig_app_partial      the application's objects as a static library on the platform's
#                             shared one, for a test that takes only what it names (the shell's
#                             stand-ins then fill in the rest, as they do in the program's tests)
#
# A layer's compile settings (sources, definitions, options) go on its own target as usual; they
# reach the static library and the shared ones alike.

# With TALLYRIG_PCH, every layer compiles against one precompiled set of the standard headers
# they all include (through platform/ui/View.h and the like): a third of a layer's compile time
# is spent parsing them again in every source. Built once, in tallyrig_pch, with the layers' flags.
function(_tallyrig_precompile name)
  if(NOT TALLYRIG_PCH)
    return()
  endif()
  if(NOT TARGET tallyrig_pch)
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/pch/tallyrig_pch.cpp CONTENT "// The layers' precompiled standard headers.\n")
    add_library(tallyrig_pch OBJECT ${CMAKE_BINARY_DIR}/pch/tallyrig_pch.cpp)
    set_target_properties(tallyrig_pch PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_compile_options(tallyrig_pch PRIVATE -Wall -Wextra -Wno-unused-parameter)
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
      target_compile_options(tallyrig_pch PRIVATE -fno-semantic-interposition)
    endif()
    target_precompile_headers(tallyrig_pch PRIVATE <algorithm> <array> <cmath> <cstdint> <cstdio> <cstring>
      <functional> <map> <memory> <optional> <string> <utility> <vector>)
  endif()
  target_precompile_headers(${name} REUSE_FROM tallyrig_pch)
  # A precompiled header that does not fit (other flags) would be skipped in silence.
  target_compile_options(${name} PRIVATE -Winvalid-pch)
  # GCC 12 loses the system-header mark of the standard library's code in a precompiled header,
  # so its false -Warray-bounds, -Wrestrict and -Wstringop-overflow on std::string's inlined copies (silent without
  # one) would show; builds without precompiled headers still report both.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${name} PRIVATE -Wno-array-bounds -Wno-restrict -Wno-stringop-overflow)
  endif()
endfunction()

# Files kept out of the unity batches: each has a file-local name (in an anonymous namespace) that
# a neighbour in its folder defines too, so the two cannot share a translation unit.
set(TALLYRIG_UNITY_APART
  platform/devices/LocationSource.cpp platform/devices/Microphone.cpp platform/devices/MotionManager.cpp
  platform/devices/SoundFile.cpp platform/devices/Torch.cpp
  platform/graphics/Font.cpp
  sources/MenuView/ShutterView.cpp
  sources/tilt/Seismometer/GraphView.cpp
  sources/time/Timer/TimerView.cpp
  sources/touch/Protractor/ProtractorView.cpp
  sources/touch/Ruler/RulerView.cpp)

# tallyrig_unity(NAME): with TALLYRIG_UNITY, NAME compiles its sources TALLYRIG_UNITY_BATCH at a
# time in one translation unit, each batch from one folder (sorted by name), so the headers and
# templates they share are compiled once a batch rather than once a file. Batches follow the
# folders, so a file added to one folder moves no other folder's batches.
function(tallyrig_unity name)
  if(NOT TALLYRIG_UNITY)
    return()
  endif()
  get_target_property(_srcs ${name} SOURCES)
  get_target_property(_dir ${name} SOURCE_DIR)
  set(_files)
  foreach(f IN LISTS _srcs)
    if(NOT f MATCHES "\\.cpp$")
      continue()
    endif()
    get_filename_component(f "${f}" ABSOLUTE BASE_DIR "${_dir}")
    list(APPEND _files "${f}")
  endforeach()
  list(SORT _files)
  set(_folders)
  foreach(f IN LISTS _files)
    file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR} "${f}")
    if(_rel IN_LIST TALLYRIG_UNITY_APART)
      continue()
    endif()
    get_filename_component(_folder "${_rel}" DIRECTORY)
    string(MAKE_C_IDENTIFIER "${_folder}" _key)
    if(NOT DEFINED _n_${_key})
      set(_n_${_key} 0)
    endif()
    math(EXPR _batch "${_n_${_key}} / ${TALLYRIG_UNITY_BATCH}")
    math(EXPR _n_${_key} "${_n_${_key}} + 1")
    set_source_files_properties("${f}" TARGET_DIRECTORY ${name} PROPERTIES UNITY_GROUP "${_key}_${_batch}")
  endforeach()
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # GCC takes a source included into a batch for a header, and a class of it holding a type of
  # its anonymous namespace for one that every includer would see differently: in a batch that
  # is one translation unit, so the warning is false (builds without batches still give it).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# tallyrig_register_layer(NAME [APPLICATION]): NAME (a static library) is a layer: its objects are
# position independent and go into the shared libraries; APPLICATION marks the application's.
function(tallyrig_register_layer name)
  get_target_property(_type ${name} TYPE)
  if(NOT _type STREQUAL "STATIC_LIBRARY")
    return()
  endif()
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  # No layer's function is replaced from outside: calls within a shared library stay direct and
  # inlinable, as they are in the program.
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${name} PRIVATE -fno-semantic-interposition)
  endif()
  _tallyrig_precompile(${name})
  tallyrig_unity(${name})
  if("APPLICATION" IN_LIST ARGN)
    set_property(GLOBAL PROPERTY TALLYRIG_APPLICATION_LAYER ${name})
  else()
    set_property(GLOBAL APPEND PROPERTY TALLYRIG_PLATFORM_LAYERS ${name})
  endif()
endfunction()

# tallyrig_layer(NAME DEPS...): a static library of every .cpp in the current folder
# (recursively), with the project root as include root, so code includes "platform/ui/View.h".
function(tallyrig_layer name)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(_srcs)
    add_library(${name} STATIC ${_srcs})
  else()
    add_library(${name} INTERFACE)
  endif()
  get_target_property(_type ${name} TYPE)
  if(_type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN})
  else()
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARGN})
    target_compile_options(${name} PRIVATE -Wall -Wextra -Wno-unused-parameter)
    tallyrig_register_layer(${name})
  endif()
endfunction()

# tallyrig_layer_target(ITEM OUT): what a test or benchmark links for ITEM. A platform layer gives
# tallyrig_platform_shared; the application gives tallyrig_app_partial, or tallyrig_app_shared as
# $<LINK_LIBRARY:WHOLE_ARCHIVE,tallyrig_app>; anything else is linked as given.
function(tallyrig_layer_target item out)
  get_property(_platform GLOBAL PROPERTY TALLYRIG_PLATFORM_LAYERS)
  get_property(_app GLOBAL PROPERTY TALLYRIG_APPLICATION_LAYER)
  set(_result "${item}")
  if(TARGET tallyrig_platform_shared)
    set(_name "${item}")
    set(_whole FALSE)
    if(_name MATCHES "^\\$<LINK_LIBRARY:WHOLE_ARCHIVE,([A-Za-z0-9_.+-]+)>$")
      set(_name "${CMAKE_MATCH_1}")
      set(_whole TRUE)
    endif()
    if(_name IN_LIST _platform)
      set(_result tallyrig_platform_shared)
    elseif(_app AND _name STREQUAL _app)
      if(_whole)
        set(_result tallyrig_app_shared)
      else()
        set(_result tallyrig_app_partial)
      endif()
    endif()
  endif()
  set(${out} "${_result}" PARENT_SCOPE)
endfunction()

# What the layers in LAYERS link outside that list (Qt, libplist, ...), and their include folders
# and definitions, for a library made of their objects.
function(_tallyrig_usage layers ext_out inc_out def_out)
  get_property(_all GLOBAL PROPERTY TALLYRIG_PLATFORM_LAYERS)
  get_property(_app GLOBAL PROPERTY TALLYRIG_APPLICATION_LAYER)
  list(APPEND _all ${_app})
  set(_external)
  set(_includes)
  set(_definitions)
  foreach(l IN LISTS layers)
    get_target_property(_libs ${l} LINK_LIBRARIES)
    foreach(d IN LISTS _libs)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" d "${d}")
      if(d AND NOT d IN_LIST _all)
        list(APPEND _external "${d}")
      endif()
    endforeach()
    foreach(p INCLUDE_DIRECTORIES COMPILE_DEFINITIONS)
      get_target_property(_v ${l} INTERFACE_${p})
      if(_v AND p STREQUAL "INCLUDE_DIRECTORIES")
        list(APPEND _includes ${_v})
      elseif(_v)
        list(APPEND _definitions ${_v})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES _external)
  list(REMOVE_DUPLICATES _includes)
  list(REMOVE_DUPLICATES _definitions)
  set(${ext_out} "${_external}" PARENT_SCOPE)
  set(${inc_out} "${_includes}" PARENT_SCOPE)
  set(${def_out} "${_definitions}" PARENT_SCOPE)
endfunction()

# _tallyrig_library_of(NAME TYPE LAYERS BASE): a library of the LAYERS' objects, on BASE (another
# of these, or nothing).
function(_tallyrig_library_of name type layers base)
  set(_objects)
  foreach(l IN LISTS layers)
    list(APPEND _objects $<TARGET_OBJECTS:${l}>)
  endforeach()
  _tallyrig_usage("${layers}" _external _includes _definitions)
  add_library(${name} ${type} ${_objects})
  target_link_libraries(${name} PUBLIC ${base} ${_external})
  target_include_directories(${name} PUBLIC ${_includes})
  if(_definitions)
    target_compile_definitions(${name} PUBLIC ${_definitions})
  endif()
  set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
  # Every symbol a shared library uses is found when it is linked, not when a test first runs
  # (the sanitizers' runtimes are linked into the programs only).
  if(type STREQUAL "SHARED" AND NOT TALLYRIG_SANITIZE AND NOT TALLYRIG_FUZZ)
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()

# tallyrig_add_shared_layers(): the libraries the tests and benchmarks link (see the top).
function(tallyrig_add_shared_layers)
  get_property(_platform GLOBAL PROPERTY TALLYRIG_PLATFORM_LAYERS)
  get_property(_app GLOBAL PROPERTY TALLYRIG_APPLICATION_LAYER)
  _tallyrig_library_of(tallyrig_platform_shared SHARED "${_platform}" "")
  if(_app)
    _tallyrig_library_of(tallyrig_app_shared SHARED "${_app}" tallyrig_platform_shared)
    _tallyrig_library_of(tallyrig_app_partial STATIC "${_app}" tallyrig_platform_shared)
  endif()
endfunction()
