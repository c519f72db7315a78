# The login screen's server presets besides the default server (scheme and host, no trailing slash).
set(MELVORA_LAN_SERVER_NAME "srv-melvora" CACHE STRING "Name of the server on the local network shown by its preset")
set(MELVORA_LAN_SERVER_ADDRESS "192.168.1.50" CACHE STRING "Address of the server on the local network")
set(MELVORA_LOCAL_SERVER_ADDRESS "127.0.0.1" CACHE STRING "Address of a server on this computer")
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/src/views/login/login_view.cpp PROPERTIES COMPILE_DEFINITIONS
  "MELVORA_LAN_SERVER_NAME=\"${MELVORA_LAN_SERVER_NAME}\";MELVORA_LAN_SERVER_ADDRESS=\"${MELVORA_LAN_SERVER_ADDRESS}\";MELVORA_LOCAL_SERVER_ADDRESS=\"${MELVORA_LOCAL_SERVER_ADDRESS}\"")
