# SPDX-License-Identifier: GPL-3.0-or-later
#
# cmake -P script of the "installer" target (cmake/WindowsInstaller.cmake): installs the build
# into a fresh staging folder, lists what it holds for the installer and the uninstaller, and
# runs makensis. The uninstaller removes exactly the files it installed (and the folders they
# made, when empty), never a folder's whole content: the user may have chosen a folder that
# holds other files.
foreach(variable BUILD_DIR STAGE_DIR NSIS_SCRIPT MAKENSIS VERSION OUTPUT)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "MakeWindowsInstaller.cmake needs -D${variable}=...")
    endif()
endforeach()

file(REMOVE_RECURSE ${STAGE_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${STAGE_DIR}
    OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install into ${STAGE_DIR} failed")
endif()

# Windows paths, relative to the staging folder.
file(GLOB_RECURSE staged RELATIVE ${STAGE_DIR} LIST_DIRECTORIES true ${STAGE_DIR}/*)
list(SORT staged)
set(install_lines "")
set(uninstall_files "")
set(uninstall_folders "")
foreach(path IN LISTS staged)
    string(REPLACE "/" "\\" windows_path "${path}")
    if(IS_DIRECTORY ${STAGE_DIR}/${path})
        # Removed deepest first, each only when empty.
        list(PREPEND uninstall_folders "  RMDir \"$INSTDIR\\${windows_path}\"\n")
    else()
        get_filename_component(folder "${windows_path}" DIRECTORY)
        string(REPLACE "/" "\\" folder "${folder}")
        if(folder STREQUAL "")
            set(out "$INSTDIR")
        else()
            set(out "$INSTDIR\\${folder}")
        endif()
        string(APPEND install_lines "  SetOutPath \"${out}\"\n")
        string(APPEND install_lines "  File \"${STAGE_DIR}/${path}\"\n")
        list(APPEND uninstall_files "  Delete \"$INSTDIR\\${windows_path}\"\n")
    endif()
endforeach()
list(JOIN uninstall_files "" uninstall_files)
list(JOIN uninstall_folders "" uninstall_folders)
file(WRITE ${BUILD_DIR}/installer-files.nsh
    "; Made by cmake/MakeWindowsInstaller.cmake from ${STAGE_DIR}\n"
    "!macro CorvixInstallFiles\n${install_lines}  SetOutPath \"$INSTDIR\"\n!macroend\n"
    "!macro CorvixUninstallFiles\n${uninstall_files}${uninstall_folders}!macroend\n")

get_filename_component(packaging_dir ${NSIS_SCRIPT} DIRECTORY)
execute_process(COMMAND ${MAKENSIS} -V2 -NOCD
    -DVERSION=${VERSION}
    -DOUTFILE=${OUTPUT}
    -DFILES=${BUILD_DIR}/installer-files.nsh
    -DPACKAGING=${packaging_dir}
    ${NSIS_SCRIPT}
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "makensis failed")
endif()
message(STATUS "Made ${OUTPUT}")
