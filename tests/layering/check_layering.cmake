# The layering of src/ as a rule of the build. Each folder under src/ is a layer and may include only
# the layers below it; the emulator and the concrete hardware backends (the platform classes that
# implement D2xx or OneWire) are included by src/app alone, which decides what stands behind the
# interfaces.
#
#   cmake -DSOURCE_DIR=<tree holding src/> [-DEXPECTED_FILE=<file>] -P check_layering.cmake
#
# Without EXPECTED_FILE any violation fails. With it, the violations found must be exactly the lines
# of that file: that is how the rule itself is tested against a small tree that breaks it.
cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()
set(src "${SOURCE_DIR}/src")

# What each layer may include besides itself, from the bottom up.
set(layers data platform emulator link control records server report commissioning ui app)
set(below_data "")
set(below_platform data)
set(below_emulator data platform)
set(below_link data platform)
set(below_control data platform link)
# The one tie left upward: the records open a server's journal themselves (its connection and
# layout), and the journal writer keeps what a server refused among the waiting records.
set(below_records data platform link control server)
set(below_server data platform link control records)
set(below_report data platform link control records server)
set(below_commissioning data platform link control records server report)
set(below_ui data platform link control records server report commissioning)
set(below_app data platform emulator link control records server report commissioning ui)
# Besides the platform layer that holds them, only these may name a concrete backend.
set(backend_users app)

file(GLOB platform_headers "${src}/platform/*.h")
set(backends "")
foreach(header IN LISTS platform_headers)
  file(STRINGS "${header}" implements REGEX "public[ \t]+(D2xx|OneWire)([ \t{]|$)")
  if(implements)
    get_filename_component(name "${header}" NAME)
    list(APPEND backends "platform/${name}")
  endif()
endforeach()

set(violations "")
file(GLOB_RECURSE sources RELATIVE "${src}" "${src}/*.h" "${src}/*.cpp")
list(SORT sources)
foreach(source IN LISTS sources)
  string(REGEX REPLACE "/.*" "" layer "${source}")
  if(NOT layer IN_LIST layers)
    list(APPEND violations "src/${source}: folder ${layer} is not a known layer")
    continue()
  endif()
  file(STRINGS "${src}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*" "\\1" path "${line}")
    if(path MATCHES "(^|/)\\.\\./")
      list(APPEND violations "src/${source}: includes ${path} by a relative path")
      continue()
    endif()
    if(NOT path MATCHES "/")
      continue()
    endif()
    string(REGEX REPLACE "/.*" "" target "${path}")
    if(NOT target IN_LIST layers OR target STREQUAL layer)
      # a library's header, or the layer's own
    elseif(NOT target IN_LIST below_${layer})
      list(APPEND violations "src/${source}: ${layer} includes ${path} from ${target}")
      continue()
    endif()
    if(path IN_LIST backends AND NOT layer STREQUAL "platform" AND NOT layer IN_LIST backend_users)
      list(APPEND violations "src/${source}: ${layer} includes the concrete backend ${path}")
    endif()
  endforeach()
endforeach()

if(DEFINED EXPECTED_FILE)
  file(STRINGS "${EXPECTED_FILE}" expected)
  if(NOT violations STREQUAL expected)
    string(REPLACE ";" "\n  " found_text "${violations}")
    string(REPLACE ";" "\n  " expected_text "${expected}")
    message(FATAL_ERROR "Expected violations:\n  ${expected_text}\nFound:\n  ${found_text}")
  endif()
  message(STATUS "The layering rule finds every planted violation")
  return()
endif()

if(violations)
  string(REPLACE ";" "\n  " text "${violations}")
  list(LENGTH violations count)
  message(FATAL_ERROR "${count} include(s) break the layering:\n  ${text}")
endif()
list(LENGTH sources count)
message(STATUS "Layering holds over ${count} files")
