# Runs quorvia headless for 30 frames on an empty documents folder, then a
# script of 30 frames with and without --draw-every-frame.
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

# Script mode draws only for a picture; --draw-every-frame draws as the window
# does, and --frame-stats then counts those draws.
file(WRITE ${WORK}/wait.script "wait 30\n")
file(WRITE ${WORK}/reset.script "wait 30\nframe-stats-reset\nwait 5\n")
foreach(mode plain every reset)
  set(extra)
  set(script ${WORK}/wait.script)
  if(mode STREQUAL "every")
    set(extra --draw-every-frame)
  elseif(mode STREQUAL "reset")
    set(script ${WORK}/reset.script)
  endif()
  execute_process(
    COMMAND ${QUORVIA} --headless --script ${script} --frame-stats ${extra} --documents ${WORK}/docs
            --set configDirectory=${WORK}/config --set serviceBaseUrl=http://127.0.0.1:9
            --set startLogUrl=http://127.0.0.1:9/phoneApp/recordLog
    RESULT_VARIABLE rc
    OUTPUT_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "quorvia --script ${extra} exited with ${rc}: ${out}")
  endif()
  if(NOT out MATCHES "frames stepped ([0-9]+), drawn ([0-9]+)")
    message(FATAL_ERROR "no frame statistics in: ${out}")
  endif()
  set(stepped ${CMAKE_MATCH_1})
  set(drawn ${CMAKE_MATCH_2})
  # frame-stats-reset: only the frames after it count.
  if(mode STREQUAL "reset" AND NOT stepped EQUAL 5)
    message(FATAL_ERROR "after frame-stats-reset and 5 frames: ${out}")
  endif()
  if(mode STREQUAL "plain" AND NOT drawn EQUAL 0)
    message(FATAL_ERROR "script mode drew ${drawn} frames without --draw-every-frame")
  endif()
  # The introduction stands still: drawn once, then only when something changes.
  if(mode STREQUAL "every" AND drawn LESS 1)
    message(FATAL_ERROR "--draw-every-frame drew no frame: ${out}")
  endif()
endforeach()
