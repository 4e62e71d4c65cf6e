# scripts/run with a build that fails (a stand-in cmake in front on PATH):
# it ends with status 1 and shows the compiler's message.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/bin)
file(WRITE ${WORK}/bin/cmake [=[#!/usr/bin/env bash
if [ "$1" = "--build" ]; then
  echo "[1/2] Building CXX object src/CMakeFiles/quorvia.dir/main.cpp.o"
  echo "FAILED: src/CMakeFiles/quorvia.dir/main.cpp.o"
  echo "main.cpp:3:1: error: expected ';' before '}' token"
  echo "ninja: build stopped: subcommand failed."
  exit 1
fi
exit 0
]=])
file(CHMOD ${WORK}/bin/cmake PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env "PATH=${WORK}/bin:$ENV{PATH}" bash ${SOURCE}/scripts/run --headless
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "scripts/run ended with '${rc}', not 1: ${err}")
endif()
if(NOT err MATCHES "scripts/run: the build failed" OR NOT err MATCHES "main.cpp:3:1: error: expected")
  message(FATAL_ERROR "scripts/run did not show the build's errors: ${err}")
endif()
