# The shell: program entry, platform layer, themes and styles, shared view blocks, and their tests.

find_package(ICU REQUIRED COMPONENTS uc)

file(GLOB MELVORA_SHELL_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/theme/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/views/common/*.cpp)
target_sources(melvora_desktop PRIVATE ${MELVORA_SHELL_SOURCES})
target_link_libraries(melvora_desktop PUBLIC melvora_core ICU::uc)

# Shell tests: everything but the window test.
file(GLOB MELVORA_SHELL_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/shell_*_test.cpp)
add_executable(melvora_shell_tests ${MELVORA_SHELL_TEST_SOURCES})
target_link_libraries(melvora_shell_tests PRIVATE melvora_desktop_testing GTest::gtest GTest::gtest_main)
gtest_discover_tests(melvora_shell_tests DISCOVERY_TIMEOUT 60)
