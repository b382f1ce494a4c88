# One static library per subsystem, one test program per subsystem.
#
# Sources are collected from the subsystem's folder (and its subfolders), so adding a file needs
# no edit here; CONFIGURE_DEPENDS makes Ninja notice new files.

set(VELLOMARINE_WARNINGS -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)

# vellomarine_subsystem(NAME folder LINKS targets...)
function(vellomarine_subsystem name)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  add_library(${name} STATIC ${sources})
  add_library(vellomarine::${name} ALIAS ${name})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_compile_options(${name} PRIVATE ${VELLOMARINE_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
endfunction()

# vellomarine_tests(NAME LINKS targets...)
# Test data is read by relative path from the project root, so tests run there. Every test runs
# in the test sandbox, so that caches and settings never touch the user's own. One variable only:
# CMake 3.25's test discovery keeps just the first item of a list-valued property, so the offscreen
# platform comes from scripts/test.
function(vellomarine_tests name)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  add_executable(${name}_tests ${sources})
  target_compile_options(${name}_tests PRIVATE ${VELLOMARINE_WARNINGS})
  target_include_directories(${name}_tests PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  target_link_libraries(${name}_tests PRIVATE ${ARG_LINKS} test_support GTest::gtest GTest::gmock)
  # No precompiled GoogleTest header: at about 90 MB, loading it costs a test file about as much
  # as parsing the header, and every ccache hit on such a file hashes it again (a second instead
  # of a few hundredths), which the fresh clones CI builds pay on every run.
  gtest_discover_tests(${name}_tests
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
    PROPERTIES ENVIRONMENT "VELLOMARINE_SANDBOX=${PROJECT_BINARY_DIR}/test-sandbox"
    DISCOVERY_TIMEOUT 60)
endfunction()
