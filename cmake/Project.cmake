# Shared settings for every target of the project.

set(CMAKE_AUTOMOC ON)

# Heavy Qt headers are precompiled once per target; with clang this is the
# largest single saving of the build.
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

function(vedarud_target_defaults target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wno-unused-parameter
    $<$<CXX_COMPILER_ID:Clang>:-Wno-unused-private-field>)
  target_compile_definitions(${target} PRIVATE
    QT_NO_KEYWORDS
    QT_USE_QSTRINGBUILDER
    OPENSSL_API_COMPAT=0x10100000L)
  if(NOT VEDARUD_NO_PCH)
    target_precompile_headers(${target} PRIVATE ${VEDARUD_PCH_HEADERS})
  endif()
endfunction()

# vedarud_add_library(<name> SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
function(vedarud_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  vedarud_target_defaults(${name})
endfunction()

# vedarud_add_test(<name> SOURCES ... LIBS ...)
# One GoogleTest executable; every TEST becomes a ctest entry.
function(vedarud_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE vedarud_testsupport ${ARG_LIBS})
  vedarud_target_defaults(${name})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

include(GoogleTest)
