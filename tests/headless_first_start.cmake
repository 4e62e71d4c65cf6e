# Runs quorvia headless for 30 frames on an empty documents folder.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(
  COMMAND ${QUORVIA} --headless --frames 30 --screenshot ${WORK}/out.png --documents ${WORK}/docs
          --set configDirectory=${WORK}/config --set serviceBaseUrl=http://127.0.0.1:9
          --set startLogUrl=http://127.0.0.1:9/phoneApp/recordLog
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "quorvia exited with ${rc}")
endif()
if(NOT EXISTS ${WORK}/docs/Quorvia/database/quorvia.db)
  message(FATAL_ERROR "no database was created")
endif()
file(READ ${WORK}/out.png header LIMIT 24 HEX)
# PNG signature, then the IHDR width and height: 640 x 1136.
if(NOT header MATCHES "^89504e470d0a1a0a0000000d4948445200000280" OR NOT header MATCHES "00000470$")
  message(FATAL_ERROR "unexpected screenshot header ${header}")
endif()
