# Copies one framework file and applies patches to the copy, in order, for the build.
#   cmake -DPATCH_PROGRAM=... -DORIGINAL=... -DPATCH_FILE=<file>[|<file>...] -DOUTPUT=... -P apply-patch.cmake
# Each patch must apply without fuzz; anything else stops the build, and no
# stale output is left behind for a later build to pick up.

foreach(var PATCH_PROGRAM ORIGINAL PATCH_FILE OUTPUT)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "apply-patch.cmake: ${var} is not set")
    endif()
endforeach()

if(NOT EXISTS "${ORIGINAL}")
    message(FATAL_ERROR "The framework file to patch is missing: ${ORIGINAL}")
endif()

file(REMOVE "${OUTPUT}")
get_filename_component(output_dir "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${output_dir}")
set(work "${OUTPUT}.patching")
file(REMOVE "${work}" "${work}.orig" "${work}.rej")
file(COPY_FILE "${ORIGINAL}" "${work}")

string(REPLACE "|" ";" patch_files "${PATCH_FILE}")
foreach(patch_file IN LISTS patch_files)
    execute_process(
        COMMAND "${PATCH_PROGRAM}" --batch --forward --fuzz=0 --no-backup-if-mismatch
                --reject-file=- "${work}" "${patch_file}"
        RESULT_VARIABLE result
        OUTPUT_VARIABLE output
        ERROR_VARIABLE output)

    if(NOT result EQUAL 0)
        file(REMOVE "${work}")
        message(FATAL_ERROR
            "\n${patch_file}\nno longer applies to\n${ORIGINAL}\n"
            "The installed framework differs from the one the fix was made for: "
            "check whether it still needs the fix and rework the patch.\n${output}")
    endif()
endforeach()

file(RENAME "${work}" "${OUTPUT}")
