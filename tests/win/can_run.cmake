# Can this machine run the target's programs under Wine? Decided by trying: Wine's loader for
# the target is itself a program of the target's width, so running it once tells whether the
# kernel executes such programs (some kernels have 32-bit support switched off and answer "Exec
# format error"). Setting PARAGON_NO_32BIT=1 in the environment makes a 32-bit build behave as
# on such a machine, so that path can be seen anywhere.
# Leaves PARAGON_CANNOT_RUN empty when the tests can run, else the reason they cannot.
set(PARAGON_CANNOT_RUN "")
set(width "64-bit")
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(width "32-bit")
endif()
if(width STREQUAL "32-bit" AND "$ENV{PARAGON_NO_32BIT}")
  set(PARAGON_CANNOT_RUN "PARAGON_NO_32BIT is set: running as if this machine could not run "
                         "32-bit programs")
else()
  # Through bash, whose exec reports the kernel's refusal as such ("Exec format error") where
  # other launchers fall back to reading the program as a shell script.
  execute_process(COMMAND bash -c "exec \"$0\" --version" ${PARAGON_WINE_LOADER}
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE said)
  if(NOT status EQUAL 0)
    string(REGEX REPLACE "\n.*" "" said "${said}")
    set(PARAGON_CANNOT_RUN "this machine cannot run ${width} programs: ${said}")
  endif()
endif()
string(JOIN "" PARAGON_CANNOT_RUN ${PARAGON_CANNOT_RUN})

if(PARAGON_CANNOT_RUN AND width STREQUAL "64-bit")
  # Every x86-64 machine runs 64-bit Wine: not being able to is a broken install, not a skip.
  message(FATAL_ERROR "${PARAGON_CANNOT_RUN}")
endif()
if(PARAGON_CANNOT_RUN)
  message(NOTICE "${width} Windows tests skipped (${PARAGON_CANNOT_RUN}); the DLL's export "
                 "table, record sizes and declarations are still checked.")
endif()
