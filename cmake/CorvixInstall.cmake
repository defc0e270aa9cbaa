# SPDX-License-Identifier: GPL-3.0-or-later
#
# What an installation of Corvix holds, and how it is packaged.
#
# Linux (cmake --install, cpack -G DEB): the programs in <prefix>/bin; help/, the icons and
# customfields.inc in <prefix>/share/corvix, where common::programFolder() looks for them; a
# desktop entry and the icon where desktops find them. An installed program never writes beside
# itself: logs, the user's customfields.inc and the sandbox company go to the user's data folder.
#
# Windows (the MinGW cross-build against the kit of tools/windows-qt): one program folder with
# corvix.exe, corvix-cli.exe, Qt's DLLs, the platform, style and SQL driver plugins, the MinGW
# runtime and the resources. The "installer" target stages that folder and makes
# Corvix-<version>-setup.exe with NSIS (cmake/WindowsInstaller.cmake, packaging/windows/).
include(GNUInstallDirs)

set(corvix_programs corvix-cli)
if(TARGET corvix)
    list(APPEND corvix_programs corvix)
endif()

if(WIN32)
    install(TARGETS ${corvix_programs} RUNTIME DESTINATION .)
    install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/ DESTINATION . PATTERN "*.sh" EXCLUDE)
    install(FILES ${CMAKE_SOURCE_DIR}/packaging/windows/corvix.ico DESTINATION .)

    # Qt's libraries and the plugins the programs load at run time. (The kit is built without
    # windeployqt, which would be a Windows program.)
    set(corvix_qt_libraries Core Gui Widgets Sql Xml)
    foreach(library IN LISTS corvix_qt_libraries)
        install(FILES $<TARGET_FILE:Qt6::${library}> DESTINATION .)
    endforeach()
    install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms)
    install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION styles)
    install(FILES $<TARGET_FILE:Qt6::QSQLiteDriverPlugin> DESTINATION sqldrivers)

    # The MinGW runtime (posix threads) that the programs and Qt's DLLs link against.
    foreach(runtime libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
            OUTPUT_VARIABLE runtime_path OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT IS_ABSOLUTE "${runtime_path}" OR NOT EXISTS "${runtime_path}")
            message(FATAL_ERROR "The MinGW runtime ${runtime} was not found beside "
                "${CMAKE_CXX_COMPILER}")
        endif()
        file(REAL_PATH "${runtime_path}" runtime_path)
        install(FILES "${runtime_path}" DESTINATION .)
    endforeach()

    include(${CMAKE_CURRENT_LIST_DIR}/WindowsInstaller.cmake)
    return()
endif()

install(TARGETS ${corvix_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/ DESTINATION ${CMAKE_INSTALL_DATADIR}/corvix
    PATTERN "*.sh" EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/linux/corvix.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/corvix-256.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps RENAME corvix.png)
install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/corvix.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# cpack -G DEB in the build folder: corvix_<version>_<arch>.deb, installing into /usr. Its
# dependencies are read from the programs' libraries (dpkg-shlibdeps); the SQLite driver is a
# plugin, which no library names, so it is listed by hand.
set(CPACK_PACKAGE_NAME corvix)
set(CPACK_PACKAGE_VENDOR "Corvix")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Carries estimating jobs (Bidlo import files) into QuickBooks Desktop")
set(CPACK_PACKAGE_DESCRIPTION
    "Corvix reads a job exported by an estimating program as a Bidlo import file and carries it
into QuickBooks Desktop in one qbXML request. On Linux it works against its built-in sandbox
company; the desktop program is corvix, the command line corvix-cli.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Corvix developers <corvix@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite")
set(CPACK_GENERATOR DEB)
include(CPack)
