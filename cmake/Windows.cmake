# What the Windows build (cmake/MinGW-w64.cmake) adds to the window program: its icon, manifest
# and version, the about page and the licences beside the programs, and the portable folder's
# layout.
#
# The programs and the files that go beside them gather in bin/, laid out as the portable folder
# and the installer have them: every file in one folder, BankData.csv next to the programs.

# The window's icon (its XPM as a 32 x 32, 16-colour icon), manifest and version.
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
# The about page lies beside the program.
target_compile_definitions(window PRIVATE MITSUKETAROU_HOME_PAGE=""
    MITSUKETAROU_ABOUT_INSTALLED="about.html" MITSUKETAROU_ABOUT_BUILT="about.html")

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

# The portable folder's layout, which scripts/build-windows.sh zips and packs into the installer.
install(TARGETS mitsuketarou-search mitsuketarou-import mitsuketarou
    RUNTIME DESTINATION .)
install(FILES ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/BankData.csv
    ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/BankHistory.csv ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/about.html
    ${MITSUKETAROU_DATA_LICENSE} ${notices} DESTINATION .)
if(EXISTS ${PROJECT_SOURCE_DIR}/LICENSE)
    install(FILES ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/LICENSE.txt DESTINATION .)
endif()
