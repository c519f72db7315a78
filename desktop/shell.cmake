# The shell: program entry, platform layer, themes and styles, shared view blocks, and their tests.

find_package(ICU REQUIRED COMPONENTS uc)
# Update packages are expanded in this process.
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)

file(GLOB MELVORA_SHELL_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/theme/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/views/common/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/updater/*.cpp)
target_sources(melvora_desktop PRIVATE ${MELVORA_SHELL_SOURCES})
target_link_libraries(melvora_desktop PUBLIC melvora_core ICU::uc PkgConfig::LIBZIP)

# Shell tests: everything but the window test.
file(GLOB MELVORA_SHELL_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/shell_*_test.cpp)
list(FILTER MELVORA_SHELL_TEST_SOURCES EXCLUDE REGEX "shell_window_test\\.cpp$")
add_executable(melvora_shell_tests ${MELVORA_SHELL_TEST_SOURCES})
target_link_libraries(melvora_shell_tests PRIVATE melvora_desktop_testing GTest::gtest)
melvora_desktop_tests(melvora_shell_tests)

# The window icon, drawn and encoded at build time.
add_executable(melvora_make_window_icon ${CMAKE_CURRENT_SOURCE_DIR}/tools/make_window_icon.cpp)
target_include_directories(melvora_make_window_icon SYSTEM PRIVATE /usr/include/stb)
target_link_libraries(melvora_make_window_icon PRIVATE stb)
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/generated/window_icon_png.cpp ${CMAKE_CURRENT_BINARY_DIR}/generated/window_icon.png
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
  COMMAND melvora_make_window_icon ${CMAKE_CURRENT_BINARY_DIR}/generated/window_icon_png.cpp
          ${CMAKE_CURRENT_BINARY_DIR}/generated/window_icon.png
  DEPENDS melvora_make_window_icon
  COMMENT "Drawing the window icon")
target_sources(melvora_desktop PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated/window_icon_png.cpp)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/generated/window_icon_png.cpp PROPERTIES
  SKIP_UNITY_BUILD_INCLUSION ON)

# The program.
add_executable(melvora ${CMAKE_CURRENT_SOURCE_DIR}/src/main.cpp)
target_link_libraries(melvora PRIVATE melvora_desktop)
target_compile_definitions(melvora_shell_tests PRIVATE MELVORA_EXECUTABLE="$<TARGET_FILE:melvora>")
add_dependencies(melvora_shell_tests melvora)

# The harness of the tests that run the built program under the X server (compiled once for all).
find_package(X11 REQUIRED)
# Xlib's macros (None, Success, Status…) must not reach the files after it in a unity batch.
# Its capture converts every pixel of the window many times a second: optimised in every build.
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/tests/shell_window_x11.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON
  COMPILE_OPTIONS -O2)
add_library(melvora_window_testing STATIC ${CMAKE_CURRENT_SOURCE_DIR}/tests/shell_window_x11.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/program_launcher.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tests/headless_app.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/window_session.cpp)
target_link_libraries(melvora_window_testing PUBLIC melvora_desktop_testing melvora_demo_server_lib X11::X11 X11::Xext GTest::gtest)
target_compile_definitions(melvora_window_testing PUBLIC MELVORA_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}"
  MELVORA_EXECUTABLE="$<TARGET_FILE:melvora>")
add_dependencies(melvora_window_testing melvora)

# The window test: needs a display (Xvfb in CI) and skips without one.
add_executable(melvora_shell_window_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/shell_window_test.cpp)
target_link_libraries(melvora_shell_window_tests PRIVATE melvora_window_testing)
melvora_desktop_tests(melvora_shell_window_tests)

# The installer and self-updater tests: the fake server for downloads, the built program for the
# self-install, uninstall and end-to-end update.
file(GLOB MELVORA_UPDATER_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/updater_*_test.cpp)
add_executable(melvora_updater_tests ${MELVORA_UPDATER_TEST_SOURCES})
target_link_libraries(melvora_updater_tests PRIVATE melvora_window_testing melvora_fake_server)
melvora_desktop_tests(melvora_updater_tests)
