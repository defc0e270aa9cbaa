# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when an include of a source under SOURCE_DIR/src runs against the layers of src/README.md.
#
# Every source belongs to a unit: the first folder of its path (a subfolder such as qbxml/requests/
# counts with its folder), except the files and folders named below, which are units of their own
# (ui/kit/ apart from ui/, the sandbox and the COM layer apart from processor/). The lines of
# `layers` run lowest first. A unit may include its own headers and those of units on earlier
# lines; units on one line may include each other one way only, never round in a circle. A unit
# that no line names fails too, so that a new folder finds its place in the list (and README.md).
set(layers
    "common"
    "processor/requestprocessor.h"
    "processor/sandbox processor/com"
    "processor source settings"
    "qbxml"
    "import removal journal undo"
    "ui/kit"
    "ui cli service"
    "app")

# The unit of a path relative to src/, in `out`; empty for a path outside every unit.
function(unit_of path out)
    foreach(special IN ITEMS "processor/requestprocessor.h" "processor/sandbox" "processor/com"
                             "ui/kit")
        if(path STREQUAL special OR path MATCHES "^${special}/")
            set(${out} "${special}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
    if(path MATCHES "^([^/]+)/")
        set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
    else()
        set(${out} "" PARENT_SCOPE)
    endif()
endfunction()

set(level 0)
foreach(line IN LISTS layers)
    string(REPLACE " " ";" units "${line}")
    foreach(unit IN LISTS units)
        set(level_${unit} ${level})
    endforeach()
    math(EXPR level "${level} + 1")
endforeach()

set(src ${SOURCE_DIR}/src)
file(GLOB_RECURSE sources RELATIVE ${src} ${src}/*.cpp ${src}/*.h)
list(SORT sources)
set(faults)
set(edges)
foreach(source IN LISTS sources)
    unit_of("${source}" from)
    if(from STREQUAL "")
        continue()
    endif()
    if(NOT DEFINED level_${from})
        list(APPEND faults "${source}: its folder has no place in the layers (cmake/CheckLayers.cmake)")
        continue()
    endif()
    get_filename_component(folder "${source}" DIRECTORY)
    file(STRINGS ${src}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(include IN LISTS includes)
        string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" name "${include}")
        # A name is looked up beside the including file first, then from src/; anything else
        # (a header the build generates, such as ui_*.h) is no source of the project.
        if(EXISTS ${src}/${folder}/${name})
            cmake_path(SET target NORMALIZE "${folder}/${name}")
        elseif(EXISTS ${src}/${name})
            cmake_path(SET target NORMALIZE "${name}")
        else()
            continue()
        endif()
        unit_of("${target}" to)
        if(to STREQUAL "" OR to STREQUAL from)
            continue()
        endif()
        if(NOT DEFINED level_${to})
            list(APPEND faults "${source} includes ${target}, of a folder with no place in the layers")
        elseif(level_${to} GREATER level_${from})
            list(APPEND faults "${source} includes ${target}: ${to} is above ${from}")
        elseif(level_${to} EQUAL level_${from})
            if(NOT DEFINED edge_${from}_${to})
                set(edge_${from}_${to} "${source} includes ${target}")
                list(APPEND edges "${from}>${to}")
                list(APPEND reaches_${from} ${to})
            endif()
        endif()
    endforeach()
endforeach()

# Units of one line may lean on each other one way only: an include from one to another is a fault
# when the other reaches back to the first through includes of that line.
foreach(edge IN LISTS edges)
    string(REPLACE ">" ";" pair "${edge}")
    list(GET pair 0 from)
    list(GET pair 1 to)
    set(seen ${to})
    set(pending ${to})
    set(circle FALSE)
    while(pending)
        list(POP_FRONT pending unit)
        foreach(next IN LISTS reaches_${unit})
            if(next STREQUAL from)
                set(circle TRUE)
            elseif(NOT next IN_LIST seen)
                list(APPEND seen ${next})
                list(APPEND pending ${next})
            endif()
        endforeach()
    endwhile()
    if(circle)
        list(APPEND faults "${edge_${from}_${to}}: ${to} also includes ${from}, in a circle")
    endif()
endforeach()

if(faults)
    # One fault a line, unwrapped, so that every file can be found (and matched by a test).
    foreach(fault IN LISTS faults)
        message(NOTICE "${fault}")
    endforeach()
    message(FATAL_ERROR "Includes must run one way, lowest layer first (src/README.md).")
endif()
