# Shared settings for every target of the project.

set(CMAKE_AUTOMOC ON)

# The floors of the house (cmake/floors.txt, the one table of them, which
# scripts/check-layers.py reads too): VEDARUD_ROOMS lists the rooms from the
# ground up, VEDARUD_FLOOR_<room> gives a room's floor (1 the ground).
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/floors.txt floor_lines)
set(VEDARUD_ROOMS)
set(floor 0)
foreach(floor_line IN LISTS floor_lines)
  string(REGEX REPLACE "#.*" "" floor_line "${floor_line}")
  string(STRIP "${floor_line}" floor_line)
  if(floor_line STREQUAL "")
    continue()
  endif()
  math(EXPR floor "${floor} + 1")
  string(REGEX REPLACE "[ \t]+" ";" floor_rooms "${floor_line}")
  foreach(room IN LISTS floor_rooms)
    list(APPEND VEDARUD_ROOMS ${room})
    set(VEDARUD_FLOOR_${room} ${floor})
  endforeach()
endforeach()

# vedarud_place_of(<target> <variable>): the room the folder of a target's
# CMake file lies in, "tests" or "bench" for those folders, else "".
function(vedarud_place_of target variable)
  get_target_property(path ${target} SOURCE_DIR)
  file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${path})
  set(place "")
  set(length 0)
  foreach(room IN LISTS VEDARUD_ROOMS ITEMS tests bench)
    string(LENGTH "${room}" room_length)
    if((path STREQUAL room OR path MATCHES "^${room}/") AND room_length GREATER length)
      set(place ${room})
      set(length ${room_length})
    endif()
  endforeach()
  set(${variable} "${place}" PARENT_SCOPE)
endfunction()

# lld links the test and tool executables several times faster than the
# system's ld; where it is missing (or the compiler cannot use it) the
# default linker stays. -DVEDARUD_LLD=OFF keeps the default linker.
option(VEDARUD_LLD "Link with lld when it is installed" ON)
if(VEDARUD_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld VEDARUD_HAVE_LLD)
  if(VEDARUD_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# Heavy Qt headers are precompiled once for the whole build, in the small
# target vedarud_pch, and every other target reuses that one header. With
# clang this is the largest single saving of the build. The host target
# carries only the definitions every target shares; a target may add its own
# (QT_WIDGETS_LIB, test paths) on top of the header. The header holds only
# what every room may use: the host target lies in no room, so its include
# folder holds no room, and a room's header added here does not compile.
set(VEDARUD_PCH_HEADERS
  <QtCore/QtCore>
  <QtGui/QtGui>
  <QtWidgets/QtWidgets>
  <QtSql/QtSql>
  <string>
  <vector>
  <memory>
  <functional>
)

# A warning in the project's own code fails the build that made it. The
# headers of the libraries it uses (Qt, GoogleTest, SQLite, libpq, ...) come
# from their imported targets and the system's folders as system headers,
# whose warnings the compiler does not show. On by default with clang, the
# compiler the tree is kept warning-free for; CI turns it on whatever the
# compiler (scripts/build.sh); -DVEDARUD_WERROR=OFF keeps warnings as
# warnings (for a compiler with warnings of its own, such as g++).
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(werror_default ON)
else()
  set(werror_default OFF)
endif()
option(VEDARUD_WERROR "Treat the compiler's warnings in the project's own code as errors" ${werror_default})

# The flags every target of ours compiles with (the precompiled header is
# only valid for targets that share them).
function(vedarud_compile_flags target)
  target_compile_options(${target} PRIVATE
    # Position-independent code everywhere, programs too: the shared room
    # libraries need it, Qt's headers ask for it, and the one precompiled
    # header fits only targets compiled alike.
    -fPIC
    -Wall -Wextra -Wno-unused-parameter
    $<$<CXX_COMPILER_ID:Clang>:-Wno-unused-private-field>
    # No build time inside the header, so that ccache can hash it and the
    # files compiled with it.
    $<$<CXX_COMPILER_ID:Clang>:SHELL:-Xclang -fno-pch-timestamp>)
  if(VEDARUD_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_compile_definitions(${target} PRIVATE
    QT_NO_KEYWORDS
    QT_USE_QSTRINGBUILDER
    OPENSSL_API_COMPAT=0x10100000L)
endfunction()

if(NOT VEDARUD_NO_PCH)
  add_library(vedarud_pch STATIC ${PROJECT_SOURCE_DIR}/cmake/pch.cpp)
  set_target_properties(vedarud_pch PROPERTIES AUTOMOC OFF)
  target_link_libraries(vedarud_pch PRIVATE Qt6::Core)
  vedarud_compile_flags(vedarud_pch)
  target_precompile_headers(vedarud_pch PRIVATE ${VEDARUD_PCH_HEADERS})
endif()

# Unity builds: the sources of a test or benchmark are compiled a few at a
# time in one translation unit. Most of their compile time is the optimiser
# and the debug info of the inline Qt, standard-library and GoogleTest code
# every source instantiates again; a batch does that once. Sources of one
# target therefore share one scope: helpers in an anonymous namespace or
# declared static need names of their own across the whole target (a new
# file may shift any source into another batch), and a file-scope "using
# namespace" or #define reaches the files after it in its batch. Helpers that
# several sources need live once in a header.
# The rooms' own targets compile file by file: a change to one source of a
# room compiles that source alone (a batch of eight takes three times as
# long), and each source must include what it uses.
# -DVEDARUD_UNITY_BUILD=OFF compiles the tests file by file too (to check
# that each of their sources includes what it uses).
option(VEDARUD_UNITY_BUILD "Compile the sources of a test or benchmark in batches" ON)
set(VEDARUD_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per unity batch")

function(vedarud_target_defaults target)
  vedarud_compile_flags(${target})
  vedarud_place_of(${target} place)
  if(VEDARUD_UNITY_BUILD AND place MATCHES "^(tests|bench)$")
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON
      UNITY_BUILD_BATCH_SIZE ${VEDARUD_UNITY_BATCH_SIZE})
  endif()
  if(NOT VEDARUD_NO_PCH)
    target_precompile_headers(${target} REUSE_FROM vedarud_pch)
  endif()
endfunction()

# The rooms' libraries are shared libraries: a change to one source relinks
# its room's library alone, not every program and test that uses it (a
# program or test is relinked only when its own code changes: the dynamic
# linker finds a room's symbols when it starts, by name). Each shared library
# is linked with every symbol it uses found (-z defs) in the libraries it
# links, so a room reaching up without linking the room above fails to link.
# -DVEDARUD_SHARED_ROOMS=OFF builds them as static libraries, linked into
# every program and test.
option(VEDARUD_SHARED_ROOMS "Build the rooms' libraries as shared libraries" ON)
if(VEDARUD_SHARED_ROOMS)
  set(CMAKE_LINK_DEPENDS_NO_SHARED ON)
endif()

# vedarud_add_library(<name> SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A room's library. Its include folder is made at the end of the configure
# step (vedarud_room_include_folders): its own room and the rooms of the
# libraries it links.
function(vedarud_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  if(VEDARUD_SHARED_ROOMS)
    add_library(${name} SHARED ${ARG_SOURCES})
    target_link_options(${name} PRIVATE LINKER:-z,defs)
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
  endif()
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  vedarud_target_defaults(${name})
endfunction()

# Test executables carry line tables only (file and line of every
# instruction, inlined frames included: backtraces and breakpoints by line
# work) instead of the full debug info of variables and types, which costs a
# fifth of their compile time. The program, its libraries and the tools keep
# full debug info; -DVEDARUD_TEST_FULL_DEBUG_INFO=ON gives it to the tests
# too, for stepping through one in a debugger.
option(VEDARUD_TEST_FULL_DEBUG_INFO "Full debug info in the test executables" OFF)

# vedarud_add_test(<name> SOURCES ... LIBS ... [SCREENS <file>])
# One GoogleTest executable; every TEST becomes a ctest entry.
# SERIAL: the tests run alone, with no other test at the same time (for
# tests that watch the whole database server, such as VACUUM giving space
# back, which another session's snapshot can hold up).
# SCREENS: the offscreen platform's screens from that JSON file (its
# "configfile" option) instead of its one 800 x 600 screen.
function(vedarud_add_test name)
  cmake_parse_arguments(ARG "SERIAL" "SCREENS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE vedarud_testsupport ${ARG_LIBS})
  vedarud_target_defaults(${name})
  if(NOT VEDARUD_TEST_FULL_DEBUG_INFO AND CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
    target_compile_options(${name} PRIVATE
      $<$<CXX_COMPILER_ID:Clang>:-gline-tables-only>
      $<$<CXX_COMPILER_ID:GNU>:-g1>)
  endif()
  set(platform offscreen)
  if(ARG_SCREENS)
    set(platform "offscreen:configfile=${ARG_SCREENS}")
  endif()
  set(properties ENVIRONMENT "QT_QPA_PLATFORM=${platform}")
  if(ARG_SERIAL)
    list(APPEND properties RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ${properties})
endfunction()

include(GoogleTest)

# vedarud_all_targets(<variable>): every target the tree declares.
function(vedarud_all_targets variable)
  set(directories ${PROJECT_SOURCE_DIR})
  set(targets)
  while(directories)
    list(POP_FRONT directories dir)
    get_property(subdirectories DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND directories ${subdirectories})
    get_property(dir_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND targets ${dir_targets})
  endwhile()
  set(${variable} ${targets} PARENT_SCOPE)
endfunction()

# AUTOMOC runs again in every fresh build folder, for every target that has
# it, and its output is not cached: a target whose own files declare no
# Q_OBJECT, Q_GADGET or Q_NAMESPACE (every test and benchmark, most
# libraries) would pay for a moc step and the compile of an empty
# mocs_compilation.cpp for nothing. Called once at the end of the top
# CMakeLists.txt, this turns AUTOMOC off wherever the target's sources, and
# the headers beside them that AUTOMOC would read (same base name), name none
# of these macros. The files are read when CMake configures: a Q_OBJECT added
# to a target that had none takes a new configure (cmake -S . -B build), or
# the link misses the class's meta-object.
function(vedarud_automoc_where_needed)
  vedarud_all_targets(targets)
  foreach(target IN LISTS targets)
    get_target_property(automoc ${target} AUTOMOC)
    get_target_property(type ${target} TYPE)
    if(NOT automoc OR type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(needed OFF)
    foreach(source IN LISTS sources)
      if(NOT IS_ABSOLUTE "${source}")
        set(source "${source_dir}/${source}")
      endif()
      get_filename_component(folder "${source}" DIRECTORY)
      get_filename_component(stem "${source}" NAME_WLE)
      foreach(file "${source}" "${folder}/${stem}.h")
        if(EXISTS "${file}" AND NOT IS_DIRECTORY "${file}")
          file(STRINGS "${file}" declares REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
          if(declares)
            set(needed ON)
            break()
          endif()
        endif()
      endforeach()
      if(needed)
        break()
      endif()
    endforeach()
    if(NOT needed)
      set_target_properties(${target} PROPERTIES AUTOMOC OFF)
    endif()
  endforeach()
endfunction()

# vedarud_include_rooms(<target> <room>...): a target of tests/ or bench/
# that includes a header of a room without linking its library (a test's
# plug-in module, loaded by the program, takes the declaration of its entry).
# A room's own targets include only what they link.
function(vedarud_include_rooms target)
  set_property(TARGET ${target} APPEND PROPERTY VEDARUD_INCLUDE_ROOMS ${ARGN})
endfunction()

# The include folder of every target: <build>/rooms/<target>/ holds a link to
# each room the target may use, and nothing else (the source root is on no
# target's include path). A room's target may use its own room and the rooms
# of the libraries it links, directly or through their PUBLIC links, on the
# floors below it; a test or benchmark the rooms of the libraries it links,
# and tests/ (bench/ too for a benchmark). So an include of a room above,
# beside, or not linked fails to compile, naming the file. The precompiled
# header's target lies in no room: it holds only system and Qt headers.
# Called once at the end of the top CMakeLists.txt, when every link is
# declared; the folders are made anew at every configure step.
function(vedarud_room_include_folders)
  vedarud_all_targets(targets)
  file(REMOVE_RECURSE ${PROJECT_BINARY_DIR}/rooms)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    vedarud_place_of(${target} place)
    if(place STREQUAL "")
      continue()
    endif()
    get_target_property(declared ${target} VEDARUD_INCLUDE_ROOMS)
    if(NOT declared)
      set(declared)
    elseif(NOT place MATCHES "^(tests|bench)$")
      message(FATAL_ERROR "${target} (${place}/) names rooms to include without linking them: "
        "a room's target includes only the rooms it links")
    endif()
    vedarud_linked_rooms(${target} linked)
    if(place MATCHES "^(tests|bench)$")
      set(allowed ${linked} ${declared} tests ${place})
    else()
      set(allowed ${place})
      foreach(room IN LISTS linked)
        if(${VEDARUD_FLOOR_${room}} LESS ${VEDARUD_FLOOR_${place}})
          list(APPEND allowed ${room})
        endif()
      endforeach()
    endif()
    list(REMOVE_DUPLICATES allowed)
    set(folder ${PROJECT_BINARY_DIR}/rooms/${target})
    file(MAKE_DIRECTORY ${folder})
    foreach(room IN LISTS allowed)
      get_filename_component(parent ${folder}/${room} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${room} ${folder}/${room} SYMBOLIC)
    endforeach()
    set_property(TARGET ${target} APPEND PROPERTY INCLUDE_DIRECTORIES ${folder})
  endforeach()
endfunction()

# vedarud_linked_rooms(<target> <variable>): the rooms of the libraries a
# target links, directly or through the PUBLIC and INTERFACE links of those,
# on and on ($<LINK_ONLY:...>, a static library's private link, hands on no
# headers).
function(vedarud_linked_rooms target variable)
  set(rooms)
  set(seen)
  get_target_property(queue ${target} LINK_LIBRARIES)
  if(NOT queue)
    set(queue)
  endif()
  while(queue)
    list(POP_FRONT queue item)
    if(item MATCHES "^::@" OR item MATCHES "^\\$<LINK_ONLY:" OR NOT TARGET "${item}")
      continue()
    endif()
    get_target_property(aliased ${item} ALIASED_TARGET)
    if(aliased)
      set(item ${aliased})
    endif()
    if(item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    get_target_property(imported ${item} IMPORTED)
    if(NOT imported)
      vedarud_place_of(${item} place)
      if(place AND NOT place MATCHES "^(tests|bench)$")
        list(APPEND rooms ${place})
      endif()
    endif()
    get_target_property(next ${item} INTERFACE_LINK_LIBRARIES)
    if(next)
      list(APPEND queue ${next})
    endif()
  endwhile()
  list(REMOVE_DUPLICATES rooms)
  set(${variable} ${rooms} PARENT_SCOPE)
endfunction()
