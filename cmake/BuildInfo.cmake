# Writes OUTPUT, a header with the commit the build is made from, in script mode at every build:
#   cmake -DSOURCE_DIR=... -DOUTPUT=... -P BuildInfo.cmake
# The file changes only when the commit or the presence of local changes does, so that nothing
# is rebuilt otherwise. Outside a git checkout (a source archive) the commit is empty.
set(commit "")
set(modified 0)
find_program(GIT_EXECUTABLE git)
if(GIT_EXECUTABLE AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND ${GIT_EXECUTABLE} -C "${SOURCE_DIR}" rev-parse --short=12 HEAD
                  OUTPUT_VARIABLE commit RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(failed)
    set(commit "")
  else()
    execute_process(COMMAND ${GIT_EXECUTABLE} -C "${SOURCE_DIR}" status --porcelain
                            --untracked-files=no
                    OUTPUT_VARIABLE changes RESULT_VARIABLE failed)
    if(NOT failed AND NOT changes STREQUAL "")
      set(modified 1)
    endif()
  endif()
endif()
set(text "// Made by cmake/BuildInfo.cmake at build time.
#pragma once
#define INTRO_BUILD_COMMIT \"${commit}\"
#define INTRO_BUILD_MODIFIED ${modified}
")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${text}")
