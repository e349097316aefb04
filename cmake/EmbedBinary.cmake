# embed_binary(OUTPUT file.cpp NAMESPACE ns FILES path1 symbol1 [path2 symbol2 ...])
# Generates, at build time, a C++ source that defines each file's bytes as
#   extern const std::array<std::uint8_t, N> ns::symbol;
# so the program carries the committed binary files without a hand-kept copy in a source file.
function(embed_binary)
  cmake_parse_arguments(EB "" "OUTPUT;NAMESPACE" "FILES" ${ARGN})
  set(inputs)
  set(args)
  list(LENGTH EB_FILES n)
  math(EXPR last "${n} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET EB_FILES ${i} path)
    list(GET EB_FILES ${j} sym)
    list(APPEND inputs ${path})
    list(APPEND args "${path}=${sym}")
  endforeach()
  string(REPLACE ";" "|" joined "${args}")
  add_custom_command(
    OUTPUT ${EB_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${EB_OUTPUT} -DNAMESPACE=${EB_NAMESPACE}
            "-DENTRIES=${joined}" -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/bin2cpp.cmake
    DEPENDS ${inputs} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/bin2cpp.cmake
    COMMENT "Embedding ${inputs}"
    VERBATIM)
endfunction()
