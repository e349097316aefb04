# Run by CPack after it has installed the files into its staging folder and before it makes the
# Debian package: a game's program lives in /usr/games there, not /usr/bin (the data, found from
# the program's folder as ../share/intro, is the same from both), and the menu entry starts it
# there; and, as Debian's own packaging tools do, the program keeps no compiler comment or note
# sections.
set(stage "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr")
file(GLOB programs "${stage}/bin/*")
if(programs)
  find_program(STRIP_EXECUTABLE strip)
  file(MAKE_DIRECTORY "${stage}/games")
  foreach(program ${programs})
    get_filename_component(name "${program}" NAME)
    file(RENAME "${program}" "${stage}/games/${name}")
    if(STRIP_EXECUTABLE)
      execute_process(COMMAND ${STRIP_EXECUTABLE} --remove-section=.comment --remove-section=.note
                              "${stage}/games/${name}"
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()
  endforeach()
  file(REMOVE_RECURSE "${stage}/bin")
endif()
set(entry_file "${stage}/share/applications/intro.desktop")
if(EXISTS "${entry_file}")
  file(READ "${entry_file}" entry)
  string(REGEX REPLACE "\nExec=[^\n]*" "\nExec=/usr/games/intro" entry "${entry}")
  file(WRITE "${entry_file}" "${entry}")
endif()
