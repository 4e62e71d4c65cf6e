# Compiles a one-line file for each way of including SDL, libcurl or cairo:
# with the stand-ins of code above the runtime first on the include path it
# must fail with their message; without them it must compile.
# -DCXX=compiler -DSTANDINS=dir -DPLATFORM_INCLUDES=a|b|c -DWORK=dir
string(REPLACE "|" ";" platform "${PLATFORM_INCLUDES}")
set(flags)
foreach(dir ${platform})
  list(APPEND flags -isystem ${dir})
endforeach()
file(MAKE_DIRECTORY ${WORK})

set(failures 0)
foreach(header SDL.h SDL_image.h SDL2/SDL.h curl/curl.h cairo.h cairo/cairo.h pango/pangocairo.h)
  string(MAKE_C_IDENTIFIER ${header} stem)
  set(probe ${WORK}/${stem}.cpp)
  file(WRITE ${probe} "#include <${header}>\nint main() { return 0; }\n")
  execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only -I${STANDINS} ${flags} ${probe}
                  RESULT_VARIABLE above OUTPUT_VARIABLE out ERROR_VARIABLE err)
  execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only ${flags} ${probe}
                  RESULT_VARIABLE plain OUTPUT_QUIET ERROR_VARIABLE plainErr)
  if(above EQUAL 0 OR NOT err MATCHES "is not for code above the runtime")
    message(SEND_ERROR "<${header}> is not refused above the runtime:\n${err}")
    math(EXPR failures "${failures} + 1")
  elseif(NOT plain EQUAL 0)
    message(SEND_ERROR "<${header}> does not compile even without the stand-ins:\n${plainErr}")
    math(EXPR failures "${failures} + 1")
  else()
    message(STATUS "<${header}> refused above the runtime")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} include forms got through")
endif()
