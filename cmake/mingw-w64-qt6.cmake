# Cross-compiling the whole program with MinGW-w64 against Qt (and Tesseract) built for it.
# TW_QT_MINGW_DIR names the unpacked qt6-mingw folder, TW_TESSERACT_MINGW_DIR the unpacked
# tess-mingw folder (optional), TW_MINGW_EXTRA_PREFIXES any further prefixes to search (the
# header-only packages staged by scripts/build-windows.sh). Qt's build tools (moc, rcc, uic)
# come from the host's Qt of the same version through QT_HOST_PATH.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake)

list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES
    TW_QT_MINGW_DIR TW_TESSERACT_MINGW_DIR TW_MINGW_EXTRA_PREFIXES)
foreach(prefix IN LISTS TW_QT_MINGW_DIR TW_TESSERACT_MINGW_DIR TW_MINGW_EXTRA_PREFIXES)
    list(APPEND CMAKE_FIND_ROOT_PATH ${prefix})
    list(APPEND CMAKE_PREFIX_PATH ${prefix})
endforeach()
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(NOT DEFINED QT_HOST_PATH)
    set(QT_HOST_PATH /usr)
endif()
if(NOT DEFINED QT_HOST_PATH_CMAKE_DIR)
    set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
endif()
