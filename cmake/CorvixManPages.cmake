# SPDX-License-Identifier: GPL-3.0-or-later
#
# Manual pages made at build time from the programs' own help with Debian's help2man: corvix(1),
# corvix-cli(1) and one page per command of corvix-cli (corvix-cli-import(1), ...), gzipped into
# <build>/man/ and installed into <prefix>/share/man/man1. The sections a --help does not hold
# (exit status, files, environment of the desktop program) come from packaging/linux/*.h2m.
# Without help2man the build goes on without the pages and says so.
find_program(CORVIX_HELP2MAN help2man)
find_program(CORVIX_GZIP gzip)
if(NOT CORVIX_HELP2MAN OR NOT CORVIX_GZIP)
    message(WARNING "help2man (or gzip) was not found: the manual pages are not made, and "
        "neither 'cmake --install' nor the .deb installs them. Install Debian's help2man "
        "(tools/install-dependencies does) and configure again.")
    return()
endif()

set(corvix_man_folder ${CMAKE_BINARY_DIR}/man)
set(corvix_man_pages)

# corvix_man_page(PAGE TARGET SUMMARY [COMMAND command] [INCLUDE file] [SEE_ALSO page...])
function(corvix_man_page page target summary)
    cmake_parse_arguments(PARSE_ARGV 3 arg "" "COMMAND;INCLUDE" "SEE_ALSO")
    set(output ${corvix_man_folder}/${page}.1.gz)
    set(options)
    set(depends ${target} ${CMAKE_SOURCE_DIR}/cmake/MakeManPage.cmake)
    if(arg_COMMAND)
        list(APPEND options -DCOMMAND=${arg_COMMAND})
    endif()
    if(arg_INCLUDE)
        list(APPEND options -DINCLUDE=${arg_INCLUDE})
        list(APPEND depends ${arg_INCLUDE})
    endif()
    if(arg_SEE_ALSO)
        string(REPLACE ";" "\\;" see_also "${arg_SEE_ALSO}")
        list(APPEND options "-DSEE_ALSO=${see_also}")
    endif()
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -DHELP2MAN=${CORVIX_HELP2MAN} -DGZIP=${CORVIX_GZIP}
            -DPROGRAM=$<TARGET_FILE:${target}> -DPAGE=${page} -DSUMMARY=${summary}
            -DVERSION=${PROJECT_VERSION} -DWORK_DIR=${corvix_man_folder}/work -DOUTPUT=${output}
            ${options} -P ${CMAKE_SOURCE_DIR}/cmake/MakeManPage.cmake
        DEPENDS ${depends}
        COMMENT "Making the manual page ${page}(1)"
        VERBATIM)
    set(corvix_man_pages ${corvix_man_pages} ${output} PARENT_SCOPE)
endfunction()

# The commands of corvix-cli and what each does, as the pages' NAME lines say it.
set(corvix_cli_commands
    "import|import a job into QuickBooks"
    "check|check a job before importing it"
    "view|show a job as a table, as CSV or as JSON"
    "existing|list a job's items, estimates and purchase orders in QuickBooks"
    "remove|delete a job's items, estimates or purchase orders from QuickBooks"
    "history|list the runs of the run journal, or show one"
    "undo|undo an import"
    "settings|read, change, export or import the settings"
    "sandbox|manage the sandbox company that stands in for QuickBooks")
if(TARGET corvix_service)
    list(APPEND corvix_cli_commands
        "queue|queue a job for the Web Connector service"
        "serve|run the service that the QuickBooks Web Connector calls")
endif()

set(corvix_command_pages)
foreach(entry IN LISTS corvix_cli_commands)
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 command)
    list(GET entry 1 summary)
    corvix_man_page(corvix-cli-${command} corvix-cli "${summary}" COMMAND ${command}
        INCLUDE ${CMAKE_SOURCE_DIR}/packaging/linux/corvix-cli-command.h2m
        SEE_ALSO corvix-cli)
    list(APPEND corvix_command_pages corvix-cli-${command})
endforeach()

set(corvix_other_pages)
if(TARGET corvix)
    corvix_man_page(corvix corvix "carry estimating jobs into QuickBooks Desktop"
        INCLUDE ${CMAKE_SOURCE_DIR}/packaging/linux/corvix.h2m
        SEE_ALSO corvix-cli)
    set(corvix_other_pages corvix)
endif()
corvix_man_page(corvix-cli corvix-cli
    "carry estimating jobs into QuickBooks Desktop from the command line"
    INCLUDE ${CMAKE_SOURCE_DIR}/packaging/linux/corvix-cli.h2m
    SEE_ALSO ${corvix_other_pages} ${corvix_command_pages})

add_custom_target(corvix_man_pages ALL DEPENDS ${corvix_man_pages})
install(FILES ${corvix_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The test "cli/manpages": a page for every command the program's help lists.
if(CORVIX_BUILD_TESTS)
    add_test(NAME cli/manpages COMMAND ${CMAKE_COMMAND} -DCLI=$<TARGET_FILE:corvix-cli>
        -DMAN_DIR=${corvix_man_folder} -P ${CMAKE_SOURCE_DIR}/cmake/CheckManPages.cmake)
endif()
