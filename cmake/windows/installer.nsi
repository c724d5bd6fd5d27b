; The Windows installer of Ravelin, made by scripts/package-windows in two passes:
;   makensis -INPUTCHARSET UTF8 -DWRITE_UNINSTALLER -DOUTFILE=<writer.exe> <common> installer.nsi
;     a program that only writes the uninstaller beside itself, run once (under Wine): so
;     the uninstaller carries a version resource of its own, "Удаление Ravelin";
;   makensis -INPUTCHARSET UTF8 -DUNINSTALLER=<uninstall.exe> -DOUTFILE=<setup.exe> <common> installer.nsi
;     the installer, which carries that uninstaller.
; <common>: -DVERSION=<x.y.z> -DCOPYRIGHT=<text> -DSTAGE=<folder of the program>
;   -DSIZE_KB=<size> -DICON=<ravelin.ico> -DWIZARD_BMP=<164x314> -DHEADER_BMP=<150x57>
;   -DFILES=<File lines> -DUNFILES=<Delete lines> -DMARKER=<installed.txt>
;   -DSITE=<http://...> -DSUPPORT_EMAIL=<address>
; Installs for all users into Program Files, adds the Start-menu shortcut, the "Open with"
; entries of the documents the program reads and the uninstaller of "Programs and
; Features". /S installs and uninstalls silently. Every page, button and question of the
; installer and the uninstaller is in Russian (Modern UI's Russian texts); the licence is
; shown as it is published, in English.
; A 64-bit installer for a 64-bit program.
Target amd64-unicode
SetCompressor /SOLID lzma
!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "x64.nsh"

!define PRODUCT "Ravelin"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define APP_KEY "Software\Classes\Applications\ravelin.exe"

!define DESCRIPTION "Сбор адресов электронной почты из текста"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
RequestExecutionLevel admin
ShowInstDetails nevershow
ShowUninstDetails nevershow
BrandingText "${PRODUCT} ${VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${WIZARD_BMP}"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${WIZARD_BMP}"
!define MUI_HEADERIMAGE
!define MUI_HEADERIMAGE_RIGHT
!define MUI_HEADERIMAGE_BITMAP "${HEADER_BMP}"
!define MUI_HEADERIMAGE_UNBITMAP "${HEADER_BMP}"
!define MUI_ABORTWARNING
!define MUI_UNABORTWARNING

!ifdef WRITE_UNINSTALLER
  SilentInstall silent
  !insertmacro MUI_UNPAGE_CONFIRM
  !insertmacro MUI_UNPAGE_INSTFILES
!else
  !insertmacro MUI_PAGE_WELCOME
  !insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
  !insertmacro MUI_PAGE_DIRECTORY
  !insertmacro MUI_PAGE_INSTFILES
  !define MUI_FINISHPAGE_RUN "$INSTDIR\ravelin.exe"
  !define MUI_FINISHPAGE_RUN_TEXT "Запустить ${PRODUCT}"
  !insertmacro MUI_PAGE_FINISH
!endif
!insertmacro MUI_LANGUAGE "Russian"

; Properties -> Details of the setup, and of the uninstaller.
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "ProductName" "${PRODUCT}"
!ifdef WRITE_UNINSTALLER
  VIAddVersionKey /LANG=${LANG_RUSSIAN} "FileDescription" "Удаление ${PRODUCT}"
!else
  VIAddVersionKey /LANG=${LANG_RUSSIAN} "FileDescription" "Установка ${PRODUCT}"
!endif
VIAddVersionKey /LANG=${LANG_RUSSIAN} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} "LegalCopyright" "${COPYRIGHT}"

!macro OpenWith EXT
  WriteRegStr HKLM "Software\Classes\${EXT}\OpenWithList\ravelin.exe" "" ""
  WriteRegStr HKLM "${APP_KEY}\SupportedTypes" "${EXT}" ""
!macroend
!macro NoOpenWith EXT
  DeleteRegKey HKLM "Software\Classes\${EXT}\OpenWithList\ravelin.exe"
!macroend

!ifdef WRITE_UNINSTALLER

Section
  WriteUninstaller "$EXEDIR\uninstall.exe"
SectionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

; A running program or an open help viewer keeps its file: nothing is removed until each
; is closed, or the user gives up (silently: at once, with exit status 2). A running
; program's file cannot be opened for writing (it can be renamed); a file a viewer keeps
; open cannot be renamed. Either probe leaves the file as it was.
!macro WaitUntilClosed FILE QUESTION
  ${Do}
    ${IfNot} ${FileExists} "$INSTDIR\${FILE}"
      ${Break}
    ${EndIf}
    ClearErrors
    FileOpen $0 "$INSTDIR\${FILE}" a
    ${IfNot} ${Errors}
      FileClose $0
      Rename "$INSTDIR\${FILE}" "$INSTDIR\${FILE}.closing"
      ${IfNot} ${Errors}
        Rename "$INSTDIR\${FILE}.closing" "$INSTDIR\${FILE}"
        ${Break}
      ${EndIf}
    ${EndIf}
    ${If} ${Cmd} `MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${QUESTION}" /SD IDCANCEL IDCANCEL`
      SetErrorLevel 2
      Abort "Удаление прервано: $INSTDIR\${FILE} занят."
    ${EndIf}
  ${Loop}
!macroend

Section "Uninstall"
  !insertmacro WaitUntilClosed "ravelin.exe" \
    "Ravelin запущен. Закройте его и нажмите «Повтор», чтобы продолжить удаление, или «Отмена», чтобы прервать его."
  !insertmacro WaitUntilClosed "ravelin-extract.exe" \
    "Работает ravelin-extract. Дождитесь его окончания или остановите его и нажмите «Повтор», чтобы продолжить удаление, или «Отмена», чтобы прервать его."
  !insertmacro WaitUntilClosed "Help.chm" \
    "Открыта справка Ravelin. Закройте окно справки и нажмите «Повтор», чтобы продолжить удаление, или «Отмена», чтобы прервать его."

  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  !insertmacro NoOpenWith ".txt"
  !insertmacro NoOpenWith ".rtf"
  !insertmacro NoOpenWith ".htm"
  !insertmacro NoOpenWith ".html"
  !insertmacro NoOpenWith ".xml"
  DeleteRegKey HKLM "${APP_KEY}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ; What was installed, by name, and what the program may have left beside itself (an
  ; older version kept its settings there); a folder goes only once it is empty, so that
  ; nothing else in it is touched, wherever the folder was put.
  !include "${UNFILES}"
  Delete "$INSTDIR\installed.txt"
  Delete "$INSTDIR\settings.ini"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ${If} ${FileExists} "$INSTDIR\*.*"
    MessageBox MB_OK|MB_ICONINFORMATION "Папка $INSTDIR не удалена: в ней есть файлы, которые установил не Ravelin." /SD IDOK
  ${EndIf}
SectionEnd

!else

Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Ravelin"
  !include "${FILES}"
  SetOutPath "$INSTDIR"
  ; The mark of an installed copy: it keeps its settings in the user's folder.
  File "/oname=installed.txt" "${MARKER}"
  File "/oname=uninstall.exe" "${UNINSTALLER}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\ravelin.exe" "" "" "" SW_SHOWNORMAL "" "${DESCRIPTION}"

  WriteRegStr HKLM "${APP_KEY}" "FriendlyAppName" "${PRODUCT}"
  WriteRegStr HKLM "${APP_KEY}\shell\open\command" "" '"$INSTDIR\ravelin.exe" "%1"'
  !insertmacro OpenWith ".txt"
  !insertmacro OpenWith ".rtf"
  !insertmacro OpenWith ".htm"
  !insertmacro OpenWith ".html"
  !insertmacro OpenWith ".xml"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Comments" "${DESCRIPTION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\ravelin.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  ; The product's links, as the Help menu opens them: the site, and mail to support.
  WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "${SITE}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "URLUpdateInfo" "${SITE}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "HelpLink" "mailto:${SUPPORT_EMAIL}?Subject=${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Contact" "${SUPPORT_EMAIL}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Readme" "$INSTDIR\README.txt"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

!endif
