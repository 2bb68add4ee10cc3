# The Windows packages, made from the deployed program folder (scripts/package-windows.sh):
# the installer (CPack's NSIS generator with our own script template, cmake/nsis) and the
# MSI's descriptor for msitools' wixl (cmake/msi). Both install for the current user only,
# into %LOCALAPPDATA%\Programs\Tagwright: Tagwright keeps settings.json, audit_log.csv and
# last_label.png beside itself, so it never goes into Program Files.
set(TW_WINDOWS_DEPLOY_DIR ${CMAKE_BINARY_DIR}/Tagwright CACHE PATH
    "The deployed program folder that the packages hold (scripts/build-windows.sh fills it)")
set(TW_ICON_FILE ${PROJECT_SOURCE_DIR}/src/resources/tagwright.ico)
install(DIRECTORY ${TW_WINDOWS_DEPLOY_DIR}/ DESTINATION . USE_SOURCE_PERMISSIONS)

set(CPACK_PACKAGE_NAME Tagwright)
set(CPACK_PACKAGE_VENDOR Tagwright)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Pathology specimen labels on a NIIMBOT B1 printer")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME Tagwright-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Tagwright)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Tagwright)
set(CPACK_GENERATOR NSIS)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)

set(CPACK_NSIS_PACKAGE_NAME Tagwright)
set(CPACK_NSIS_DISPLAY_NAME "Tagwright ${PROJECT_VERSION}")
set(CPACK_NSIS_MUI_ICON ${TW_ICON_FILE})
set(CPACK_NSIS_MUI_UNIICON ${TW_ICON_FILE})
# CPack looks for NSIS.template.in on the module path first.
list(PREPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/nsis)

# The MSI: wixl runs in build-win64/msi, beside the icon.
# Windows Installer compares three parts: the third is the build's patch number, so that two
# builds of one version upgrade each other (CI passes its build number).
set(TW_PATCH_NUMBER 0 CACHE STRING "The third part of the MSI's version")
set(TW_MSI_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${TW_PATCH_NUMBER})
configure_file(${CMAKE_CURRENT_LIST_DIR}/msi/Tagwright.wxs.in ${CMAKE_BINARY_DIR}/msi/Tagwright.wxs
    @ONLY)
configure_file(${TW_ICON_FILE} ${CMAKE_BINARY_DIR}/msi/tagwright.ico COPYONLY)

include(CPack)
