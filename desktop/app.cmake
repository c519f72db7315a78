# The application: state, messages, update step, tasks, root view and screens, and their tests.

file(GLOB_RECURSE MELVORA_APP_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/src/app/state/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/app/message/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/app/update/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/app/tasks/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/views/root/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/views/login/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/views/screens/*.cpp)
target_sources(melvora_desktop PRIVATE ${MELVORA_APP_SOURCES})
target_link_libraries(melvora_desktop PUBLIC melvora_core)

file(GLOB MELVORA_APP_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/app_*_test.cpp)
if(MELVORA_APP_TEST_SOURCES)
  add_executable(melvora_app_tests ${MELVORA_APP_TEST_SOURCES})
  target_link_libraries(melvora_app_tests PRIVATE melvora_desktop_testing melvora_fake_server GTest::gtest)
  melvora_desktop_tests(melvora_app_tests)
  # The read-order test builds a reply of every message struct, in three files of a few groups
  # each (one file of them all needed 2.5 GB and more at -O2 -g); each compiles alone, outside the
  # unity batches, as does the test itself.
  file(GLOB MELVORA_READ_ORDER_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/read_order_types_*.cpp)
  target_sources(melvora_app_tests PRIVATE ${MELVORA_READ_ORDER_SOURCES})
  set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/tests/app_read_order_test.cpp ${MELVORA_READ_ORDER_SOURCES}
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  # The context test checks its list of context-owned state against the state's declarations.
  target_compile_definitions(melvora_app_tests PRIVATE MELVORA_APP_STATE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/src/app/state")
endif()
if(TARGET melvora_app_tests)
  # The end-to-end test starts the built program and drives its window through the X server.
  target_link_libraries(melvora_app_tests PRIVATE melvora_window_testing)
endif()

include(${CMAKE_CURRENT_SOURCE_DIR}/login_presets.cmake)

# Where the sidebar's entries are, for the scripts that drive a built program by mouse (Wine).
add_executable(melvora-sidebar-points ${CMAKE_CURRENT_SOURCE_DIR}/tests/sidebar_points.cpp)
target_link_libraries(melvora-sidebar-points PRIVATE melvora_desktop_testing)
set_target_properties(melvora-sidebar-points PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
