# SPDX-License-Identifier: GPL-3.0-or-later
#
# The "installer" target of the Windows build: stages the installation (cmake --install into
# <build>/stage) and makes Corvix-<version>-setup.exe in the build folder with NSIS's makensis
# from packaging/windows/corvix.nsi (cmake/MakeWindowsInstaller.cmake does the two steps).
find_program(CORVIX_MAKENSIS makensis)
if(NOT CORVIX_MAKENSIS)
    message(STATUS "makensis not found (Debian package nsis): no installer target")
    return()
endif()

set(corvix_setup ${CMAKE_BINARY_DIR}/Corvix-${PROJECT_VERSION}-setup.exe)
add_custom_target(installer
    COMMAND ${CMAKE_COMMAND}
        -DBUILD_DIR=${CMAKE_BINARY_DIR}
        -DSTAGE_DIR=${CMAKE_BINARY_DIR}/stage
        -DNSIS_SCRIPT=${CMAKE_SOURCE_DIR}/packaging/windows/corvix.nsi
        -DMAKENSIS=${CORVIX_MAKENSIS}
        -DVERSION=${PROJECT_VERSION}
        -DOUTPUT=${corvix_setup}
        -P ${CMAKE_CURRENT_LIST_DIR}/MakeWindowsInstaller.cmake
    COMMENT "Making Corvix-${PROJECT_VERSION}-setup.exe"
    VERBATIM)
add_dependencies(installer ${corvix_programs})
