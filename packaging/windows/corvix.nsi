; SPDX-License-Identifier: GPL-3.0-or-later
;
; The Windows installer, Corvix-<version>-setup.exe. Made by the "installer" target of the
; Windows build (cmake/MakeWindowsInstaller.cmake), which defines:
;   VERSION    the program's version (CMake's PROJECT_VERSION)
;   OUTFILE    the installer to write
;   FILES      the list of staged files: macros CorvixInstallFiles and CorvixUninstallFiles
;   PACKAGING  this folder (for the icon)
;
; It installs for the current user by default, without administrator rights, under the user's
; programs folder (%LOCALAPPDATA%\Programs\Corvix); the installer's first page, or /AllUsers on
; the command line, installs for all users under Program Files instead (with administrator
; rights). /S installs silently, /D=<folder> (last on the command line) picks the folder. The
; uninstaller is registered in Windows' list of programs and takes /S as well.
; A 64-bit installer: it installs 64-bit programs, and runs where 32-bit programs cannot
; (a Wine prefix without its 32-bit part).
Target amd64-unicode
SetCompressor /SOLID lzma

!define PRODUCT "Corvix"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Corvix"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"

; Per user by default; all users when chosen and the user may.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_DEFAULT_CURRENTUSER
!define MULTIUSER_INSTALLMODE_INSTDIR "${PRODUCT}"
!define MULTIUSER_USE_PROGRAMFILES64
; The uninstaller finds its mode from where it stands (un.onInit below).
!define MULTIUSER_NOUNINSTALL
!include MultiUser.nsh
!include MUI2.nsh
!include LogicLib.nsh
!include x64.nsh
!include "${FILES}"

!define MUI_ICON "${PACKAGING}\corvix.ico"
!define MUI_UNICON "${PACKAGING}\corvix.ico"
!define MUI_ABORTWARNING

!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\corvix.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "GPL-3.0-or-later"

Var CommandLineFolder

Function .onInit
    ${IfNot} ${RunningX64}
        MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} needs 64-bit Windows." /SD IDOK
        Abort
    ${EndIf}
    SetRegView 64
    ; /D= sets $INSTDIR before .onInit; the install mode below would replace it.
    StrCpy $CommandLineFolder $INSTDIR
    !insertmacro MULTIUSER_INIT
    ${If} $CommandLineFolder != ""
        StrCpy $INSTDIR $CommandLineFolder
    ${EndIf}
FunctionEnd

Section "Corvix" SecProgram
    SectionIn RO
    !insertmacro CorvixInstallFiles
    WriteUninstaller "$INSTDIR\Uninstall.exe"

    CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\corvix.exe" "" "$INSTDIR\corvix.ico" 0

    ; Windows' list of programs, for this user or for all (SHCTX follows the install mode).
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\corvix.ico"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Function un.onInit
    SetRegView 64
    ; Installed for all users when the machine-wide entry names this folder.
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 == $INSTDIR
        SetShellVarContext all
    ${Else}
        SetShellVarContext current
    ${EndIf}
FunctionEnd

Section "Uninstall"
    ; Only what was installed goes. Logs, the sandbox company and the user's customfields.inc
    ; are the user's data and stay (in the program folder when it could be written).
    !insertmacro CorvixUninstallFiles
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
