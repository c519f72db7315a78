# Builds Debian's bundle of public root certificates into the API client, so that servers are
# verified against it rather than against the machine's certificate store.
set(MELVORA_CA_BUNDLE_FILE /etc/ssl/certs/ca-certificates.crt)
if(NOT EXISTS ${MELVORA_CA_BUNDLE_FILE})
  message(FATAL_ERROR "${MELVORA_CA_BUNDLE_FILE} is missing: install the ca-certificates package")
endif()
file(READ ${MELVORA_CA_BUNDLE_FILE} MELVORA_CA_PEM)
if(NOT MELVORA_CA_PEM MATCHES "-----BEGIN CERTIFICATE-----")
  message(FATAL_ERROR "${MELVORA_CA_BUNDLE_FILE} holds no certificate")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${MELVORA_CA_BUNDLE_FILE})
configure_file(${CMAKE_CURRENT_LIST_DIR}/ca_bundle.cpp.in ${CMAKE_CURRENT_BINARY_DIR}/generated/ca_bundle.cpp @ONLY)
target_sources(melvora_core PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated/ca_bundle.cpp)
unset(MELVORA_CA_PEM)
