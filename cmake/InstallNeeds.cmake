# An install that builds what it needs first, and copies nothing until all of it is there.
#
# A build of one target (scripts/play.sh builds the program alone) may lack a file the install
# copies, such as the manual page; `cmake --install` would then copy the program, the modules and
# the data and stop with an error at the first missing file, leaving half an install. The first
# install rule of the project (intro_install_check(), before every other) looks for each file
# the install copies from the build tree and, when one is missing, builds the targets that make
# them; when that fails it stops before anything is copied.
#
#   intro_install_needs(TARGET target [FILES file...])   the install copies these files of target's
#                                                        (its own file is always one)
#   intro_install_check()                                the first install rule
#   intro_write_install_check()                          after every intro_install_needs()

set(INTRO_INSTALL_CHECK ${CMAKE_BINARY_DIR}/install-needs.cmake)

function(intro_install_needs)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "TARGET" "FILES")
  set_property(GLOBAL APPEND PROPERTY INTRO_INSTALL_TARGETS ${arg_TARGET})
  get_target_property(type ${arg_TARGET} TYPE)
  if(NOT type STREQUAL "UTILITY")
    set_property(GLOBAL APPEND PROPERTY INTRO_INSTALL_FILES "$<TARGET_FILE:${arg_TARGET}>")
  endif()
  set_property(GLOBAL APPEND PROPERTY INTRO_INSTALL_FILES ${arg_FILES})
endfunction()

function(intro_install_check)
  install(CODE "include(\"${INTRO_INSTALL_CHECK}\")")
endfunction()

function(intro_write_install_check)
  get_property(targets GLOBAL PROPERTY INTRO_INSTALL_TARGETS)
  get_property(files GLOBAL PROPERTY INTRO_INSTALL_FILES)
  list(JOIN targets " " target_words)
  file(GENERATE OUTPUT ${INTRO_INSTALL_CHECK} CONTENT "\
# Written by cmake/InstallNeeds.cmake: builds what the install copies when some of it is missing.
set(needed \"${files}\")
set(missing)
foreach(f IN LISTS needed)
  if(NOT EXISTS \"\${f}\")
    list(APPEND missing \"\${f}\")
  endif()
endforeach()
if(missing)
  list(JOIN missing \", \" missing_text)
  message(STATUS \"Building what the install needs first (missing: \${missing_text})\")
  set(config)
  if(CMAKE_INSTALL_CONFIG_NAME)
    set(config --config \"\${CMAKE_INSTALL_CONFIG_NAME}\")
  endif()
  execute_process(COMMAND \"${CMAKE_COMMAND}\" --build \"${CMAKE_BINARY_DIR}\" \${config}
                          --target ${target_words}
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR \"intro: building what the install needs failed (see above); nothing was installed\")
  endif()
  foreach(f IN LISTS missing)
    if(NOT EXISTS \"\${f}\")
      message(FATAL_ERROR \"intro: the build made no \${f}; nothing was installed\")
    endif()
  endforeach()
endif()
")
endfunction()
