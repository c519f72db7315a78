# The screens: every folder of src/views that is not a shared one holds the views of one screen
# area, and its tests (tests/<folder>_*_test.cpp) form one test program, so a change to one
# screen relinks only its own tests.

set(MELVORA_SHARED_VIEW_FOLDERS chrome common labels login root screens)
file(GLOB MELVORA_VIEW_FOLDERS LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/src/views
  ${CMAKE_CURRENT_SOURCE_DIR}/src/views/*)
foreach(folder ${MELVORA_VIEW_FOLDERS})
  if(NOT IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/src/views/${folder} OR folder IN_LIST MELVORA_SHARED_VIEW_FOLDERS)
    continue()
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/views/${folder}/*.cpp)
  target_sources(melvora_desktop PRIVATE ${sources})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/${folder}_*_test.cpp)
  # A screen's window test runs the built program under the X server: a program of its own.
  set(window_test ${CMAKE_CURRENT_SOURCE_DIR}/tests/${folder}_window_test.cpp)
  if(window_test IN_LIST tests)
    list(REMOVE_ITEM tests ${window_test})
    add_executable(melvora_${folder}_window_tests ${window_test})
    target_link_libraries(melvora_${folder}_window_tests PRIVATE melvora_window_testing)
    melvora_desktop_tests(melvora_${folder}_window_tests)
  endif()
  if(tests)
    add_executable(melvora_${folder}_tests ${tests})
    target_link_libraries(melvora_${folder}_tests PRIVATE melvora_desktop_testing melvora_fake_server
      melvora_demo_server_lib GTest::gtest)
    melvora_desktop_tests(melvora_${folder}_tests)
  endif()
endforeach()

# The tests over every confirming write walk every screen: beside the records' tests, on the demo
# server (their fixture in confirming_writes.hpp, its code and the cases in confirming_writes*.cpp).
file(GLOB MELVORA_CONFIRMING_WRITES_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/confirming_writes*.cpp)
target_sources(melvora_records_tests PRIVATE ${MELVORA_CONFIRMING_WRITES_SOURCES})
