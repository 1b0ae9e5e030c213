# The Windows build (cmake/MinGW-w64.cmake): the search, the text conversion and the tools, their
# tests run under Wine, and the window once platform/ has its Win32 backend. No Qt here.
#
# The programs and the files that go beside them gather in bin/, laid out as the portable folder
# and the installer have them: every file in one folder, BankData.csv next to the programs.

# Headers-only libraries of the build machine are taken one folder at a time: the whole of
# /usr/include on the cross compiler's path would put Linux's C library in front of Windows'.
set(host_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${host_headers})
if(NOT EXISTS /usr/include/nlohmann/json.hpp)
    message(FATAL_ERROR "nlohmann/json.hpp not found: install nlohmann-json3-dev (scripts/deps.sh)")
endif()
file(CREATE_LINK /usr/include/nlohmann ${host_headers}/nlohmann SYMBOLIC)
add_library(nlohmann_json INTERFACE)
target_include_directories(nlohmann_json SYSTEM INTERFACE ${host_headers})
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)

# zlib goes into the programs: Windows has no zlib1.dll, and FindZLIB would otherwise take the
# import library by its full path, past the toolchain's -static.
set(ZLIB_USE_STATIC_LIBS ON)
if(ZLIB_LIBRARY_RELEASE MATCHES "\\.dll\\.a$")
    unset(ZLIB_LIBRARY_RELEASE CACHE)
endif()

add_subdirectory(text)
add_subdirectory(search)
add_subdirectory(import)
add_subdirectory(tools)
add_subdirectory(data)

# The window: platform/ builds its Win32 backend (platform/win32/) when the system is Windows.
if(EXISTS ${PROJECT_SOURCE_DIR}/platform/win32/CMakeLists.txt)
    add_subdirectory(platform)
    add_subdirectory(window)
    add_executable(mitsuketarou WIN32 main.cpp)
    target_link_libraries(mitsuketarou PRIVATE window)
    # Its icon (the window's XPM as a 32 x 32, 16-colour icon), manifest and version.
    set(MITSUKETAROU_ICON ${CMAKE_CURRENT_BINARY_DIR}/mitsuketarou.ico)
    set(MITSUKETAROU_MANIFEST ${PROJECT_SOURCE_DIR}/platform/win32/Program.manifest)
    find_program(MITSUKETAROU_CONVERT convert REQUIRED)
    add_custom_command(OUTPUT ${MITSUKETAROU_ICON}
        COMMAND ${MITSUKETAROU_CONVERT} ${PROJECT_SOURCE_DIR}/window/MitsuketarouIcon.xpm
                -colors 16 ico:${MITSUKETAROU_ICON}
        DEPENDS ${PROJECT_SOURCE_DIR}/window/MitsuketarouIcon.xpm
        COMMENT "Making the program's icon from its XPM"
        VERBATIM)
    configure_file(platform/win32/Program.rc.in ${CMAKE_CURRENT_BINARY_DIR}/Program.rc @ONLY)
    target_sources(mitsuketarou PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/Program.rc)
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/Program.rc PROPERTIES
        OBJECT_DEPENDS "${MITSUKETAROU_ICON};${MITSUKETAROU_MANIFEST}")
    add_dependencies(mitsuketarou sample_data)
    mitsuketarou_warnings(mitsuketarou)
    # The about page lies beside the program.
    target_compile_definitions(window PRIVATE MITSUKETAROU_HOME_PAGE=""
        MITSUKETAROU_ABOUT_INSTALLED="about.html" MITSUKETAROU_ABOUT_BUILT="about.html")
    set(MITSUKETAROU_WINDOW_PROGRAM mitsuketarou)
endif()

# The about page and the licences, beside the programs.
set(MITSUKETAROU_LICENSE "MIT License" CACHE STRING "Licence of the program, named on the about page")
string(CONCAT MITSUKETAROU_ABOUT_REFRESH "\n"
    "スタート メニューの「ミツケタロウ」→「データを更新」を選ぶと (または "
    "<code>mitsuketarou-import.exe --fetch</code>)、npm のレジストリから zengin-code の最新版を\n"
    "ダウンロードし、レジストリの示す SHA-512 と合うことを確かめてから、プログラムの隣の "
    "<code>BankData.csv</code> を置き換えます\n"
    "(npm も管理者の権限も要りません。社内のミラーを使うときは環境変数 "
    "<code>MITSUKETAROU_REGISTRY</code> にそのアドレスを設定します)。")
set(MITSUKETAROU_ABOUT_FONT "表示には ＭＳ Ｐゴシックを使っています。")
configure_file(doc/about.html.in ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/about.html @ONLY)
if(EXISTS ${PROJECT_SOURCE_DIR}/LICENSE)
    configure_file(LICENSE ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/LICENSE.txt COPYONLY)
endif()
# The programs carry the C++ runtime, the MinGW-w64 runtime (threads among it) and zlib inside
# them; their licences ask for their notices to go with the programs.
set(notices ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/THIRD-PARTY-NOTICES.txt)
file(WRITE ${notices} "Parts of other projects built into the programs, with their licences.\n")
foreach(part
        "GCC runtime (libstdc++, libgcc)=/usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright"
        "MinGW-w64 runtime and winpthreads=/usr/share/doc/mingw-w64-common/copyright"
        "zlib=/usr/share/doc/libz-mingw-w64-dev/copyright")
    string(REGEX MATCH "^([^=]+)=(.*)$" ignored "${part}")
    if(NOT EXISTS "${CMAKE_MATCH_2}")
        message(FATAL_ERROR "${CMAKE_MATCH_2} not found (scripts/deps.sh installs it)")
    endif()
    file(READ "${CMAKE_MATCH_2}" text)
    file(APPEND ${notices} "\n\n==== ${CMAKE_MATCH_1} ====\n\n${text}")
endforeach()

include(CTest)
if(BUILD_TESTING)
    # GoogleTest from its Debian source, built by the cross compiler. The test lists are read
    # when the tests run, under Wine, not while building.
    set(MITSUKETAROU_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's source tree")
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(${MITSUKETAROU_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    if(NOT TARGET GTest::gtest)
        add_library(GTest::gtest ALIAS gtest)
        add_library(GTest::gtest_main ALIAS gtest_main)
    endif()
    set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
    add_subdirectory(tests)
endif()

# The portable folder's layout, which scripts/build-windows.sh zips and packs into the installer.
install(TARGETS mitsuketarou-search mitsuketarou-import ${MITSUKETAROU_WINDOW_PROGRAM}
    RUNTIME DESTINATION .)
install(FILES ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/BankData.csv ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/about.html
    ${MITSUKETAROU_DATA_LICENSE} ${notices} DESTINATION .)
if(EXISTS ${PROJECT_SOURCE_DIR}/LICENSE)
    install(FILES ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/LICENSE.txt DESTINATION .)
endif()
