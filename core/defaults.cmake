# The client version and the server addresses built into the core (the Linux and Windows builds).
set(MELVORA_CLIENT_VERSION "2.2.1" CACHE STRING "Client version sent to the server")
set(MELVORA_DEFAULT_SERVER "https://app.melvora.example" CACHE STRING "Default server address (scheme and host, no trailing slash)")
set(MELVORA_RETIRED_SERVER "https://alt.melvora.example" CACHE STRING "Retired alternate server address, migrated to the default")

macro(melvora_core_defaults target)
  target_compile_definitions(${target} PUBLIC MELVORA_CLIENT_VERSION="${MELVORA_CLIENT_VERSION}"
    MELVORA_DEFAULT_SERVER="${MELVORA_DEFAULT_SERVER}" MELVORA_RETIRED_SERVER="${MELVORA_RETIRED_SERVER}")
endmacro()
