# Runs the data builder program on a description, dumps the file it wrote and compares the dump with the
# description text. Arguments: BUILDER (the program), DESCRIPTION (a description in the dump's own form), WORK.
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${BUILDER} build ${DESCRIPTION} ${WORK}/scene.assets RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "build failed (${built})")
endif()
execute_process(COMMAND ${BUILDER} dump ${WORK}/scene.assets ${WORK}/scene.json RESULT_VARIABLE dumped)
if(NOT dumped EQUAL 0)
  message(FATAL_ERROR "dump failed (${dumped})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files --ignore-eol ${DESCRIPTION} ${WORK}/scene.json
                RESULT_VARIABLE different)
if(NOT different EQUAL 0)
  message(FATAL_ERROR "the dump of the built file differs from ${DESCRIPTION} (see ${WORK}/scene.json)")
endif()
# A broken description stops the program with status 1.
file(WRITE ${WORK}/broken.json "{\"objects\": [{\"class\": \"NoSuchClass\"}]}")
execute_process(COMMAND ${BUILDER} build ${WORK}/broken.json ${WORK}/broken.assets RESULT_VARIABLE refused
                OUTPUT_VARIABLE output)
if(NOT refused EQUAL 1 OR NOT output MATCHES "unknown class 'NoSuchClass'")
  message(FATAL_ERROR "a broken description was not refused: ${refused} ${output}")
endif()
