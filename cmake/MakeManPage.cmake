# SPDX-License-Identifier: GPL-3.0-or-later
#
# Makes one manual page from a program's own --help with help2man, compressed as Debian wants
# it (gzip -9n, no name or time stamp in the header). Run as a script:
#
#   cmake -DHELP2MAN=... -DGZIP=... -DPROGRAM=<path of the program> -DPAGE=<page name>
#         [-DCOMMAND=<the program's command the page is about>] -DSUMMARY=<what it does>
#         -DVERSION=<version> [-DINCLUDE=<help2man include file>] [-DSEE_ALSO=<pages;...>]
#         -DWORK_DIR=<folder> -DOUTPUT=<page.1.gz> -P MakeManPage.cmake
#
# help2man runs the page's name as a program. The program is reached through a link of its own
# name in the work folder, so that its usage line names it as a user types it ("corvix", not the
# build folder's path); a page about a command runs a script of the page's name that calls the
# program with the command.
foreach(variable HELP2MAN GZIP PROGRAM PAGE SUMMARY VERSION WORK_DIR OUTPUT)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "MakeManPage.cmake needs -D${variable}=...")
    endif()
endforeach()

set(folder ${WORK_DIR}/${PAGE})
file(REMOVE_RECURSE ${folder})
file(MAKE_DIRECTORY ${folder})
get_filename_component(program_name ${PROGRAM} NAME)
file(CREATE_LINK ${PROGRAM} ${folder}/${program_name} SYMBOLIC)
if(DEFINED COMMAND)
    # help2man reads a usage of several lines only when each line after the first begins with
    # "or:"; the commands align theirs under the first, and wrap long ones onto indented lines.
    file(WRITE ${folder}/${PAGE} [=[#!/bin/sh
]=] "${program_name} ${COMMAND}" [=[ "$@" | awk '
    usage && /^$/ { usage = 0 }
    /^Usage:/ { usage = 1 }
    usage && /^ +corvix-cli / { sub(/^ +/, "   or: ") }
    usage && /^        +[^ ]/ { sub(/^ +/, " "); held = held $0; next }
    { if (NR > 1) print held; held = $0 }
    END { print held }'
]=])
    file(CHMOD ${folder}/${PAGE} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
        GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()

# The include file: the page's own sections, then the pages to see also.
set(include_text "")
if(DEFINED INCLUDE)
    file(READ ${INCLUDE} include_text)
endif()
if(SEE_ALSO)
    string(APPEND include_text "\n[SEE ALSO]\n")
    list(LENGTH SEE_ALSO count)
    set(index 0)
    foreach(other IN LISTS SEE_ALSO)
        math(EXPR index "${index} + 1")
        if(index LESS count)
            string(APPEND include_text ".BR ${other} (1),\n")
        else()
            string(APPEND include_text ".BR ${other} (1)\n")
        endif()
    endforeach()
endif()
file(WRITE ${folder}/include.h2m "${include_text}")

# The desktop program answers --help without a display.
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env "PATH=${folder}:$ENV{PATH}" QT_QPA_PLATFORM=offscreen
        LC_ALL=C.UTF-8 ${HELP2MAN} --no-info --name=${SUMMARY} --version-string=${VERSION}
        --include=${folder}/include.h2m --output=${folder}/${PAGE}.1 ${PAGE}
    WORKING_DIRECTORY ${folder}
    RESULT_VARIABLE result
    ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "help2man could not make the manual page ${PAGE}(1): ${errors}")
endif()
execute_process(COMMAND ${GZIP} -9 -n -c ${folder}/${PAGE}.1
    OUTPUT_FILE ${OUTPUT}
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "gzip could not compress ${folder}/${PAGE}.1")
endif()
