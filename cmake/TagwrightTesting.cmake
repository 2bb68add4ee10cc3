# tw_add_test(NAME [QT_APP] [GMOCK] SOURCES <files...> LIBS <targets...> [ENV <VAR=value...>])
# One GoogleTest program per call, run by CTest with the offscreen Qt platform. LIBS names the
# library under test; every test also links tw_test_support (tests/fakes). QT_APP gives the
# program a QApplication for widgets, fonts and serial ports; GMOCK links GoogleMock.
function(tw_add_test name)
    cmake_parse_arguments(ARG "QT_APP;GMOCK" "" "SOURCES;LIBS;ENV" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    if(ARG_QT_APP)
        target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/fakes/qt_test_main.cpp)
        target_link_libraries(${name} PRIVATE Qt6::Widgets GTest::gtest)
    else()
        target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main)
    endif()
    if(ARG_GMOCK)
        target_link_libraries(${name} PRIVATE GTest::gmock)
    endif()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} tw_test_support)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ARG_ENV}"
        TIMEOUT 300)
endfunction()
