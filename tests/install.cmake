# Installing and packaging: the program installed into a scratch prefix and run from elsewhere,
# the manual page against --help, the menu entry, and the Debian package (built here with CPack,
# then unpacked and run, installed and removed in a scratch root, and checked by lintian).
#   ctest --preset ci -L install     ctest --preset ci -L package
# A test whose tool is missing is skipped and says which one.
# A sanitizer build leaves them out (INTRO_INSTALL_TESTS=OFF): they check what is installed and
# packaged, not the code, which the rest of that build's suite covers.
option(INTRO_INSTALL_TESTS "Test installing and packaging the program" ON)
if(NOT INTRO_INSTALL_TESTS OR NOT TARGET intro OR CMAKE_CROSSCOMPILING OR NOT INTRO_HOSTS)
  return()
endif()
set(install_tests ${CMAKE_SOURCE_DIR}/tests/install)

add_test(NAME install.runs_from_another_folder
  COMMAND bash ${install_tests}/install_test.sh ${CMAKE_BINARY_DIR})
add_test(NAME install.manual_page_agrees_with_help
  COMMAND bash ${install_tests}/manual_page_test.sh ${CMAKE_BINARY_DIR})
add_test(NAME install.desktop_entry_is_valid
  COMMAND bash ${install_tests}/desktop_entry_test.sh ${CMAKE_SOURCE_DIR})
add_test(NAME install.deps_script_refuses_an_unknown_list
  COMMAND bash ${install_tests}/install_deps_test.sh ${CMAKE_SOURCE_DIR})
set_tests_properties(install.runs_from_another_folder install.manual_page_agrees_with_help
  install.desktop_entry_is_valid install.deps_script_refuses_an_unknown_list
  PROPERTIES LABELS install SKIP_RETURN_CODE 77 TIMEOUT 300)

# The package of this build, made once for the checks below.
set(package_dir ${CMAKE_BINARY_DIR}/package-test)
add_test(NAME package.build
  COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DPACKAGE_DIR=${package_dir}
          -DCPACK=${CMAKE_CPACK_COMMAND} -P ${install_tests}/make_package.cmake)
set_tests_properties(package.build PROPERTIES FIXTURES_SETUP deb_package)
foreach(check contents install lintian)
  add_test(NAME package.${check}
    COMMAND bash ${install_tests}/package_test.sh ${check} ${package_dir} ${CMAKE_BINARY_DIR})
  set_tests_properties(package.${check} PROPERTIES FIXTURES_REQUIRED deb_package)
endforeach()
set_tests_properties(package.build package.contents package.install package.lintian
  PROPERTIES LABELS package SKIP_RETURN_CODE 77 TIMEOUT 300)
