# SPDX-License-Identifier: GPL-3.0-or-later
#
# The configure options of the Qt for Windows kit that tools/windows-qt builds: Qt base 6.4.2 from
# Debian's source package, cross-compiled with MinGW-w64 (posix threads). This file is handed to
# Qt's CMake as an initial cache (cmake -C). tools/windows-qt rebuilds the kit whenever this file,
# the script itself or the MinGW toolchain file changes. Why each choice was made:
# packaging/windows/README.md.

# Shared libraries, release: the DLLs are deployed beside corvix.exe.
set(BUILD_SHARED_LIBS ON CACHE BOOL "")
set(CMAKE_BUILD_TYPE Release CACHE STRING "")
set(QT_BUILD_EXAMPLES OFF CACHE BOOL "")
set(QT_BUILD_TESTS OFF CACHE BOOL "")
set(QT_BUILD_BENCHMARKS OFF CACHE BOOL "")

# The modules Corvix uses: Core, Gui, Widgets, Sql, Xml and Test. Everything else in qtbase that
# has a switch is off, to save build time and keep the installed program small.
set(FEATURE_gui ON CACHE BOOL "")
set(FEATURE_widgets ON CACHE BOOL "")
set(FEATURE_sql ON CACHE BOOL "")
set(FEATURE_xml ON CACHE BOOL "")
set(FEATURE_testlib ON CACHE BOOL "")
set(FEATURE_network OFF CACHE BOOL "")
set(FEATURE_dbus OFF CACHE BOOL "")
set(FEATURE_printsupport OFF CACHE BOOL "")
set(FEATURE_concurrent OFF CACHE BOOL "")

# One SQL driver: SQLite, for the sandbox company. Debian's qtbase source leaves out Qt's bundled
# SQLite; tools/windows-qt puts the amalgamation built from Debian's sqlite3 source package in its
# place, and the driver links it in (no separate sqlite3.dll).
set(FEATURE_sql_sqlite ON CACHE BOOL "")
set(FEATURE_system_sqlite OFF CACHE BOOL "")
set(FEATURE_sql_odbc OFF CACHE BOOL "")
set(FEATURE_sql_psql OFF CACHE BOOL "")
set(FEATURE_sql_mysql OFF CACHE BOOL "")
set(FEATURE_sql_ibase OFF CACHE BOOL "")
set(FEATURE_sql_oci OFF CACHE BOOL "")
set(FEATURE_sql_db2 OFF CACHE BOOL "")

# Debian's source leaves out the Wintab headers; without them the windows platform plugin cannot
# build its tablet support. Corvix has no use for pen tablets.
set(FEATURE_tabletevent OFF CACHE BOOL "")

# Direct2D is a second Windows platform plugin Corvix does not use; it only costs build time.
set(FEATURE_direct2d OFF CACHE BOOL "")
# Qt 6.4.2 builds its DirectWrite 3 font database only together with Direct2D, yet the windows
# platform plugin refers to it whenever DirectWrite 3 is on: with Direct2D off it would not link.
# That font database is used only on request (-platform windows:fontengine=directwrite); the
# default GDI font database stays.
set(FEATURE_directwrite3 OFF CACHE BOOL "")
set(FEATURE_vulkan OFF CACHE BOOL "")

# The libraries Qt carries in src/3rdparty (zlib, libpng, PCRE2, HarfBuzz, FreeType) are built
# in: the MinGW tree has none of them, and the kit must not depend on what happens to be there.
set(FEATURE_system_zlib OFF CACHE BOOL "")
set(FEATURE_system_png OFF CACHE BOOL "")
set(FEATURE_system_pcre2 OFF CACHE BOOL "")
set(FEATURE_system_harfbuzz OFF CACHE BOOL "")
set(FEATURE_system_freetype OFF CACHE BOOL "")
set(FEATURE_system_jpeg OFF CACHE BOOL "")
# The icons are PNG and SVG files; no JPEG reader is needed.
set(FEATURE_jpeg OFF CACHE BOOL "")
