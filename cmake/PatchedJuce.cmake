# The framework, as Debian ships it (juce-modules-source) with the fixes in patches/juce
# applied, the way a distribution carries fixes that upstream made in later releases.
#
# At configure time Debian's module folder is copied into the build tree and every
# patch is applied to the copy; all targets then build from the copy. The copy is made
# again only when a patch, the set of patches or Debian's files change, so configuring
# again is cheap and leaves the build alone.
#
# Debian's JUCEConfig.cmake always adds the modules from its own folder (and its check
# for modules defined beforehand is broken), so find_package(JUCE) is not used: its
# work is done here with the helper scripts from its CMake folder.

include_guard(GLOBAL)

set(PLINDO2_JUCE_MODULES_SOURCE "/usr/share/juce/modules" CACHE PATH
    "Debian's framework modules (package juce-modules-source)")

file(GLOB _plindo2_juce_cmake_candidates LIST_DIRECTORIES true
    "/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/cmake/JUCE-*"
    "/usr/lib/*/cmake/JUCE-*"
    "/usr/lib/cmake/JUCE-*")
find_path(PLINDO2_JUCE_CMAKE_DIR JUCEUtils.cmake
    PATHS ${_plindo2_juce_cmake_candidates}
    NO_DEFAULT_PATH
    DOC "The framework's CMake helpers (package juce-modules-source)")
find_program(PLINDO2_JUCEAIDE juceaide
    PATHS "/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/juce" "/usr/lib/juce"
    NO_DEFAULT_PATH
    DOC "The framework's build helper (package juce-modules-source)")
find_program(PLINDO2_PATCH_PROGRAM patch DOC "patch(1), applies patches/juce")

foreach(_plindo2_required PLINDO2_JUCE_CMAKE_DIR PLINDO2_JUCEAIDE PLINDO2_PATCH_PROGRAM)
    if(NOT ${_plindo2_required})
        message(FATAL_ERROR "${_plindo2_required} not found: run scripts/install-deps.sh")
    endif()
endforeach()

if(NOT EXISTS "${PLINDO2_JUCE_MODULES_SOURCE}/juce_core/juce_core.h")
    message(FATAL_ERROR "No framework modules in ${PLINDO2_JUCE_MODULES_SOURCE}: run scripts/install-deps.sh")
endif()

# The files a patch changes, from its "+++ b/<path>" lines.
function(_plindo2_files_in_patch patch_file out_var)
    file(STRINGS "${patch_file}" targets REGEX "^\\+\\+\\+ ")
    set(result)

    foreach(line IN LISTS targets)
        string(REGEX REPLACE "^\\+\\+\\+ [^/]*/([^\t ]*).*" "\\1" path "${line}")
        list(APPEND result "${path}")
    endforeach()

    set(${out_var} ${result} PARENT_SCOPE)
endfunction()

function(_plindo2_make_patched_juce source_dir patches_dir copy_dir)
    file(GLOB patches CONFIGURE_DEPENDS "${patches_dir}/*.patch")
    list(SORT patches)
    # An edited patch makes the next build configure again (and so re-copy).
    set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patches})

    # What the copy depends on: every patch's text and every framework file's time
    # (a package update replaces files).
    set(fingerprint "source ${source_dir}\n")

    foreach(patch IN LISTS patches)
        file(SHA256 "${patch}" hash)
        get_filename_component(name "${patch}" NAME)
        string(APPEND fingerprint "patch ${name} ${hash}\n")
    endforeach()

    file(GLOB_RECURSE framework_files "${source_dir}/*")
    list(SORT framework_files)

    foreach(file IN LISTS framework_files)
        file(TIMESTAMP "${file}" time "%s" UTC)
        string(APPEND fingerprint "${file} ${time}\n")
    endforeach()

    string(SHA256 fingerprint_hash "${fingerprint}")
    set(stamp_file "${copy_dir}.stamp")
    set(patched_list_file "${copy_dir}.patched-files")

    if(EXISTS "${stamp_file}" AND EXISTS "${copy_dir}")
        file(READ "${stamp_file}" previous_hash)

        if(previous_hash STREQUAL fingerprint_hash)
            return()
        endif()
    endif()

    message(STATUS "Copying the framework modules into ${copy_dir} and applying ${patches_dir}")

    set(previously_patched)

    if(EXISTS "${patched_list_file}")
        file(STRINGS "${patched_list_file}" previously_patched)
    endif()

    file(REMOVE "${stamp_file}")
    set(work_dir "${copy_dir}.partial")
    file(REMOVE_RECURSE "${work_dir}")
    file(MAKE_DIRECTORY "${work_dir}")
    # Unpatched files keep Debian's times, so a fresh copy rebuilds nothing by itself.
    file(COPY "${source_dir}/" DESTINATION "${work_dir}")

    set(patched_files)

    foreach(patch IN LISTS patches)
        execute_process(
            COMMAND "${PLINDO2_PATCH_PROGRAM}" --batch --forward --strip=1 --no-backup-if-mismatch
                    --directory "${work_dir}" --input "${patch}"
            RESULT_VARIABLE result
            OUTPUT_VARIABLE output
            ERROR_VARIABLE output)

        if(NOT result EQUAL 0)
            message(FATAL_ERROR "The framework patch ${patch} does not apply to ${source_dir}:\n${output}")
        endif()

        _plindo2_files_in_patch("${patch}" files)
        list(APPEND patched_files ${files})
    endforeach()

    # Objects built from a file that a patch changes now, or changed before, must be
    # rebuilt when its text differs from the previous copy's: such a file gets a new
    # time, an unchanged one keeps the previous copy's.
    set(changed_files ${patched_files} ${previously_patched})
    list(REMOVE_DUPLICATES changed_files)

    foreach(file IN LISTS changed_files)
        set(new_file "${work_dir}/${file}")
        set(old_file "${copy_dir}/${file}")

        if(NOT EXISTS "${new_file}")
            continue()
        endif()

        if(EXISTS "${old_file}")
            file(SHA256 "${new_file}" new_hash)
            file(SHA256 "${old_file}" old_hash)

            if(new_hash STREQUAL old_hash)
                get_filename_component(folder "${new_file}" DIRECTORY)
                file(COPY "${old_file}" DESTINATION "${folder}")
                continue()
            endif()
        endif()

        file(TOUCH_NOCREATE "${new_file}")
    endforeach()

    file(REMOVE_RECURSE "${copy_dir}")
    file(RENAME "${work_dir}" "${copy_dir}")
    list(REMOVE_DUPLICATES patched_files)
    string(REPLACE ";" "\n" patched_text "${patched_files}")
    file(WRITE "${patched_list_file}" "${patched_text}\n")
    file(WRITE "${stamp_file}" "${fingerprint_hash}")
endfunction()

set(PLINDO2_JUCE_PATCHES_DIR "${CMAKE_CURRENT_LIST_DIR}/../patches/juce")
get_filename_component(PLINDO2_JUCE_PATCHES_DIR "${PLINDO2_JUCE_PATCHES_DIR}" ABSOLUTE)
set(PLINDO2_JUCE_MODULES_DIR "${CMAKE_BINARY_DIR}/juce-patched/modules")

_plindo2_make_patched_juce("${PLINDO2_JUCE_MODULES_SOURCE}" "${PLINDO2_JUCE_PATCHES_DIR}" "${PLINDO2_JUCE_MODULES_DIR}")

if(NOT TARGET juce::juceaide)
    add_executable(juce::juceaide IMPORTED GLOBAL)
    set_target_properties(juce::juceaide PROPERTIES IMPORTED_LOCATION "${PLINDO2_JUCEAIDE}")
endif()

set(JUCE_MODULES_DIR "${PLINDO2_JUCE_MODULES_DIR}" CACHE INTERNAL "The path to the framework modules")

include("${PLINDO2_JUCE_CMAKE_DIR}/JUCEModuleSupport.cmake")
include("${PLINDO2_JUCE_CMAKE_DIR}/JUCEUtils.cmake")

file(GLOB _plindo2_juce_module_dirs LIST_DIRECTORIES true "${PLINDO2_JUCE_MODULES_DIR}/juce_*")

foreach(_plindo2_module_dir IN LISTS _plindo2_juce_module_dirs)
    get_filename_component(_plindo2_module "${_plindo2_module_dir}" NAME)

    if(IS_DIRECTORY "${_plindo2_module_dir}" AND NOT TARGET ${_plindo2_module})
        juce_add_module("${_plindo2_module_dir}" ALIAS_NAMESPACE juce)
    endif()
endforeach()

# The framework's headers are system headers to the project's files, so that warnings
# raised inside them (GCC 12's -Wdangling-pointer in juce_ListenerList.h, wherever a
# listener list is used) do not scroll past among the project's own, which stay on.
foreach(_plindo2_module_dir IN LISTS _plindo2_juce_module_dirs)
    get_filename_component(_plindo2_module "${_plindo2_module_dir}" NAME)

    if(TARGET ${_plindo2_module})
        set_target_properties(${_plindo2_module} PROPERTIES SYSTEM TRUE)
    endif()
endforeach()

# The framework's own source files are compiled inside each target that uses them and
# find their headers beside them, not as system headers: the same warning is turned off
# for them alone. Call once every folder with targets has been added.
function(plindo2_quiet_framework_sources)
    file(GLOB sources "${PLINDO2_JUCE_MODULES_DIR}/juce_*/juce_*.cpp")
    set(folders "${CMAKE_SOURCE_DIR}")
    set(pending "${CMAKE_SOURCE_DIR}")

    while(pending)
        list(POP_FRONT pending folder)
        get_property(children DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
        list(APPEND folders ${children})
        list(APPEND pending ${children})
    endwhile()

    set_source_files_properties(${sources} DIRECTORY ${folders}
        PROPERTIES COMPILE_OPTIONS "$<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-pointer>")
endfunction()
