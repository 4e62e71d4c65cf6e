# Runs quorvia with arguments it must refuse: each run ends with status 2 and
# a message on stderr, without an abort and without running on.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/folder)
file(WRITE ${WORK}/plain.txt "x")
set(cases
    "--frames;12abc" "--frames;-1" "--screen;100000x100000" "--screen;100x100" "--frame-rate;0"
    "--frame-rate;500" "--documents;${WORK}/plain.txt" "--config;${WORK}/folder"
    "--config;${WORK}/missing.json" "--set;screenWidth=-5" "--no-such-option")
foreach(case IN LISTS cases)
  string(REPLACE ";" " " shown "${case}")
  execute_process(
    COMMAND ${QUORVIA} --headless --documents ${WORK}/docs ${case}
    RESULT_VARIABLE rc ERROR_VARIABLE err TIMEOUT 60)
  if(NOT rc STREQUAL "2")
    message(FATAL_ERROR "quorvia ${shown}: ended with '${rc}', not 2: ${err}")
  endif()
  if(NOT err MATCHES "^quorvia: [^\n]+\n.*Usage: quorvia")
    message(FATAL_ERROR "quorvia ${shown}: no message and usage: ${err}")
  endif()
endforeach()
# A named settings file from the environment must exist too.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env QUORVIA_CONFIG=${WORK}/missing.json ${QUORVIA} --headless --frames 1
  RESULT_VARIABLE rc ERROR_VARIABLE err TIMEOUT 60)
if(NOT rc STREQUAL "2" OR NOT err MATCHES "missing.json")
  message(FATAL_ERROR "QUORVIA_CONFIG naming a missing file: ended with '${rc}': ${err}")
endif()
