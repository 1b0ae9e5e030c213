# Cross-builds the Windows programs (64-bit) with Debian's MinGW-w64 and runs their tests under
# Wine:
#
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/MinGW-w64.cmake
#
# The posix flavour of the compiler brings std::thread and std::mutex. Everything links
# statically, so the programs need nothing beyond the DLLs every Windows has.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MITSUKETAROU_MINGW_TRIPLET x86_64-w64-mingw32)
find_program(CMAKE_CXX_COMPILER NAMES ${MITSUKETAROU_MINGW_TRIPLET}-g++-posix REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${MITSUKETAROU_MINGW_TRIPLET}-gcc-posix REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${MITSUKETAROU_MINGW_TRIPLET}-windres REQUIRED)

# Libraries and headers for Windows come only from the cross root; programs run at build time
# (the CP932 table maker) are the build machine's own.
set(CMAKE_FIND_ROOT_PATH /usr/${MITSUKETAROU_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Unicode entry points and no <windows.h> min/max macros in our code.
set(CMAKE_CXX_FLAGS_INIT "-DUNICODE -D_UNICODE -DWIN32_LEAN_AND_MEAN -DNOMINMAX")

# CTest and gtest_discover_tests run the programs under Wine, through a script that keeps Wine's
# own diagnostics out of the programs' output. WINEPREFIX comes from the caller (the test command
# makes a fresh one for its run).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/WineRun.sh)
