# karvelo_add_launcher(NAME <name> CONFIG <properties file> [JAR <jar>] [ICON <ico>] [SPLASH <image>]
#                      [LAUNCHER <target>]
#                      [PRODUCT_NAME <text>] [PRODUCT_VERSION <1.2.3>] [FILE_VERSION <1.2.3>]
#                      [COMPANY <text>] [DESCRIPTION <text>] [COPYRIGHT <text>] [DEPENDS <targets>...])
# Makes ${CMAKE_BINARY_DIR}/<name> (plus the build's executable suffix): a copy of the build's
# launcher `karvelo` carrying that configuration, archive and icon (Windows builds only: the native
# launcher has none) and splash image (PNG, GIF or JPEG), rebuilt when any of them changes. The target is called <name>_packing; DEPENDS
# names targets that produce the inputs. The version values become the executable's version
# information (Windows builds), as karvelo-pack's --product-name ... --copyright options. LAUNCHER packs another marked program in place of `karvelo`
# (tests use it to read the resources back).
#
# Packing runs on the build machine. A cross build cannot run its own karvelo-pack.exe, so it
# compiles a host copy of the packer (standard C++ only) with the machine's compiler, unless
# KARVELO_HOST_PACKER names one already built (the native tree's, in a run that builds it anyway).
set(KARVELO_HOST_PACKER "" CACHE FILEPATH "a karvelo-pack built for this machine, used to pack in a cross build")
if(CMAKE_CROSSCOMPILING AND KARVELO_HOST_PACKER)
  # Copied to where a host packer built here would be, which scripts and users name.
  set(KARVELO_HOST_PACK ${CMAKE_BINARY_DIR}/host/karvelo-pack)
  add_custom_command(
    OUTPUT ${KARVELO_HOST_PACK}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host
    COMMAND ${CMAKE_COMMAND} -E copy ${KARVELO_HOST_PACKER} ${KARVELO_HOST_PACK}
    DEPENDS ${KARVELO_HOST_PACKER}
    COMMENT "Taking the host packer from ${KARVELO_HOST_PACKER}"
    VERBATIM)
  add_custom_target(karvelo_host_pack DEPENDS ${KARVELO_HOST_PACK})
elseif(CMAKE_CROSSCOMPILING)
  find_program(KARVELO_HOST_CXX NAMES c++ g++ clang++ REQUIRED)
  file(GLOB KARVELO_HOST_PACK_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_LIST_DIR}/../tools/pack/*.cpp ${CMAKE_CURRENT_LIST_DIR}/../tools/pack/*.h
    ${CMAKE_CURRENT_LIST_DIR}/../tools/pack/os/*.h ${CMAKE_CURRENT_LIST_DIR}/../tools/pack/os/*_posix.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../src/format/*.cpp ${CMAKE_CURRENT_LIST_DIR}/../src/format/*.h)
  set(KARVELO_HOST_PACK ${CMAKE_BINARY_DIR}/host/karvelo-pack)
  set(host_sources ${KARVELO_HOST_PACK_SOURCES})
  list(FILTER host_sources INCLUDE REGEX "\\.cpp$")
  add_custom_command(
    OUTPUT ${KARVELO_HOST_PACK}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host
    COMMAND ${KARVELO_HOST_CXX} -std=c++17 -O2 -Wall -Wextra -Werror
            -I${CMAKE_CURRENT_LIST_DIR}/../src ${host_sources} -o ${KARVELO_HOST_PACK}
    DEPENDS ${KARVELO_HOST_PACK_SOURCES}
    COMMENT "Building the host packer"
    VERBATIM)
  add_custom_target(karvelo_host_pack DEPENDS ${KARVELO_HOST_PACK})
endif()

function(karvelo_add_launcher)
  set(version_keys PRODUCT_NAME PRODUCT_VERSION FILE_VERSION COMPANY DESCRIPTION COPYRIGHT)
  cmake_parse_arguments(L "" "NAME;CONFIG;JAR;ICON;SPLASH;LAUNCHER;${version_keys}" "DEPENDS" ${ARGN})
  if(NOT L_NAME OR NOT L_CONFIG)
    message(FATAL_ERROR "karvelo_add_launcher needs NAME and CONFIG")
  endif()
  set(output ${CMAKE_BINARY_DIR}/${L_NAME}${CMAKE_EXECUTABLE_SUFFIX})
  get_filename_component(config ${L_CONFIG} ABSOLUTE)
  if(NOT L_LAUNCHER)
    set(L_LAUNCHER karvelo)
  endif()
  set(args --launcher $<TARGET_FILE:${L_LAUNCHER}> --config ${config})
  set(inputs ${config})
  if(NOT WIN32)
    unset(L_ICON)
  endif()
  foreach(kind JAR ICON SPLASH)
    if(L_${kind})
      get_filename_component(file ${L_${kind}} ABSOLUTE)
      string(TOLOWER ${kind} option)
      list(APPEND args --${option} ${file})
      list(APPEND inputs ${file})
    endif()
  endforeach()
  if(WIN32)
    foreach(key ${version_keys})
      if(DEFINED L_${key})
        string(TOLOWER ${key} option)
        string(REPLACE "_" "-" option ${option})
        list(APPEND args --${option} ${L_${key}})
      endif()
    endforeach()
  endif()
  if(CMAKE_CROSSCOMPILING)
    set(packer ${KARVELO_HOST_PACK})
    list(APPEND L_DEPENDS karvelo_host_pack ${KARVELO_HOST_PACK})
  else()
    set(packer $<TARGET_FILE:karvelo-pack>)
    list(APPEND L_DEPENDS karvelo-pack)
  endif()
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${packer} ${args} -o ${output}
    DEPENDS ${L_LAUNCHER} ${inputs} ${L_DEPENDS}
    COMMENT "Packing ${L_NAME}${CMAKE_EXECUTABLE_SUFFIX}"
    VERBATIM)
  # Not named <name> itself: natively the output file has that name, and make would take the
  # target for a rule that depends on itself.
  add_custom_target(${L_NAME}_packing ALL DEPENDS ${output})
endfunction()
