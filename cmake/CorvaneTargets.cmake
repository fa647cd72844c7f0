# Helpers that every area uses to declare its library, tests and benchmarks.
#
#   corvane_library(<name> SOURCES ... [DEPS ...])
#       a static library corvane_<name>; includes are written from the repository root.
#   corvane_test(<name> LABEL <area> SOURCES ... [DEPS ...] [NO_MAIN])
#       a GoogleTest binary whose cases are registered with ctest under the area's label; it links the engine's
#       global new/delete (corvane_newdelete), so the memory manager serves the test framework too.
#   corvane_benchmark(<name> SOURCES ... [DEPS ...])
#       a Google Benchmark binary; built with the benchmarks option, never run by the tests.
#   corvane_fuzz_target(<name> SOURCES ... [DEPS ...])
#       a libFuzzer target (clang, CORVANE_FUZZ=ON); registered with ctest under the label Fuzz, run for a few
#       seconds from an empty corpus. Part of the fuzz_all target.

# A target whose listed sources are not all present yet (an area being written) is left out with a warning,
# so that the rest of the tree still configures and builds.
function(corvane_sources_present out)
  foreach(s IN LISTS ARGN)
    if(NOT IS_ABSOLUTE ${s} AND NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${s})
      message(WARNING "${CMAKE_CURRENT_SOURCE_DIR}: ${s} is missing; target left out")
      set(${out} FALSE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} TRUE PARENT_SCOPE)
endfunction()

# An executable of ours with includes from the repository root; <created> says whether it was made.
function(corvane_executable created name)
  corvane_sources_present(present ${ARGN})
  if(present)
    add_executable(${name} ${ARGN})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  endif()
  set(${created} ${present} PARENT_SCOPE)
endfunction()

function(corvane_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  corvane_sources_present(present ${ARG_SOURCES})
  if(NOT present)
    return()
  endif()
  add_library(corvane_${name} STATIC ${ARG_SOURCES})
  target_include_directories(corvane_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(corvane_${name} PUBLIC ${ARG_DEPS})
endfunction()

# Test code is built for a quick build, not for speed (the engine code it calls keeps its own flags): -Og with line
# tables for stack traces, and one
# precompiled header of GoogleTest and the common standard headers shared by every test binary. Binaries that link the
# data builder share a second one that adds the JSON header their tests and the builder's interface include. Engine
# headers stay out of the precompiled headers, so that a test still has to include what it uses.
set(CORVANE_TEST_COMPILE_OPTIONS -Og -g1 CACHE STRING
  "Compile options of the test binaries (line tables only; -g gives full debug information)")
set(CORVANE_TEST_PCH_HEADERS
  <gtest/gtest.h> <algorithm> <atomic> <cmath> <cstdint> <cstdio> <cstring> <functional> <map> <memory> <random>
  <set> <string> <thread> <vector>)

function(corvane_test_pch_target out json)
  if(json)
    set(pch corvane_test_pch_json)
  else()
    set(pch corvane_test_pch)
  endif()
  if(NOT TARGET ${pch})
    add_library(${pch} OBJECT ${PROJECT_SOURCE_DIR}/cmake/TestPrecompiledHeader.cpp)
    target_compile_options(${pch} PRIVATE ${CORVANE_TEST_COMPILE_OPTIONS})
    target_link_libraries(${pch} PRIVATE GTest::gtest)
    if(json)
      target_precompile_headers(${pch} PRIVATE ${CORVANE_TEST_PCH_HEADERS} <nlohmann/json.hpp>)
    else()
      target_precompile_headers(${pch} PRIVATE ${CORVANE_TEST_PCH_HEADERS})
    endif()
  endif()
  set(${out} ${pch} PARENT_SCOPE)
endfunction()

function(corvane_test name)
  if(NOT CORVANE_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "NO_MAIN" "LABEL;TIMEOUT" "SOURCES;DEPS;ENVIRONMENT" ${ARGN})
  corvane_executable(created ${name} ${ARG_SOURCES})
  if(NOT created)
    return()
  endif()
  set(json FALSE)
  if(corvane_databuilder IN_LIST ARG_DEPS)
    set(json TRUE)
  endif()
  corvane_test_pch_target(pch ${json})
  target_compile_options(${name} PRIVATE ${CORVANE_TEST_COMPILE_OPTIONS})
  target_precompile_headers(${name} REUSE_FROM ${pch})
  if(ARG_NO_MAIN)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  endif()
  # Tests run with the engine's global new and delete, as the player does.
  target_link_libraries(${name} PRIVATE corvane_newdelete)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${ARG_ENVIRONMENT}")
endfunction()

function(corvane_benchmark name)
  if(NOT CORVANE_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  corvane_executable(created ${name} ${ARG_SOURCES})
  if(NOT created)
    return()
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/benchmarks)
endfunction()

function(corvane_fuzz_target name)
  if(NOT CORVANE_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  corvane_executable(created ${name} ${ARG_SOURCES})
  if(NOT created)
    return()
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
  if(NOT TARGET fuzz_all)
    add_custom_target(fuzz_all)
  endif()
  add_dependencies(fuzz_all ${name})
  set(corpus ${PROJECT_BINARY_DIR}/fuzz/${name}-corpus)
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
      $<TARGET_FILE:${name}> -max_total_time=${CORVANE_FUZZ_SECONDS} -rss_limit_mb=4096 ${corpus})
  set_tests_properties(${name} PROPERTIES LABELS Fuzz TIMEOUT 300)
  file(MAKE_DIRECTORY ${corpus})
endfunction()
