# Runs one fuzz target on its corpus folder (where the run puts what it finds
# new) and its read-only folders, from the folder HERE (where the test starts),
# with the environment ENVIRONMENT and no other.
# A counted run (FRESH) starts from the same inputs in the same order and takes
# the same steps every time, on any machine: the corpus folder is emptied
# first; the read-only folders' files are handed over as a list sorted by name
# (libFuzzer would take a folder in the order the file system lists it, which
# differs from one file system to the next); every path is relative to the
# starting folder; and the target runs without address randomisation where the
# kernel lets setarch turn it off.
#   cmake -DTARGET=<program> -DOPTIONS=<flags> -DCORPUS=<folder> -DFOLDERS=<folders>
#         -DFRESH=ON|OFF -DSETARCH=<setarch> -DENVIRONMENT=<NAME=value...> -DHERE=<folder>
#         -P run_fuzz_target.cmake
# OPTIONS, FOLDERS and ENVIRONMENT are separated by "|".
string(REPLACE "|" ";" options "${OPTIONS}")
string(REPLACE "|" ";" folders "${FOLDERS}")
string(REPLACE "|" ";" environment "${ENVIRONMENT}")
file(RELATIVE_PATH target "${HERE}" "${TARGET}")
file(RELATIVE_PATH corpus "${HERE}" "${CORPUS}")
set(launcher)
if(FRESH)
  file(REMOVE_RECURSE "${CORPUS}")
  file(MAKE_DIRECTORY "${CORPUS}")
  set(inputs)
  foreach(folder IN LISTS folders)
    file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE "${HERE}" "${folder}/*")
    list(APPEND inputs ${found})
  endforeach()
  list(SORT inputs)
  list(JOIN inputs "," listed)
  file(WRITE "${CORPUS}.inputs" "${listed}")
  if(inputs)
    list(APPEND options "-seed_inputs=@${corpus}.inputs")
  endif()
  set(folders)
  execute_process(COMMAND "${SETARCH}" -R true RESULT_VARIABLE norandom OUTPUT_QUIET ERROR_QUIET)
  if(norandom EQUAL 0)
    set(launcher "${SETARCH}" -R)
  else()
    message(STATUS "setarch -R is not allowed here: the run keeps address randomisation")
  endif()
else()
  file(MAKE_DIRECTORY "${CORPUS}")
endif()
execute_process(COMMAND env -i PATH=/usr/bin:/bin ${environment} ${launcher} "./${target}" ${options} "${corpus}" ${folders}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TARGET} ended with ${result}")
endif()
