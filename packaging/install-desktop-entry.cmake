# Run by the install: the menu entry (intro.desktop) with its Exec line set to the program as
# this install places it, PREFIX/bin/intro (the package's layout step sets /usr/games/intro).
# Given INTRO_DESKTOP_ENTRY (the entry), INTRO_DESKTOP_STAGE (a folder of the build tree),
# INTRO_PROGRAM_DIR and INTRO_APPLICATIONS_DIR (relative to the prefix, or absolute).
foreach(dir INTRO_PROGRAM_DIR INTRO_APPLICATIONS_DIR)
  if(NOT IS_ABSOLUTE "${${dir}}")
    set(${dir} "${CMAKE_INSTALL_PREFIX}/${${dir}}")
  endif()
endforeach()
file(READ "${INTRO_DESKTOP_ENTRY}" entry)
string(REGEX REPLACE "\nExec=[^\n]*" "\nExec=${INTRO_PROGRAM_DIR}/intro" entry "${entry}")
file(MAKE_DIRECTORY "${INTRO_DESKTOP_STAGE}")
file(WRITE "${INTRO_DESKTOP_STAGE}/intro.desktop" "${entry}")
file(INSTALL DESTINATION "${INTRO_APPLICATIONS_DIR}" TYPE FILE
     FILES "${INTRO_DESKTOP_STAGE}/intro.desktop")
