# The Windows packages, made with CPack from the deployed program folder
# (scripts/package-windows.sh): a portable zip, and an NSIS installer that installs for the
# current user only, into a folder the user can write. Tagwright keeps settings.json,
# audit_log.csv and last_label.png beside itself, so it never goes into Program Files.
set(TW_WINDOWS_DEPLOY_DIR ${CMAKE_BINARY_DIR}/Tagwright CACHE PATH
    "The deployed program folder that the packages hold (scripts/build-windows.sh fills it)")
install(DIRECTORY ${TW_WINDOWS_DEPLOY_DIR}/ DESTINATION . USE_SOURCE_PERMISSIONS)

set(CPACK_PACKAGE_NAME Tagwright)
set(CPACK_PACKAGE_VENDOR Tagwright)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Pathology specimen labels on a NIIMBOT B1 printer")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME Tagwright-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Tagwright)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Tagwright)
set(CPACK_PACKAGE_EXECUTABLES tagwright Tagwright)
set(CPACK_GENERATOR ZIP NSIS)
# The zip unpacks to one folder; the installer puts the files straight into its own.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/TagwrightCPackOptions.cmake)

set(CPACK_NSIS_PACKAGE_NAME Tagwright)
set(CPACK_NSIS_DISPLAY_NAME "Tagwright ${PROJECT_VERSION}")
set(CPACK_NSIS_INSTALL_ROOT "$LOCALAPPDATA\\\\Programs")
set(CPACK_NSIS_INSTALLED_ICON_NAME tagwright.exe)
set(CPACK_NSIS_MODIFY_PATH OFF)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# The uninstaller removes only the files it installed; the folder goes only when it is empty,
# so audit_log.csv (with settings.json and last_label.png) stays where the program kept it.
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS
    "IfFileExists \\\"$INSTDIR\\\\audit_log.csv\\\" 0 +2\n  DetailPrint \\\"The audit log stays in $INSTDIR\\\"")

# CMake's NSIS template makes a 32-bit installer for all users, run as an administrator, with
# its records under HKEY_LOCAL_MACHINE. A copy made at configure time turns that into a 64-bit
# installer (as the program is) for the current user: the user's own rights, the user's Start
# menu and records under HKEY_CURRENT_USER.
file(READ ${CMAKE_ROOT}/Modules/Internal/CPack/NSIS.template.in nsis_template)
foreach(pair
        "  InstallDir \"@CPACK_NSIS_INSTALL_ROOT@|  Target amd64-unicode\n  InstallDir \"@CPACK_NSIS_INSTALL_ROOT@"
        "RequestExecutionLevel admin|RequestExecutionLevel user"
        "SetShellVarContext all|SetShellVarContext current"
        "HKLM \"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall|HKCU \"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 from)
    list(GET pair 1 to)
    string(REPLACE "\\n" "\n" to "${to}")
    string(FIND "${nsis_template}" "${from}" at)
    if(from STREQUAL "" OR at EQUAL -1)
        message(FATAL_ERROR "CMake's NSIS template has changed: '${from}' is not in it")
    endif()
    string(REPLACE "${from}" "${to}" nsis_template "${nsis_template}")
endforeach()
set(nsis_dir ${CMAKE_BINARY_DIR}/nsis-template)
file(WRITE ${nsis_dir}/NSIS.template.in "${nsis_template}")
configure_file(${CMAKE_ROOT}/Modules/Internal/CPack/NSIS.InstallOptions.ini.in
    ${nsis_dir}/NSIS.InstallOptions.ini.in COPYONLY)
list(PREPEND CMAKE_MODULE_PATH ${nsis_dir})

include(CPack)
