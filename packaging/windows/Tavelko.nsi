; Per-user installer of Tavelko.exe: everything goes below the user's own profile and registry, so no
; administrator rights are needed. packaging/windows/CMakeLists.txt builds it with
;   makensis -INPUTCHARSET UTF8 -DVERSION=x.y.z -DPUBLISHER=... -DPROGRAM=Tavelko.exe -DLICENSE=LICENSE
;            -DICON=Tavelko.ico -DOUTFILE=setup.exe Tavelko.nsi
; Switches: /S installs or uninstalls silently, /D=folder installs elsewhere.
; Its pages and texts are Japanese under a Japanese Windows and English under any other (NSIS takes the
; language of the user's display language, and the first one inserted, English, when it has none of it).

Unicode true
Target amd64-unicode
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WinMessages.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tavelko"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
; The main window: its class and caption, found even while it hides in the tray.
!define MAIN_WINDOW_CLASS "TavelkoForm"
!define MAIN_WINDOW_TITLE "Tavelko"
; The Start-menu shortcuts of the verbs, beside "Tavelko", named in the installer's language.
!define SHORTCUT_NEXT_JA "Tavelko - 次の速度.lnk"
!define SHORTCUT_PRESET1_JA "Tavelko - 設定１を適用.lnk"
!define SHORTCUT_PRESET2_JA "Tavelko - 設定２を適用.lnk"
!define SHORTCUT_NEXT_EN "Tavelko - Next speed.lnk"
!define SHORTCUT_PRESET1_EN "Tavelko - Apply preset 1.lnk"
!define SHORTCUT_PRESET2_EN "Tavelko - Apply preset 2.lnk"
; How long a running copy has to close before it is ended, in milliseconds.
!define CLOSE_TIMEOUT 5000

Name "Tavelko"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Tavelko"
; A newer version goes where the older one is.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC

!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"

; The installer's own texts in both languages.
LangString SEC_PROGRAM ${LANG_ENGLISH} "Tavelko (required)"
LangString SEC_PROGRAM ${LANG_JAPANESE} "Tavelko (必須)"
LangString SEC_AUTOSTART ${LANG_ENGLISH} "Start in the tray when Windows starts"
LangString SEC_AUTOSTART ${LANG_JAPANESE} "Windows の起動時にトレイで開始する"
LangString CLOSING ${LANG_ENGLISH} "Closing the running Tavelko..."
LangString CLOSING ${LANG_JAPANESE} "実行中の Tavelko を終了しています..."
LangString ENDED ${LANG_ENGLISH} "Tavelko did not close, so it was ended."
LangString ENDED ${LANG_JAPANESE} "Tavelko が終了しなかったため、強制的に終了しました。"
LangString ENDED_BOX ${LANG_ENGLISH} \
    "Tavelko did not close when asked to, so it was ended.$\r$\nPlease check its settings file (Config.xml)."
LangString ENDED_BOX ${LANG_JAPANESE} \
    "Tavelko が終了の求めに応じなかったため、強制的に終了しました。$\r$\n設定ファイル (Config.xml) を確認してください。"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
!macro VERSION_KEYS LANG DESCRIPTION
    VIAddVersionKey /LANG=${LANG} "ProductName" "Tavelko"
    VIAddVersionKey /LANG=${LANG} "CompanyName" "${PUBLISHER}"
    VIAddVersionKey /LANG=${LANG} "FileDescription" "${DESCRIPTION}"
    VIAddVersionKey /LANG=${LANG} "FileVersion" "${VERSION}"
    VIAddVersionKey /LANG=${LANG} "ProductVersion" "${VERSION}"
    VIAddVersionKey /LANG=${LANG} "LegalCopyright" "Copyright (c) ${PUBLISHER}"
!macroend
!insertmacro VERSION_KEYS ${LANG_ENGLISH} "Tavelko Setup"
!insertmacro VERSION_KEYS ${LANG_JAPANESE} "Tavelko セットアップ"

; Closes a running copy as the user's "終了" would, so that its close query saves the presets. The message
; is posted, not sent: a close query that fails (a broken Config.xml) shows an error box and keeps the
; window, and a sent message would wait for that box. A copy still running after CLOSE_TIMEOUT is ended.
!macro DEFINE_CLOSE_RUNNING_COPY UN
Function ${UN}CloseRunningCopy
    FindWindow $0 "${MAIN_WINDOW_CLASS}" "${MAIN_WINDOW_TITLE}"
    ${If} $0 = 0
        Return
    ${EndIf}
    DetailPrint "$(CLOSING)"
    System::Call "user32::GetWindowThreadProcessId(p r0, *i .r1) i"
    ; SYNCHRONIZE | PROCESS_TERMINATE
    System::Call "kernel32::OpenProcess(i 0x00100001, i 0, i r1) p .r2"
    System::Call "user32::PostMessageW(p r0, i ${WM_CLOSE}, p 0, p 0)"
    ${If} $2 P<> 0
        System::Call "kernel32::WaitForSingleObject(p r2, i ${CLOSE_TIMEOUT}) i .r3"
        ${If} $3 <> 0
            System::Call "kernel32::TerminateProcess(p r2, i 1)"
            System::Call "kernel32::WaitForSingleObject(p r2, i ${CLOSE_TIMEOUT})"
            DetailPrint "$(ENDED)"
            MessageBox MB_OK|MB_ICONEXCLAMATION "$(ENDED_BOX)" /SD IDOK
        ${EndIf}
        System::Call "kernel32::CloseHandle(p r2)"
    ${EndIf}
FunctionEnd
!macroend
!insertmacro DEFINE_CLOSE_RUNNING_COPY ""
!insertmacro DEFINE_CLOSE_RUNNING_COPY "un."

; A shortcut's key is the HotKey field of the link's header ([MS-SHLLINK] ShellLinkHeader, which begins with
; its size, 0x4C): two bytes at offset 0x40, the key code and then the modifiers.
!define LINK_HEADER_SIZE 76
!define LINK_HOTKEY_OFFSET 64

; The key of the shortcut whose path is on the stack, in its place; 0 for a shortcut without one, or no
; shortcut there.
;   Push path / Call ShortcutKey / Pop key
Function ShortcutKey
    Exch $0
    Push $1
    Push $2
    Push $3
    Push $4
    StrCpy $4 0
    ClearErrors
    FileOpen $1 $0 r
    ${IfNot} ${Errors}
        FileReadByte $1 $2
        ${If} $2 = ${LINK_HEADER_SIZE}
            FileSeek $1 ${LINK_HOTKEY_OFFSET} SET
            FileReadByte $1 $2
            FileReadByte $1 $3
            ${IfNot} ${Errors}
                IntOp $4 $3 << 8
                IntOp $4 $4 | $2
            ${EndIf}
        ${EndIf}
        FileClose $1
    ${EndIf}
    StrCpy $0 $4
    Pop $4
    Pop $3
    Pop $2
    Pop $1
    Exch $0
FunctionEnd

; Gives the shortcut a key: Push path / Push key / Call SetShortcutKey
Function SetShortcutKey
    Exch $1
    Exch
    Exch $0
    Push $2
    Push $3
    ClearErrors
    ; Read and write, the content kept.
    FileOpen $2 $0 a
    ${IfNot} ${Errors}
        FileSeek $2 ${LINK_HOTKEY_OFFSET} SET
        IntOp $3 $1 & 0xFF
        FileWriteByte $2 $3
        IntOp $3 $1 >> 8
        FileWriteByte $2 $3
        FileClose $2
    ${EndIf}
    Pop $3
    Pop $2
    Pop $0
    Pop $1
FunctionEnd

; Writes the Start-menu shortcut LINK to the installed program with ARGS. A key that the user gave the
; shortcut there (Properties, "ショートカット キー") stays: a new shortcut would come without it. (This mends an
; upgrade that wrote every shortcut afresh and so took their keys away.) Without a key of its own, LINK
; takes the key of the shortcut OTHER, if any.
!macro PROGRAM_SHORTCUT LINK OTHER ARGS
    Push "${LINK}"
    Call ShortcutKey
    Pop $R9
    ${If} $R9 = 0
        Push "${OTHER}"
        Call ShortcutKey
        Pop $R9
    ${EndIf}
    CreateShortcut "${LINK}" "$INSTDIR\Tavelko.exe" "${ARGS}" "$INSTDIR\Tavelko.exe" 0
    ${If} $R9 <> 0
        Push "${LINK}"
        Push $R9
        Call SetShortcutKey
    ${EndIf}
!macroend

; The shortcut of a verb, LINK in the installer's language, OTHER in the other one: an install in one
; language over the other's shortcuts carries their keys over and takes them away.
!macro VERB_SHORTCUT LINK OTHER ARGS
    !insertmacro PROGRAM_SHORTCUT "${LINK}" "${OTHER}" "${ARGS}"
    Delete "${OTHER}"
!macroend
!macro VERB_SHORTCUTS THIS OTHER
    !insertmacro VERB_SHORTCUT "$SMPROGRAMS\${SHORTCUT_NEXT_${THIS}}" "$SMPROGRAMS\${SHORTCUT_NEXT_${OTHER}}" "/Next"
    !insertmacro VERB_SHORTCUT "$SMPROGRAMS\${SHORTCUT_PRESET1_${THIS}}" "$SMPROGRAMS\${SHORTCUT_PRESET1_${OTHER}}" \
        "/Preset1"
    !insertmacro VERB_SHORTCUT "$SMPROGRAMS\${SHORTCUT_PRESET2_${THIS}}" "$SMPROGRAMS\${SHORTCUT_PRESET2_${OTHER}}" \
        "/Preset2"
!macroend

Section "$(SEC_PROGRAM)" SecProgram
    SectionIn RO
    SetShellVarContext current
    Call CloseRunningCopy
    SetOutPath "$INSTDIR"
    File "/oname=Tavelko.exe" "${PROGRAM}"
    File "/oname=LICENSE.txt" "${LICENSE}"
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    !insertmacro PROGRAM_SHORTCUT "$SMPROGRAMS\Tavelko.lnk" "" ""
    ; One shortcut per verb, so that the user can give it a key; each hands its verb to the running copy, or
    ; starts one in the tray that does it.
    ${If} $LANGUAGE = ${LANG_JAPANESE}
        !insertmacro VERB_SHORTCUTS JA EN
    ${Else}
        !insertmacro VERB_SHORTCUTS EN JA
    ${EndIf}

    ; The entry of "Apps & features".
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Tavelko"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Tavelko.exe,0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "$(SEC_AUTOSTART)" SecAutostart
    WriteRegStr HKCU "${RUN_KEY}" "Tavelko" '"$INSTDIR\Tavelko.exe" /T'
SectionEnd

; Without the choice, an earlier installation's start with Windows goes too.
Section "-NoAutostart"
    ${IfNot} ${SectionIsSelected} ${SecAutostart}
        DeleteRegValue HKCU "${RUN_KEY}" "Tavelko"
    ${EndIf}
SectionEnd

!macro DELETE_VERB_SHORTCUTS LANG
    Delete "$SMPROGRAMS\${SHORTCUT_NEXT_${LANG}}"
    Delete "$SMPROGRAMS\${SHORTCUT_PRESET1_${LANG}}"
    Delete "$SMPROGRAMS\${SHORTCUT_PRESET2_${LANG}}"
!macroend

; The user's presets (Config.xml below %APPDATA%\Orvin Project\Tavelko) stay.
Section "Uninstall"
    SetShellVarContext current
    Call un.CloseRunningCopy
    Delete "$INSTDIR\Tavelko.exe"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\Tavelko.lnk"
    !insertmacro DELETE_VERB_SHORTCUTS JA
    !insertmacro DELETE_VERB_SHORTCUTS EN
    DeleteRegValue HKCU "${RUN_KEY}" "Tavelko"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
