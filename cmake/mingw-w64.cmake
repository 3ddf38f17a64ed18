# Cross build for Windows with MinGW-w64 (Debian: g++-mingw-w64-x86-64, or
# g++-mingw-w64-i686 with -DVARNEK_MINGW_TRIPLET=i686-w64-mingw32).
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DVARNEK_TESTS=OFF
# The unit tests (GoogleTest built from /usr/src/googletest, package googletest):
#   cmake -S . -B build-windows-tests -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(VARNEK_MINGW_TRIPLET x86_64-w64-mingw32 CACHE STRING "MinGW-w64 target triplet")
if(VARNEK_MINGW_TRIPLET MATCHES "^i686")
  set(CMAKE_SYSTEM_PROCESSOR x86)
else()
  set(CMAKE_SYSTEM_PROCESSOR AMD64)
endif()

# "-posix" picks Debian's compilers of the POSIX thread model, whose C++
# library has std::thread and std::mutex (varnek-tree's --jobs and
# GoogleTest need them); "" would pick the Win32 model, which has neither.
set(VARNEK_MINGW_SUFFIX "-posix" CACHE STRING "Suffix of the MinGW-w64 compiler names")
set(CMAKE_C_COMPILER ${VARNEK_MINGW_TRIPLET}-gcc${VARNEK_MINGW_SUFFIX})
set(CMAKE_CXX_COMPILER ${VARNEK_MINGW_TRIPLET}-g++${VARNEK_MINGW_SUFFIX})
set(CMAKE_RC_COMPILER ${VARNEK_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VARNEK_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# zlib from Debian's libz-mingw-w64-dev, linked in: the programs start
# under Wine and on Windows without zlib1.dll.
set(ZLIB_USE_STATIC_LIBS ON)
# Every program links its runtime in (libstdc++, libgcc, winpthread), so that
# none needs the MinGW DLLs next to it.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# nlohmann-json is header-only and the same for every target, but Debian
# installs it under /usr, outside the MinGW root, and its package files name
# /usr/include, which must not reach the cross compiler (glibc's headers are
# there).  So the build folder gets a prefix of its own holding links to the
# package files and to the nlohmann headers alone: the package files compute
# their include folder from where they are found, which is this prefix.
set(VARNEK_JSON_PREFIX ${CMAKE_BINARY_DIR}/mingw-json)
if(EXISTS /usr/share/cmake/nlohmann_json/nlohmann_jsonConfig.cmake
   AND NOT EXISTS ${VARNEK_JSON_PREFIX}/include/nlohmann)
  file(MAKE_DIRECTORY ${VARNEK_JSON_PREFIX}/include ${VARNEK_JSON_PREFIX}/share/cmake/nlohmann_json)
  file(CREATE_LINK /usr/include/nlohmann ${VARNEK_JSON_PREFIX}/include/nlohmann SYMBOLIC)
  foreach(part Config ConfigVersion Targets)
    file(CREATE_LINK /usr/share/cmake/nlohmann_json/nlohmann_json${part}.cmake
      ${VARNEK_JSON_PREFIX}/share/cmake/nlohmann_json/nlohmann_json${part}.cmake SYMBOLIC)
  endforeach()
endif()
set(nlohmann_json_DIR ${VARNEK_JSON_PREFIX}/share/cmake/nlohmann_json CACHE PATH
  "nlohmann-json's package files, as seen by the cross build")

# Boost's headers the same way: a folder holding a link to /usr/include/boost alone.
set(VARNEK_BOOST_PREFIX ${CMAKE_BINARY_DIR}/mingw-boost)
if(EXISTS /usr/include/boost/multiprecision/cpp_int.hpp AND NOT EXISTS ${VARNEK_BOOST_PREFIX}/include/boost)
  file(MAKE_DIRECTORY ${VARNEK_BOOST_PREFIX}/include)
  file(CREATE_LINK /usr/include/boost ${VARNEK_BOOST_PREFIX}/include/boost SYMBOLIC)
endif()
set(VARNEK_BOOST_INCLUDE_DIR ${VARNEK_BOOST_PREFIX}/include CACHE PATH "Boost's headers, as seen by the cross build")

# Lets CTest and add_custom_command run the built programs where Wine is.
find_program(VARNEK_WINE NAMES wine wine64)
if(VARNEK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VARNEK_WINE})
endif()
