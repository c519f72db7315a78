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
  target_link_libraries(melvora_app_tests PRIVATE melvora_desktop_testing melvora_fake_server GTest::gtest GTest::gtest_main)
  gtest_discover_tests(melvora_app_tests DISCOVERY_TIMEOUT 60)
endif()
if(TARGET melvora_app_tests)
  # The end-to-end test starts the built program and drives its window through the X server.
  target_link_libraries(melvora_app_tests PRIVATE melvora_window_testing)
endif()

# The login screen's server presets besides the default server (scheme and host, no trailing slash).
set(MELVORA_LAN_SERVER_NAME "srv-melvora" CACHE STRING "Name of the server on the local network shown by its preset")
set(MELVORA_LAN_SERVER_ADDRESS "192.168.1.50" CACHE STRING "Address of the server on the local network")
set(MELVORA_LOCAL_SERVER_ADDRESS "127.0.0.1" CACHE STRING "Address of a server on this computer")
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/src/views/login/login_view.cpp PROPERTIES COMPILE_DEFINITIONS
  "MELVORA_LAN_SERVER_NAME=\"${MELVORA_LAN_SERVER_NAME}\";MELVORA_LAN_SERVER_ADDRESS=\"${MELVORA_LAN_SERVER_ADDRESS}\";MELVORA_LOCAL_SERVER_ADDRESS=\"${MELVORA_LOCAL_SERVER_ADDRESS}\"")
