# The shell chrome around every screen: title bar, banners, dialogs, palette, master lists,
# splitter, labels and the form and map helpers of the update step; and their tests.

find_package(ICU REQUIRED COMPONENTS uc)

file(GLOB_RECURSE MELVORA_CHROME_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/src/views/chrome/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/views/labels/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/app/chrome/*.cpp)
target_sources(melvora_desktop PRIVATE ${MELVORA_CHROME_SOURCES})
target_link_libraries(melvora_desktop PUBLIC melvora_core PRIVATE ICU::uc)

# One test program per file, so that a file's failure to build does not hide the others.
file(GLOB MELVORA_CHROME_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/chrome_*_test.cpp)
foreach(test_source ${MELVORA_CHROME_TEST_SOURCES})
  get_filename_component(test_name ${test_source} NAME_WE)
  string(REGEX REPLACE "^chrome_(.*)_test$" "\\1" test_name ${test_name})
  add_executable(melvora_chrome_${test_name}_tests ${test_source})
  target_link_libraries(melvora_chrome_${test_name}_tests
    PRIVATE melvora_desktop_testing ICU::uc GTest::gtest)
  if(test_name STREQUAL "window")
    target_compile_definitions(melvora_chrome_window_tests PRIVATE MELVORA_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}")
  endif()
  melvora_desktop_tests(melvora_chrome_${test_name}_tests)
endforeach()
