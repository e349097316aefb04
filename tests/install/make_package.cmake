# Makes the Debian package of a build into a fresh folder, for the package checks:
#   cmake -DBUILD_DIR=... -DPACKAGE_DIR=... -DCPACK=... -P make_package.cmake
file(REMOVE_RECURSE "${PACKAGE_DIR}")
execute_process(COMMAND "${CPACK}" --config "${BUILD_DIR}/CPackConfig.cmake" -B "${PACKAGE_DIR}"
                COMMAND_ERROR_IS_FATAL ANY)
