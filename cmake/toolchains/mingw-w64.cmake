# Cross-building for 64-bit Windows with Debian's MinGW-w64 (posix threads).
# The Windows libraries come from two install prefixes: the SDK (Qt, libcurl),
# RAVELIN_WINDOWS_SDK, and the formats layer (the document readers' libraries),
# RAVELIN_WINDOWS_FORMATS, each on the command line or in the environment.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

if(NOT RAVELIN_WINDOWS_SDK AND DEFINED ENV{RAVELIN_WINDOWS_SDK})
  set(RAVELIN_WINDOWS_SDK "$ENV{RAVELIN_WINDOWS_SDK}")
endif()
if(NOT RAVELIN_WINDOWS_FORMATS AND DEFINED ENV{RAVELIN_WINDOWS_FORMATS})
  set(RAVELIN_WINDOWS_FORMATS "$ENV{RAVELIN_WINDOWS_FORMATS}")
endif()
# try_compile projects get the toolchain file again but not the cache.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES RAVELIN_WINDOWS_SDK RAVELIN_WINDOWS_FORMATS)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${RAVELIN_WINDOWS_SDK} ${RAVELIN_WINDOWS_FORMATS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config must not offer the build machine's libraries.
set(ENV{PKG_CONFIG_LIBDIR} "${RAVELIN_WINDOWS_SDK}/lib/pkgconfig:${RAVELIN_WINDOWS_FORMATS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
