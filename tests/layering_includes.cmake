# The layers of the app, by the folder a file lies in below src/:
#   runtime (0) < object (1) < util (2) < view (3) < the root and main (4).
# A file may include its own layer and the ones below it, never one above.
# The reference service (server/) is apart: it may include only the plain
# runtime pieces it shares with the app (the date-time type and the rounded
# rectangle), and nothing in src/ includes it.
# A view reaches the database and the downloads only through a controller of
# util/: it includes none of DataBaseControl.h, DownLoadControl.h or
# util/database/*.
#
# -DSOURCE=src -DSERVER=server: checks the tree, fails on any upward include.
# -DSELFTEST=dir: first builds a small tree with one upward include per layer
# in dir and makes sure each is found, so that this check can fail at all.

# The layer of a path below src/ ("runtime/app/Clock.h", "QuorviaForAndroid.h").
function(layer_of path out)
  if(path MATCHES "^runtime/")
    set(${out} 0 PARENT_SCOPE)
  elseif(path MATCHES "^object/")
    set(${out} 1 PARENT_SCOPE)
  elseif(path MATCHES "^util/")
    set(${out} 2 PARENT_SCOPE)
  elseif(path MATCHES "^view/")
    set(${out} 3 PARENT_SCOPE)
  elseif(path MATCHES "^(QuorviaForAndroid|AppMain|main)\\.(h|cpp)$")
    set(${out} 4 PARENT_SCOPE)
  elseif(path MATCHES "^service/")
    set(${out} service PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

set(layer_names runtime object util view root)

# The headers of the database and the downloads, which no view includes.
set(storage_headers "^util/(DataBaseControl\\.h|DownLoadControl\\.h|database/)")

# Appends "file: #include ..." to the variable `out` for every include of
# the tree below `root` that goes up or across to the service.
function(upward_includes root out)
  set(found)
  file(GLOB_RECURSE files RELATIVE ${root} ${root}/*.h ${root}/*.cpp)
  foreach(file ${files})
    layer_of(${file} own)
    if(own STREQUAL "")
      continue()
    endif()
    file(STRINGS ${root}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" target "${line}")
      layer_of(${target} theirs)
      if(theirs STREQUAL "")
        continue()
      endif()
      if(own STREQUAL "service" OR theirs STREQUAL "service")
        if(NOT own STREQUAL theirs)
          list(APPEND found "${file}: #include \"${target}\" (the service is apart)")
        endif()
      elseif(theirs GREATER own)
        list(GET layer_names ${own} ownName)
        list(GET layer_names ${theirs} theirName)
        list(APPEND found "${file}: #include \"${target}\" (${ownName} includes ${theirName})")
      elseif(own EQUAL 3 AND target MATCHES "${storage_headers}")
        list(APPEND found "${file}: #include \"${target}\" (a view includes the database or downloads)")
      endif()
    endforeach()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# The service's files, and what it may share of the runtime.
function(service_includes root out)
  set(found)
  file(GLOB_RECURSE files RELATIVE ${root} ${root}/*.h ${root}/*.cpp)
  foreach(file ${files})
    file(STRINGS ${root}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" target "${line}")
      layer_of(${target} theirs)
      if(theirs STREQUAL "" OR theirs STREQUAL "service")
        continue()
      endif()
      if(NOT target MATCHES "^runtime/(app/LocalDateTime|display/RoundedRect)\\.h$")
        list(APPEND found "server/${file}: #include \"${target}\" (the service is apart)")
      endif()
    endforeach()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

if(SELFTEST)
  file(REMOVE_RECURSE ${SELFTEST})
  set(planted
      "runtime/a/A.cpp|object/Activity.h"
      "object/B.h|util/DownLoadControl.h"
      "util/C.cpp|view/MainPanel.h"
      "view/D.cpp|QuorviaForAndroid.h"
      "object/E.cpp|service/Service.h"
      "view/G.h|util/DownLoadControl.h"
      "view/sub/H.cpp|util/database/SqlRunner.h"
      "view/I.cpp|util/DataBaseControl.h")
  foreach(entry ${planted})
    string(REPLACE "|" ";" pair "${entry}")
    list(GET pair 0 file)
    list(GET pair 1 target)
    file(WRITE ${SELFTEST}/${file} "#include \"runtime/app/Clock.h\"\n  #  include \"${target}\"\n")
  endforeach()
  # Downward and level includes are fine, and so are the controllers of util/.
  file(WRITE ${SELFTEST}/view/F.cpp
       "#include \"view/D.h\"\n#include \"util/C.h\"\n#include \"util/SignInController.h\"\n")
  file(WRITE ${SELFTEST}/main.cpp "#include \"QuorviaForAndroid.h\"\n#include \"view/D.h\"\n")
  upward_includes(${SELFTEST} seen)
  list(LENGTH planted want)
  list(LENGTH seen got)
  if(NOT got EQUAL want)
    string(REPLACE ";" "\n  " shown "${seen}")
    message(FATAL_ERROR "the check found ${got} of ${want} planted includes:\n  ${shown}")
  endif()
  message(STATUS "the check finds each of ${want} planted includes")
endif()

upward_includes(${SOURCE} bad)
if(SERVER)
  service_includes(${SERVER} serviceBad)
  list(APPEND bad ${serviceBad})
endif()
if(bad)
  string(REPLACE ";" "\n  " shown "${bad}")
  message(FATAL_ERROR "includes that break the layers:\n  ${shown}")
endif()
message(STATUS "no include goes up a layer, and no view includes the database or downloads")
