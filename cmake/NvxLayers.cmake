# Dependencies point one way: platform -> pcident -> NvxWin core -> use cases -> windows ->
# programs. A lower
# layer that linked a higher one would pull the program's code (and, for the windows, Qt) into
# every stand-in and tool below it, and the lower layer could no longer be built and tested alone.
#
# nvx_check_layers() runs at the end of the configure step. It walks every target of the tree,
# gives each the rank of the folder it is defined in (_nvx_layer_of), and stops the configure step
# when a target links (PUBLIC, PRIVATE or INTERFACE) a target of a higher rank. It also writes the
# folder-level edges of the product's targets (tests left out) to ${CMAKE_BINARY_DIR}/layers.dot,
# the picture in docs/architecture.md.
#
# tests/support holds helpers for tests of every layer and may be linked from anywhere; it links
# nothing of the tree. Folders outside the ranks (tests/walk, packaging) may link anything.
#
# Qt belongs to the windows: a target ranked below them that links a Qt library (Qt6::Widgets,
# Qt6::Core, ...) is refused as well, or the Qt-free core would quietly grow a Qt dependency.
# The socket component's own dialogs module is the one exception; it marks itself with the target
# property NVX_OWN_QT_DIALOGS.

# Layer rank of a folder below the source tree; empty for folders outside the rule. Folders of
# one rank may link each other.
function(_nvx_layer_of folder out)
    set(rank "")
    if(folder MATCHES "^tests/support(/|$)")
        set(rank 0)
    elseif(folder MATCHES "^platform(/|$)")
        set(rank 1)
    elseif(folder MATCHES "^pcident(/|$)")
        set(rank 2)
    elseif(folder MATCHES "^NvxWin/(core|resources)(/|$)")
        set(rank 3)  # the program's bottom layer, and its texts
    elseif(folder MATCHES "^NvxWin/(vault|net)(/|$)" OR folder MATCHES "^NvxWinSock(/|$)")
        set(rank 4)  # the Qt-free services and models; the socket component beside them
    elseif(folder MATCHES "^NvxWin/usecases(/|$)" OR folder MATCHES "^service/client(/|$)")
        set(rank 5)  # each command's flow, once for both front ends; the service's client beside it
    elseif(folder MATCHES "^NvxWin/shell(/|$)")
        set(rank 6)  # the windows: the lowest rank that may link Qt
    elseif(folder MATCHES "^NvxWin(/tools)?$" OR folder MATCHES "^cli(/|$)" OR folder MATCHES "^service/daemon(/|$)")
        set(rank 7)  # the programs
    endif()
    set(${out} "${rank}" PARENT_SCOPE)
endfunction()

function(_nvx_collect_targets dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub ${subdirs})
        _nvx_collect_targets(${sub} more)
        list(APPEND targets ${more})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The folder a target is defined in, relative to the source tree, and its top two levels for the
# picture ("platform/Synapse", "NvxWin/net").
function(_nvx_target_folder target folder_out group_out)
    get_target_property(dir ${target} SOURCE_DIR)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${dir})
    string(REGEX MATCH "^[^/]+(/[^/]+)?" group "${folder}")
    set(${folder_out} "${folder}" PARENT_SCOPE)
    set(${group_out} "${group}" PARENT_SCOPE)
endfunction()

# Appends to `violations_var` when `target` (of rank `rank`) links the Qt library `lib` below the
# windows.
function(_nvx_check_qt_link target folder rank lib violations_var)
    if(rank STREQUAL "" OR NOT lib MATCHES "^Qt[0-9]*::" OR NOT rank LESS 6)
        return()
    endif()
    get_target_property(own_dialogs ${target} NVX_OWN_QT_DIALOGS)
    if(own_dialogs)
        return()
    endif()
    set(${violations_var} ${${violations_var}} "${target} (${folder}) links ${lib} below the windows"
        PARENT_SCOPE)
endfunction()

function(nvx_check_layers)
    _nvx_collect_targets(${PROJECT_SOURCE_DIR} targets)
    set(violations "")
    set(edges "")
    foreach(target ${targets})
        _nvx_target_folder(${target} folder group)
        _nvx_layer_of("${folder}" rank)
        set(linked "")
        foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
            get_target_property(libs ${target} ${property})
            if(libs)
                list(APPEND linked ${libs})
            endif()
        endforeach()
        # Tests and test helpers are checked but left out of the picture, which shows the product.
        set(in_picture TRUE)
        if("nvx_testsupport" IN_LIST linked OR folder MATCHES "^tests/")
            set(in_picture FALSE)
        endif()
        foreach(lib ${linked})
            # $<LINK_ONLY:x> and similar wrappers around a plain target name.
            string(REGEX REPLACE "^\\$<[A-Z_]+:([^>]+)>$" "\\1" lib "${lib}")
            # Qt by name: its targets may be imported where this check cannot see them.
            _nvx_check_qt_link(${target} "${folder}" "${rank}" ${lib} violations)
            if(NOT TARGET ${lib})
                continue()
            endif()
            get_target_property(imported ${lib} IMPORTED)
            if(imported)
                continue()
            endif()
            _nvx_target_folder(${lib} lib_folder lib_group)
            _nvx_layer_of("${lib_folder}" lib_rank)
            if(in_picture AND NOT group STREQUAL lib_group)
                list(APPEND edges "\"${group}\" -> \"${lib_group}\"")
            endif()
            if(NOT rank STREQUAL "" AND NOT lib_rank STREQUAL "" AND lib_rank GREATER rank)
                list(APPEND violations "${target} (${folder}) links ${lib} (${lib_folder})")
            endif()
        endforeach()
    endforeach()

    list(REMOVE_DUPLICATES edges)
    list(SORT edges)
    list(JOIN edges ";\n    " body)
    file(WRITE ${CMAKE_BINARY_DIR}/layers.dot "digraph layers {\n    ${body};\n}\n")

    if(violations)
        list(JOIN violations "\n  " text)
        message(FATAL_ERROR
            "A lower layer links a higher one, or Qt below the windows (platform -> pcident -> NvxWin core -> use cases -> windows -> programs):\n  ${text}")
    endif()
endfunction()

# The check's own tests configure a small tree: with downward links only (accepted), with an
# upward link (refused, naming the edge), and with a platform library that links Qt (refused).
function(nvx_add_layer_check_tests)
    set(fixture ${PROJECT_SOURCE_DIR}/cmake/tests/layers)
    foreach(case down up qt)
        set(link_up OFF)
        set(link_qt OFF)
        if(case STREQUAL "up")
            set(link_up ON)
        elseif(case STREQUAL "qt")
            set(link_qt ON)
        endif()
        add_test(NAME layer_check_${case}
                 COMMAND ${CMAKE_COMMAND} -S ${fixture} -B ${CMAKE_BINARY_DIR}/layer-check/${case}
                         -DNVX_LAYERS_MODULE=${CMAKE_CURRENT_FUNCTION_LIST_FILE} -DLINK_UP=${link_up}
                         -DLINK_QT=${link_qt})
    endforeach()
    set_tests_properties(layer_check_down PROPERTIES PASS_REGULAR_EXPRESSION "Generating done")
    set_tests_properties(layer_check_up PROPERTIES
        PASS_REGULAR_EXPRESSION "low \\(platform\\) links high \\(pcident\\)")
    set_tests_properties(layer_check_qt PROPERTIES
        PASS_REGULAR_EXPRESSION "low \\(platform\\) links Qt6::Widgets below the windows")
endfunction()
