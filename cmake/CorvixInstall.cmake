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

# Directories as Debian wants them (0755), whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS ${corvix_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/ DESTINATION ${CMAKE_INSTALL_DATADIR}/corvix
    PATTERN "*.sh" EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/linux/corvix.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/corvix-256.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps RENAME corvix.png)
install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/corvix.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/linux/corvix-cli.bash-completion
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME corvix-cli)
include(${CMAKE_CURRENT_LIST_DIR}/CorvixManPages.cmake)

# Who answers for the package: the Maintainer field and the changelog's signature.
set(CORVIX_PACKAGE_MAINTAINER "Corvix developers <maintainers@corvix.example.org>"
    CACHE STRING "The .deb's maintainer: a name and a mail address that reaches a person")

# The copyright file and the changelog, where Debian keeps them (the changelog gzipped, with
# neither name nor time in its header, so the same sources give the same package). The version
# of the changelog's latest entry must be the project's.
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/linux/changelog.in corvix_changelog_top LIMIT_COUNT 1)
if(NOT corvix_changelog_top MATCHES "^corvix \\(${PROJECT_VERSION}\\) ")
    message(WARNING "packaging/linux/changelog.in has no entry for version ${PROJECT_VERSION} "
        "at its top (\"${corvix_changelog_top}\"): add one before making a .deb.")
endif()
set(corvix_doc_folder ${CMAKE_BINARY_DIR}/doc)
configure_file(${CMAKE_SOURCE_DIR}/packaging/linux/changelog.in ${corvix_doc_folder}/changelog
    @ONLY)
find_program(CORVIX_GZIP gzip)
if(CORVIX_GZIP)
    add_custom_command(OUTPUT ${corvix_doc_folder}/changelog.gz
        COMMAND ${CORVIX_GZIP} -9 -n -f -k ${corvix_doc_folder}/changelog
        DEPENDS ${corvix_doc_folder}/changelog
        COMMENT "Compressing the changelog")
    add_custom_target(corvix_changelog ALL DEPENDS ${corvix_doc_folder}/changelog.gz)
    install(FILES ${corvix_doc_folder}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/corvix)
endif()
install(FILES ${CMAKE_SOURCE_DIR}/packaging/linux/copyright
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/corvix)

# cpack -G DEB in the build folder: corvix_<version>_<arch>.deb, installing into /usr. Its
# dependencies are read from the programs' libraries (dpkg-shlibdeps); the SQLite driver is a
# plugin, which no library names, so it is listed by hand. Check it with lintian (README.md).
set(CPACK_PACKAGE_NAME corvix)
set(CPACK_PACKAGE_VENDOR "Corvix")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "tool that carries estimating jobs (Bidlo import files) into QuickBooks")
# Debian wants lines of at most 80 characters here; cpack indents each by one and writes an empty
# line as " .".
set(CPACK_PACKAGE_DESCRIPTION
    "Corvix reads a job that an estimating program exported as a Bidlo import file
and carries it into QuickBooks Desktop in one qbXML request: the accounts, the
customer and the job, the vendors, the items, a sales-tax item, custom fields,
the estimate and one purchase order per vendor. It checks a job before sending
it, keeps a journal of every run, and undoes an import.

On Linux it works against its built-in sandbox company, a stand-in for
QuickBooks; its Web Connector service carries jobs to QuickBooks on another
computer. The desktop program is corvix, the command line corvix-cli.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CORVIX_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite")
set(CPACK_GENERATOR DEB)
include(CPack)
