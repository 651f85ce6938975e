# Runs one fuzz target on its corpus folder (where the run puts what it finds
# new) and its read-only folders. A counted run (FRESH) empties that folder
# first and runs without address randomisation (SETARCH -R), so that it
# starts from the same inputs and takes the same steps every time.
#   cmake -DTARGET=<program> -DOPTIONS=<flags> -DCORPUS=<folder> -DFOLDERS=<folders>
#         -DFRESH=ON|OFF -DSETARCH=<setarch> -P run_fuzz_target.cmake
# OPTIONS and FOLDERS are separated by "|".
set(launcher)
if(FRESH)
  file(REMOVE_RECURSE "${CORPUS}")
  set(launcher "${SETARCH}" -R)
endif()
file(MAKE_DIRECTORY "${CORPUS}")
string(REPLACE "|" ";" options "${OPTIONS}")
string(REPLACE "|" ";" folders "${FOLDERS}")
execute_process(COMMAND ${launcher} "${TARGET}" ${options} "${CORPUS}" ${folders} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TARGET} ended with ${result}")
endif()
