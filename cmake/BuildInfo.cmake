# Writes OUTPUT, a header with the commit the build is made from, in script mode at every build:
#   cmake -DSOURCE_DIR=... -DOUTPUT=... -P BuildInfo.cmake
# The file changes only when the commit or the local changes do (a digest of `git diff HEAD`), so
# that nothing is rebuilt otherwise. Outside a git checkout (a source archive) the commit is empty.
set(commit "")
set(modified 0)
set(changes_digest "")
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
      # The changes themselves, as a digest: two trees of one commit with different local changes
      # are different builds, and a module of the one must not load into the program of the other.
      execute_process(COMMAND ${GIT_EXECUTABLE} -C "${SOURCE_DIR}" diff HEAD --binary
                      OUTPUT_VARIABLE diff RESULT_VARIABLE failed)
      if(NOT failed)
        string(SHA256 digest "${diff}")
        string(SUBSTRING "${digest}" 0 12 changes_digest)
      endif()
    endif()
  endif()
endif()
set(text "// Made by cmake/BuildInfo.cmake at build time.
#pragma once
#define INTRO_BUILD_COMMIT \"${commit}\"
#define INTRO_BUILD_MODIFIED ${modified}
#define INTRO_BUILD_CHANGES \"${changes_digest}\"
")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${text}")
