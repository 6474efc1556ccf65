# Link launcher for a MinGW (GNU ld, PE) executable linked with --gc-sections:
#   cmake -DWORK_DIR=<dir> [-DDWARF_FRAMES=OFF] -P KarveloPeUnwindGc.cmake -- <the link command>
#
# GNU ld's default PE script KEEPs every .pdata/.xdata (64-bit SEH unwind tables) and .eh_frame
# (32-bit DWARF frames) input section, and those refer to their functions: every function that has
# unwind data survives --gc-sections, used or not, including most of the static libstdc++'s string
# instantiations. This runs the link command again with a generated script (written to WORK_DIR)
# that keeps the unwind data of the functions found live and drops the rest:
#   1. the toolchain's own default script (ld --verbose, for exactly this command);
#   2. a link whose unwind sections keep nothing alive gives the functions reachable from code and
#      data alone;
#   3. a script that KEEPs the unwind sections of those functions (with them the personality
#      routine, the type information of catch clauses and what they reach), links again, and
#      repeats with the functions then found live until nothing new is, so that every function in
#      the image has its unwind data exactly as with the default script;
#   4. the command itself with the final script, checked to keep that same set.
# An object's plain unwind section (.pdata, .eh_frame without a function suffix) covers all its
# functions that have no section of their own: it is kept whenever anything of the object is.
#
# GCC writes one .eh_frame per object however its code is split, so a live function keeps the frames
# of its whole object and, through them, every function they describe (a quarter of a 32-bit program:
# the library's exception classes, its copy-on-write strings, std::random_device, ...).
# DWARF_FRAMES=OFF drops the DWARF frames altogether (crtbegin.o's list head and crtend.o's end
# marker stay): for a program in which no frame catches an exception, where a throw that finds no
# frames ends the program through std::terminate just as one that unwinds and finds no handler.
cmake_minimum_required(VERSION 3.20)

set(cmd)
set(seen_separator FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE 1 ${last})
  if(seen_separator)
    list(APPEND cmd "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} STREQUAL "--")
    set(seen_separator TRUE)
  endif()
endforeach()
list(FIND cmd "-o" out_index)
if(NOT WORK_DIR OR out_index LESS 0)
  message(FATAL_ERROR "usage: cmake -DWORK_DIR=<dir> -P KarveloPeUnwindGc.cmake -- <link command with -o>")
endif()
math(EXPR out_index "${out_index} + 1")
file(MAKE_DIRECTORY "${WORK_DIR}")

# The command with its output redirected into WORK_DIR.
set(trial_cmd ${cmd})
list(REMOVE_AT trial_cmd ${out_index})
list(INSERT trial_cmd ${out_index} "${WORK_DIR}/trial.exe")

function(link_with script map_file result_var)
  execute_process(COMMAND ${ARGN} -Wl,-T,${script} -Wl,-Map,${map_file} -Wl,--no-demangle
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result_var} ${rc} PARENT_SCOPE)
  set(link_output "${out}${err}" PARENT_SCOPE)
endfunction()

# The .text input sections of a map that hold code, as "<file>|<section>" lines.
function(live_sections map_file result_var)
  file(READ "${map_file}" map)
  string(FIND "${map}" "\nLinker script and memory map" start)
  string(SUBSTRING "${map}" ${start} -1 map)
  string(FIND "${map}" "\n.text " start)
  if(start LESS 0)
    message(FATAL_ERROR "no .text output section in ${map_file}")
  endif()
  math(EXPR start "${start} + 1")
  string(SUBSTRING "${map}" ${start} -1 map)
  string(FIND "${map}" "\n." end)
  string(SUBSTRING "${map}" 0 ${end} map)
  # Characters that CMake lists treat specially do not occur in file or section names here.
  string(REGEX REPLACE "[][;\\\\]" "" map "${map}")
  string(REPLACE "\n" ";" lines "${map}")
  set(pending "")
  set(result)
  foreach(line IN LISTS lines)
    if(line MATCHES "^ (\\.text[^ ]*)$")
      set(pending "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^ (\\.text[^ ]*)? +0x[0-9a-f]+ +0x([0-9a-f]+) (.+)$")
      set(section "${CMAKE_MATCH_1}")
      set(size "${CMAKE_MATCH_2}")
      set(file "${CMAKE_MATCH_3}")
      if(section STREQUAL "")
        set(section "${pending}")
      endif()
      # A link-time-optimised object has a new temporary name in each link.
      if(file MATCHES "[/\\\\][^/\\\\]*(\\.ltrans[0-9]+\\.ltrans\\.o)$")
        set(file "*${CMAKE_MATCH_1}")
      endif()
      if(NOT section STREQUAL "" AND NOT size MATCHES "^0+$")
        list(APPEND result "${file}|${section}")
      endif()
      set(pending "")
    else()
      set(pending "")
    endif()
  endforeach()
  if(NOT result)
    message(FATAL_ERROR "no code found in ${map_file}")
  endif()
  list(REMOVE_DUPLICATES result)
  list(SORT result)
  set(${result_var} "${result}" PARENT_SCOPE)
endfunction()

# The default script, as the command's own ld prints it.
execute_process(COMMAND ${trial_cmd} -Wl,--verbose RESULT_VARIABLE rc OUTPUT_VARIABLE verbose ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "link failed:\n${verbose}${err}")
endif()
string(FIND "${verbose}" "\n==================================================\n" start)
string(FIND "${verbose}" "\n==================================================\n" end REVERSE)
if(start LESS 0 OR end LESS_EQUAL start)
  message(FATAL_ERROR "ld --verbose printed no default linker script")
endif()
math(EXPR start "${start} + 52")
math(EXPR length "${end} - ${start} + 1")
string(SUBSTRING "${verbose}" ${start} ${length} default_script)

# The unwind sections the default script keeps (64-bit: .pdata, .xdata; 32-bit: .eh_frame, .pdata),
# each KEEP statement ahead of the /DISCARD/ that takes what the generated statements leave.
set(kinds)
string(FIND "${default_script}" "/DISCARD/ :\n  {\n" discard_at)
foreach(kind .pdata .xdata .eh_frame)
  string(REPLACE "." "\\." escaped "${kind}")
  set(keep_regex_${kind} "KEEP *\\(\\*\\(${escaped}\\*\\)\\)")
  string(REGEX MATCH "${keep_regex_${kind}}" found "${default_script}")
  if(found)
    string(FIND "${default_script}" "${found}" found_at)
    if(discard_at LESS found_at)
      message(FATAL_ERROR "the default linker script has no /DISCARD/ after its ${kind} statement")
    endif()
    list(APPEND kinds ${kind})
  endif()
endforeach()
if(NOT kinds)
  message(FATAL_ERROR "the default linker script keeps no unwind sections")
endif()

# 2. Unwind sections that keep nothing alive (ld still places .pdata and .xdata; their references
#    to dropped functions fail, which does not matter for the map).
set(probe_script "${default_script}")
foreach(kind IN LISTS kinds)
  string(REGEX REPLACE "${keep_regex_${kind}}" "*(${kind}*)" probe_script "${probe_script}")
endforeach()
file(WRITE "${WORK_DIR}/probe.x" "${probe_script}")
link_with("${WORK_DIR}/probe.x" "${WORK_DIR}/probe.map" rc ${trial_cmd} -Wl,--noinhibit-exec)
if(NOT EXISTS "${WORK_DIR}/probe.map")
  message(FATAL_ERROR "the probing link wrote no map:\n${link_output}")
endif()
live_sections("${WORK_DIR}/probe.map" live)

# 3. The script keeping the unwind data of the sections in `live`.
function(write_script live path)
  set(files)
  foreach(entry IN LISTS live)
    string(REGEX MATCH "^(.*)\\|\\.text(.*)$" ignored "${entry}")
    set(file "${CMAKE_MATCH_1}")
    set(suffix "${CMAKE_MATCH_2}")
    # "archive(member)" in a map is "archive:member" in a script.
    if(file MATCHES "^(.*)\\(([^()]*)\\)$")
      set(file "${CMAKE_MATCH_1}:${CMAKE_MATCH_2}")
    endif()
    list(FIND files "${file}" index)
    if(index LESS 0)
      list(LENGTH files index)
      list(APPEND files "${file}")
      set(suffixes_${index} "")
    endif()
    if(NOT suffix STREQUAL "")
      list(APPEND suffixes_${index} "${suffix}")
    endif()
  endforeach()
  set(script "${default_script}")
  foreach(kind IN LISTS kinds)
    set(keeps "")
    # The frame list runs from crtbegin.o's .eh_frame to crtend.o's end marker.
    if(kind STREQUAL ".eh_frame")
      string(APPEND keeps "    KEEP(*crtbegin.o(.eh_frame))\n")
    endif()
    set(index 0)
    set(kept_files "${files}")
    if(kind STREQUAL ".eh_frame" AND DEFINED DWARF_FRAMES AND NOT DWARF_FRAMES)
      set(kept_files "")
    endif()
    foreach(file IN LISTS kept_files)
      if(NOT (kind STREQUAL ".eh_frame" AND file MATCHES "crt(begin|end)\\.o$"))
        set(sections "${kind}")
        foreach(suffix IN LISTS suffixes_${index})
          string(APPEND sections " ${kind}${suffix}")
        endforeach()
        if(file MATCHES "^\\*")
          string(APPEND keeps "    KEEP(${file}(${sections}))\n")
        else()
          string(APPEND keeps "    KEEP(\"${file}\"(${sections}))\n")
        endif()
      endif()
      math(EXPR index "${index} + 1")
    endforeach()
    if(kind STREQUAL ".eh_frame")
      string(APPEND keeps "    KEEP(*crtend.o(.eh_frame))\n")
    endif()
    string(REGEX REPLACE " *${keep_regex_${kind}}\n" "${keeps}" script "${script}")
  endforeach()
  string(REPLACE "/DISCARD/ :\n  {\n"
    "/DISCARD/ :\n  {\n    *(.pdata .pdata$* .pdata.* .xdata .xdata$* .xdata.* .eh_frame .eh_frame$* .eh_frame.*)\n"
    script "${script}")
  file(WRITE "${path}" "${script}")
endfunction()

set(round 0)
while(TRUE)
  math(EXPR round "${round} + 1")
  if(round GREATER 20)
    message(FATAL_ERROR "the set of live functions did not settle")
  endif()
  write_script("${live}" "${WORK_DIR}/trial.x")
  link_with("${WORK_DIR}/trial.x" "${WORK_DIR}/trial.map" rc ${trial_cmd})
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "link failed:\n${link_output}")
  endif()
  live_sections("${WORK_DIR}/trial.map" found)
  if(found STREQUAL live)
    break()
  endif()
  set(live "${found}")
endwhile()

# 4. The command itself.
file(RENAME "${WORK_DIR}/trial.x" "${WORK_DIR}/unwind-gc.x")
link_with("${WORK_DIR}/unwind-gc.x" "${WORK_DIR}/unwind-gc.map" rc ${cmd})
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "link failed:\n${link_output}")
endif()
live_sections("${WORK_DIR}/unwind-gc.map" found)
if(NOT found STREQUAL live)
  message(FATAL_ERROR "the final link kept other functions than the settled script")
endif()
file(REMOVE "${WORK_DIR}/trial.exe" "${WORK_DIR}/trial.map" "${WORK_DIR}/probe.map")
