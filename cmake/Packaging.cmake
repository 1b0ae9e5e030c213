# A Debian package of the install layout: `cpack -G DEB` in the build tree (or
# `cpack -G DEB --config BUILD/CPackConfig.cmake -B OUTPUT_FOLDER`).

set(MITSUKETAROU_PACKAGE_MAINTAINER "Mitsuketarou developers <mitsuketarou@localhost>"
    CACHE STRING "Maintainer written into the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mitsuketarou)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${MITSUKETAROU_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Japanese bank and branch code lookup (ミツケタロウ)")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "A small single-window tool for looking up Japanese bank and branch codes by code or by\n"
    "name, typed in half-width katakana or romaji. It ships the zengin-code directory of all\n"
    "banks and branches (MIT licence) and an importer with a refresh script that bring it up\n"
    "to date.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The packaged directory carries the same stamp as the build's copy, whatever time zone the
# package is made in: the closing notice recognises the shipped snapshot by it.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackageStamp.cmake)
set(CPACK_MITSUKETAROU_STAMPED_DATA ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/BankData.csv)
set(CPACK_MITSUKETAROU_DATA_IN_PACKAGE /usr/${MITSUKETAROU_INSTALL_DIR}/BankData.csv)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The Qt 6, libarchive and C++ runtime libraries come from what the programs link
# (dpkg-shlibdeps); the window's Japanese face is a font package the linker cannot see.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic")
# Refreshing the directory fetches it with npm.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "npm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)

# The package's test: its control file, its files and its programs run from it. Not for a
# sanitizer build, whose programs would depend on the sanitizer runtime.
if(BUILD_TESTING AND NOT MITSUKETAROU_SANITIZE)
    add_test(NAME debian_package
        COMMAND bash ${CMAKE_SOURCE_DIR}/tests/e2e/PackageTest.sh ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
    set_tests_properties(debian_package PROPERTIES TIMEOUT 120)
endif()
