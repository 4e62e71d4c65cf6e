# Starts quorvia headless with broken settings files: each start shows the
# login view at the default size, says what it ignored, and keeps the broken
# file aside.
cmake_policy(SET CMP0007 NEW)
set(contents "[]" "{" "" "{\"screenWidth\": -5}")
set(expected "not a JSON object" "line 1, column 2" "line 1, column 1" "setting screenWidth")
set(aside TRUE TRUE TRUE FALSE)
foreach(i RANGE 3)
  list(GET contents ${i} text)
  list(GET expected ${i} warning)
  list(GET aside ${i} keptAside)
  set(run ${WORK}/${i})
  file(REMOVE_RECURSE ${run})
  file(MAKE_DIRECTORY ${run}/xdg/quorvia)
  file(WRITE ${run}/xdg/quorvia/settings.json "${text}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env XDG_CONFIG_HOME=${run}/xdg
            ${QUORVIA} --headless --frames 30 --screenshot ${run}/out.png --documents ${run}/docs
            --set serviceBaseUrl=http://127.0.0.1:9 --set startLogUrl=http://127.0.0.1:9/phoneApp/recordLog
    RESULT_VARIABLE rc ERROR_VARIABLE err TIMEOUT 120)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "settings '${text}': quorvia ended with ${rc}: ${err}")
  endif()
  string(FIND "${err}" "quorvia: warning: ${run}/xdg/quorvia/settings.json: " at)
  string(FIND "${err}" "${warning}" named)
  if(at EQUAL -1 OR named EQUAL -1)
    message(FATAL_ERROR "settings '${text}': no warning naming '${warning}': ${err}")
  endif()
  file(GLOB kept ${run}/xdg/quorvia/settings.json.corrupt-*)
  if(keptAside AND NOT kept)
    message(FATAL_ERROR "settings '${text}': the broken file was not kept aside")
  endif()
  file(READ ${run}/out.png header LIMIT 24 HEX)
  # PNG signature, then the IHDR width and height: 640 x 1136.
  if(NOT header MATCHES "^89504e470d0a1a0a0000000d4948445200000280" OR NOT header MATCHES "00000470$")
    message(FATAL_ERROR "settings '${text}': unexpected screenshot header ${header}")
  endif()
endforeach()
