# Shared part of the two MinGW-w64 toolchain files.
# The win32 thread model: the launcher starts no threads of its own, and the POSIX model would link
# 26 KB of winpthread into it.
set(CMAKE_C_COMPILER ${KARVELO_MINGW_PREFIX}-gcc-win32)
set(CMAKE_CXX_COMPILER ${KARVELO_MINGW_PREFIX}-g++-win32)
set(CMAKE_RC_COMPILER ${KARVELO_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${KARVELO_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# No MinGW DLLs beside the executables.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
