# Cross-building for Windows with Debian's MinGW-w64 (the posix thread model,
# which std::thread and std::mutex need). VEXA_WINDOWS_ARCH: i686 or x86_64.
set(VEXA_WINDOWS_ARCH "$ENV{VEXA_WINDOWS_ARCH}" CACHE STRING "i686 or x86_64")
if(NOT VEXA_WINDOWS_ARCH MATCHES "^(i686|x86_64)$")
    message(FATAL_ERROR "Set VEXA_WINDOWS_ARCH to i686 or x86_64 (got '${VEXA_WINDOWS_ARCH}')")
endif()
set(_triplet "${VEXA_WINDOWS_ARCH}-w64-mingw32")

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${VEXA_WINDOWS_ARCH})
set(CMAKE_C_COMPILER ${_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${_triplet}-windres)
set(CMAKE_AR ${_triplet}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${_triplet}-gcc-ranlib-posix CACHE FILEPATH "")
set(CMAKE_OBJCOPY ${_triplet}-objcopy CACHE FILEPATH "")
set(CMAKE_STRIP ${_triplet}-strip CACHE FILEPATH "")

# The MinGW sysroot and our own prefix of cross-built libraries; the build
# machine's headers and libraries are never seen.
set(VEXA_WINDOWS_PREFIX "$ENV{VEXA_WINDOWS_PREFIX}" CACHE PATH "Prefix of the cross-built dependencies")
set(CMAKE_FIND_ROOT_PATH /usr/${_triplet} ${VEXA_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No runtime DLLs beside the plug-in: the C and C++ runtimes and winpthread
# are linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Static libraries only (zlib's import library would bring its DLL along),
# and pkg-config files from the prefix only.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
set(ENV{PKG_CONFIG_LIBDIR} "${VEXA_WINDOWS_PREFIX}/lib/pkgconfig:${VEXA_WINDOWS_PREFIX}/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
