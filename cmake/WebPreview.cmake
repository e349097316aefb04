# Makes the link previews' picture of the site, the show's contact sheet (one labelled picture per
# scene), with the native program:
#   cmake -DPROGRAM=build/intro -DDATA=data -DOUT=site/preview.png -P WebPreview.cmake
if(NOT EXISTS "${PROGRAM}")
  message(FATAL_ERROR "the site's preview picture is made by the native program, and ${PROGRAM} "
                      "is missing: build it first (cmake --preset default && cmake --build --preset "
                      "default), or name another with -DINTRO_PREVIEW_PROGRAM=PATH")
endif()
get_filename_component(dir "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${dir}")
execute_process(COMMAND "${PROGRAM}" --contact-sheet "${OUT}" --data "${DATA}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --contact-sheet ${OUT} failed (${result})")
endif()
