# The framework for the Windows cross-build: Debian's JUCE modules and CMake
# helpers, with the modules seen through a tree of links in the build tree so
# that a patched copy of a file can stand in for the installed one (the same
# way the plug-in clients are patched, see plugins/CMakeLists.txt). juceaide
# is the build machine's.

file(GLOB _vexa_juce_configs "/usr/lib/*/cmake/JUCE-7.0.5/JUCEConfig.cmake")
list(LENGTH _vexa_juce_configs _count)
if(NOT _count EQUAL 1)
    message(FATAL_ERROR "Debian's JUCE 7.0.5 (juce-modules-source) is not installed: found '${_vexa_juce_configs}'")
endif()
get_filename_component(_vexa_juce_cmake "${_vexa_juce_configs}" DIRECTORY)
get_filename_component(_vexa_juceaide "${_vexa_juce_cmake}/../../juce/juceaide" ABSOLUTE)
set(_vexa_installed_modules /usr/share/juce/modules)

if(NOT TARGET juce::juceaide)
    add_executable(juce::juceaide IMPORTED)
    set_target_properties(juce::juceaide PROPERTIES IMPORTED_LOCATION "${_vexa_juceaide}")
endif()
set(JUCE_MODULES_DIR "${PROJECT_BINARY_DIR}/framework-modules" CACHE INTERNAL "The framework's modules, as compiled")
include("${_vexa_juce_cmake}/JUCEModuleSupport.cmake")
include("${_vexa_juce_cmake}/JUCEUtils.cmake")

# file -> patches applied to it, in order
set(_vexa_framework_patches
    "juce_core/native/juce_win32_ComSmartPtr.h|${PROJECT_SOURCE_DIR}/patches/juce-mingw32-uuidof.patch")

file(REMOVE_RECURSE "${JUCE_MODULES_DIR}")
execute_process(COMMAND cp -as "${_vexa_installed_modules}" "${JUCE_MODULES_DIR}" RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
    message(FATAL_ERROR "Could not link the framework's modules into ${JUCE_MODULES_DIR}")
endif()
find_program(VEXA_PATCH_PROGRAM patch REQUIRED)
foreach(_entry IN LISTS _vexa_framework_patches)
    string(REPLACE "|" ";" _parts "${_entry}")
    list(POP_FRONT _parts _file)
    list(JOIN _parts "|" _patch_files)
    file(REMOVE "${JUCE_MODULES_DIR}/${_file}")
    execute_process(COMMAND "${CMAKE_COMMAND}"
            "-DPATCH_PROGRAM=${VEXA_PATCH_PROGRAM}"
            "-DORIGINAL=${_vexa_installed_modules}/${_file}"
            "-DPATCH_FILES=${_patch_files}"
            "-DOUTPUT=${JUCE_MODULES_DIR}/${_file}"
            -P "${PROJECT_SOURCE_DIR}/patches/apply-patch.cmake"
        RESULT_VARIABLE _result)
    if(NOT _result EQUAL 0)
        message(FATAL_ERROR "Patching ${_file} failed")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_parts} "${_vexa_installed_modules}/${_file}")
endforeach()

foreach(_module IN ITEMS juce_analytics juce_audio_basics juce_audio_devices juce_audio_formats
        juce_audio_plugin_client juce_audio_processors juce_audio_utils juce_box2d juce_core
        juce_cryptography juce_data_structures juce_dsp juce_events juce_graphics juce_gui_basics
        juce_gui_extra juce_opengl juce_osc juce_product_unlocking juce_video)
    juce_add_module("${JUCE_MODULES_DIR}/${_module}" ALIAS_NAMESPACE juce)
endforeach()
