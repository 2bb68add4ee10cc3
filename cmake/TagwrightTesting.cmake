# tw_add_test(NAME [QT_APP] SOURCES <files...> LIBS <targets...> [ENV <VAR=value...>])
# One GoogleTest program per call, run by CTest with the offscreen Qt platform. QT_APP gives
# the program a QApplication for widgets, fonts and serial ports.
function(tw_add_test name)
    cmake_parse_arguments(ARG "QT_APP" "" "SOURCES;LIBS;ENV" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    if(ARG_QT_APP)
        target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/fakes/qt_test_main.cpp)
        target_link_libraries(${name} PRIVATE Qt6::Widgets GTest::gtest GTest::gmock)
    else()
        target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock)
    endif()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ARG_ENV}"
        TIMEOUT 300)
endfunction()
