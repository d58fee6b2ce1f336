# A program's libraries as a rule of the build: none of them may be built from a forbidden folder,
# and the program may not need a forbidden shared library when it starts.
#
#   cmake -DPROGRAM=<name> -DLINKED=<library=folder;...> -DFORBIDDEN_FOLDER=<src/ui>
#         [-DBINARY=<file> -DFORBIDDEN_SHARED=<regex>] -P check_program_links.cmake
cmake_minimum_required(VERSION 3.25)

set(violations "")
foreach(entry IN LISTS LINKED)
  string(REPLACE "=" ";" parts "${entry}")
  list(GET parts 0 library)
  list(GET parts 1 folder)
  if(folder STREQUAL FORBIDDEN_FOLDER OR folder MATCHES "^${FORBIDDEN_FOLDER}/")
    list(APPEND violations "${PROGRAM} links ${library}, built from ${folder}")
  endif()
endforeach()

if(DEFINED BINARY)
  find_program(READELF readelf REQUIRED)
  execute_process(COMMAND ${READELF} -d ${BINARY} OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "readelf could not read ${BINARY}")
  endif()
  string(REGEX MATCHALL "Shared library: \\[[^]]+\\]" needed "${dynamic}")
  foreach(line IN LISTS needed)
    if(line MATCHES "${FORBIDDEN_SHARED}")
      list(APPEND violations "${PROGRAM} needs ${line}")
    endif()
  endforeach()
endif()

if(violations)
  string(REPLACE ";" "\n  " text "${violations}")
  message(FATAL_ERROR "${text}")
endif()
list(LENGTH LINKED count)
message(STATUS "${PROGRAM} links ${count} libraries of ours, none from ${FORBIDDEN_FOLDER}")
