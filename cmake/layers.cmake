# Layers the build enforces: velmora_forbid_links(target forbidden...) fails
# the configure when the target reaches one of the forbidden libraries through
# any chain of links. The check runs once every folder has been read, so a
# link added anywhere, before or after the call, counts.

# Every library that target links, directly or through others.
function(velmora_links_of target out)
    set(seen "")
    set(pending ${target})
    while(pending)
        list(POP_FRONT pending item)
        # $<LINK_ONLY:x> still links x; other expressions are conditions this
        # project does not use on its own links.
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.+)>$" "\\1" item "${item}")
        if(item MATCHES "^\\$<|^::@" OR NOT TARGET "${item}")
            continue()
        endif()
        get_target_property(aliased ${item} ALIASED_TARGET)
        if(aliased)
            set(item ${aliased})
        endif()
        if(item IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${item})
        foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
            get_target_property(links ${item} ${property})
            if(links)
                list(APPEND pending ${links})
            endif()
        endforeach()
    endwhile()
    set(${out} "${seen}" PARENT_SCOPE)
endfunction()

function(velmora_check_links target)
    velmora_links_of(${target} links)
    foreach(forbidden IN LISTS ARGN)
        if(forbidden IN_LIST links)
            message(FATAL_ERROR "${target} must not link ${forbidden}; it links: ${links}")
        endif()
    endforeach()
endfunction()

function(velmora_forbid_links target)
    # A deferred call reads its variables when it runs: write the names in now.
    list(JOIN ARGN " " forbidden)
    cmake_language(EVAL CODE
        "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL velmora_check_links ${target} ${forbidden})")
endfunction()

# velmora_forbid_includes(target prefixes...) fails the build of target when one
# of its sources includes a header under one of the prefixes ("query/"): a
# layer that may not link another may not lean on its headers either. The
# check runs again whenever one of the sources changes.
function(velmora_forbid_includes target)
    get_target_property(sources ${target} SOURCES)
    get_target_property(folder ${target} SOURCE_DIR)
    list(TRANSFORM sources PREPEND "${folder}/")
    set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}.includes-checked")
    list(JOIN sources "|" sourceList)
    list(JOIN ARGN "|" prefixList)
    add_custom_command(OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} "-DSOURCES=${sourceList}" "-DPREFIXES=${prefixList}" "-DSTAMP=${stamp}"
                -P ${PROJECT_SOURCE_DIR}/cmake/checkincludes.cmake
        DEPENDS ${sources} ${PROJECT_SOURCE_DIR}/cmake/checkincludes.cmake
        COMMENT "Checking the includes of ${target}" VERBATIM)
    # A target of its own, made a dependency: that works from any folder,
    # where a generated source would only in the target's own.
    add_custom_target(${target}_includes DEPENDS ${stamp})
    add_dependencies(${target} ${target}_includes)
endfunction()

# velmora_forbid_include_circles(folders...) fails the build when units of the
# product's code under those folders include each other's headers in a circle
# (cmake/checkcircles.cmake): one unit that includes another's header comes
# after it, never also before. The check runs again whenever one of the
# files changes, and a file added or taken away configures the build anew.
function(velmora_forbid_include_circles)
    set(patterns "")
    foreach(folder IN LISTS ARGN)
        list(APPEND patterns "${folder}/*.h" "${folder}/*.cpp")
    endforeach()
    file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR} ${patterns})
    list(SORT files)
    # The list in a file of its own, written only when it changes.
    list(JOIN files "\n" fileLines)
    set(fileList "${PROJECT_BINARY_DIR}/include-circles-files.txt")
    file(CONFIGURE OUTPUT ${fileList} CONTENT "${fileLines}\n" @ONLY)
    list(TRANSFORM files PREPEND "${PROJECT_SOURCE_DIR}/" OUTPUT_VARIABLE paths)
    set(stamp "${PROJECT_BINARY_DIR}/include-circles-checked")
    add_custom_command(OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} "-DROOT=${PROJECT_SOURCE_DIR}" "-DFILES=${fileList}" "-DSTAMP=${stamp}"
                -P ${PROJECT_SOURCE_DIR}/cmake/checkcircles.cmake
        DEPENDS ${paths} ${fileList} ${PROJECT_SOURCE_DIR}/cmake/checkcircles.cmake
        COMMENT "Checking for include circles" VERBATIM)
    # Every library links core: made before it, the check comes before
    # anything is built.
    add_custom_target(include_circles ALL DEPENDS ${stamp})
    add_dependencies(core include_circles)
endfunction()
