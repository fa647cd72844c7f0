# Managed assemblies built with mcs, and NUnit test assemblies run through ctest.
#
#   corvane_managed_assembly(<name> SOURCES ... [REFS ...] [OUTPUT_DIR dir])
#       builds <name>.dll (with .mdb) into OUTPUT_DIR (default: <build>/Managed) and a target managed_<name>.
#       REFS are other assemblies of ours (by name) or system assemblies given as -r: paths.
#   corvane_nunit_test(<name> LABEL <area> SOURCES ... [REFS ...])
#       builds <name>.dll against NUnit 2.6 and registers one ctest test that runs nunit-console on it, under the
#       engine runtime's float mode.

find_program(CORVANE_MCS mcs REQUIRED)
find_program(CORVANE_NUNIT_CONSOLE nunit-console)
find_file(CORVANE_NUNIT_FRAMEWORK nunit.framework.dll PATHS /usr/lib/cli/nunit.framework-2.6.3 NO_DEFAULT_PATH)
set(CORVANE_MANAGED_DIR ${PROJECT_BINARY_DIR}/Managed CACHE INTERNAL "Where managed assemblies are written")

function(corvane_managed_assembly name)
  cmake_parse_arguments(ARG "" "OUTPUT_DIR" "SOURCES;REFS;SYSTEM_REFS" ${ARGN})
  if(NOT ARG_OUTPUT_DIR)
    set(ARG_OUTPUT_DIR ${CORVANE_MANAGED_DIR})
  endif()
  set(out ${ARG_OUTPUT_DIR}/${name}.dll)
  set(srcs)
  foreach(s IN LISTS ARG_SOURCES)
    list(APPEND srcs ${CMAKE_CURRENT_SOURCE_DIR}/${s})
  endforeach()
  set(refs)
  set(deps)
  foreach(r IN LISTS ARG_REFS)
    get_target_property(rpath managed_${r} CORVANE_ASSEMBLY)
    list(APPEND refs -r:${rpath})
    list(APPEND deps ${rpath} managed_${r})
  endforeach()
  foreach(r IN LISTS ARG_SYSTEM_REFS)
    list(APPEND refs -r:${r})
  endforeach()
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ARG_OUTPUT_DIR}
    COMMAND ${CORVANE_MCS} -nologo -target:library -debug -langversion:7.2 -warnaserror+ -out:${out} ${refs} ${srcs}
    DEPENDS ${srcs} ${deps}
    COMMENT "mcs ${name}.dll"
    VERBATIM)
  add_custom_target(managed_${name} ALL DEPENDS ${out})
  set_target_properties(managed_${name} PROPERTIES CORVANE_ASSEMBLY ${out})
endfunction()

function(corvane_nunit_test name)
  if(NOT CORVANE_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;REFS;SYSTEM_REFS" ${ARGN})
  set(dir ${PROJECT_BINARY_DIR}/ManagedTests)
  corvane_managed_assembly(${name} OUTPUT_DIR ${dir} SOURCES ${ARG_SOURCES} REFS ${ARG_REFS}
    SYSTEM_REFS ${CORVANE_NUNIT_FRAMEWORK} ${ARG_SYSTEM_REFS})
  # nunit-console resolves referenced assemblies beside the test assembly.
  foreach(r IN LISTS ARG_REFS)
    get_target_property(rpath managed_${r} CORVANE_ASSEMBLY)
    add_custom_command(TARGET managed_${name} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${rpath} ${dir}/)
  endforeach()
  add_test(NAME ${name}
    COMMAND ${CORVANE_NUNIT_CONSOLE} -nologo -noshadow -labels=Off -xml=${dir}/${name}.xml ${dir}/${name}.dll
    WORKING_DIRECTORY ${dir})
  # The runner evaluates floats as the engine's runtime does (it starts with -O=-float32).
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT 300 ENVIRONMENT "MONO_ENV_OPTIONS=-O=-float32")
endfunction()
