# Fails when a file of the show core includes anything but the C++ standard library and the
# core's own headers (the core never sees a host, a platform or a third-party header), or when it
# includes a header of a core folder that its own folder may not use: the folders form layers,
# and each may include only the layers below it, so that the include graph points one way.
# Run as: cmake -DSOURCE_DIR=... -P CheckCoreIncludes.cmake
set(allowed_std
  algorithm array atomic bit cassert cfloat climits cmath compare concepts cstddef cstdint cstdio
  cstdlib cstring functional initializer_list iterator limits memory numeric optional span
  string string_view tuple type_traits utility variant vector)

# The layers, bottom to top, and the core folders each folder may include (besides itself).
# docs/ARCHITECTURE.md explains them.
set(core_dirs numbers state display assets machine text scenes show)
set(may_include_numbers "")
set(may_include_state "")
set(may_include_display numbers state)
set(may_include_assets display)
set(may_include_machine display assets state)
set(may_include_text machine display assets state)
set(may_include_scenes machine display assets numbers state)
set(may_include_show numbers state display assets machine text scenes)

set(bad "")
foreach(dir ${core_dirs})
  if(NOT IS_DIRECTORY "${SOURCE_DIR}/${dir}")
    continue()
  endif()
  file(GLOB_RECURSE files "${SOURCE_DIR}/${dir}/*.hpp" "${SOURCE_DIR}/${dir}/*.cpp")
  foreach(f ${files})
    file(RELATIVE_PATH name "${SOURCE_DIR}" "${f}")
    file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${lines})
      if(line MATCHES "<([^>]+)>")
        list(FIND allowed_std "${CMAKE_MATCH_1}" idx)
        if(idx EQUAL -1)
          list(APPEND bad "${name}: ${line} (not a core header or an allowed standard one)")
        endif()
      elseif(line MATCHES "\"([^\"]+)\"")
        set(inc "${CMAKE_MATCH_1}")
        string(REGEX MATCH "^[a-z_]+" top "${inc}")
        list(FIND core_dirs "${top}" idx)
        if(idx EQUAL -1 OR NOT EXISTS "${SOURCE_DIR}/${inc}")
          list(APPEND bad "${name}: ${line} (not a core header)")
        elseif(NOT top STREQUAL dir)
          list(FIND may_include_${dir} "${top}" allowed)
          if(allowed EQUAL -1)
            string(REPLACE ";" ", " below "${may_include_${dir}}")
            if(below STREQUAL "")
              set(below "no other core folder")
            endif()
            list(APPEND bad "${name}: ${line} (${dir}/ may include only ${below})")
          endif()
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()
if(bad)
  string(REPLACE ";" "\n  " text "${bad}")
  message(FATAL_ERROR "the show core includes what it must not:\n  ${text}")
endif()
message(STATUS "the show core includes only the standard library and its own headers, each "
               "folder only the layers below it")
