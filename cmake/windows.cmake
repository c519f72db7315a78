# The Windows program alone (Melvora.exe), cross-built with cmake/windows-toolchain.cmake against
# the static libraries that scripts/windows builds into MELVORA_WINDOWS_DEPS. No tests, no tools:
# the core and the desktop sources, linked statically (no DLL beside it but the system's).

set(MELVORA_WINDOWS_DEPS "" CACHE PATH "The prefix of the cross-built libraries (scripts/windows)")
set(MELVORA_WINDOW_ICON_TOOL "" CACHE FILEPATH "The window icon program built for this machine (scripts/windows)")
if(NOT EXISTS "${MELVORA_WINDOWS_DEPS}/lib/libcurl.a" OR NOT EXISTS "${MELVORA_WINDOW_ICON_TOOL}")
  message(FATAL_ERROR "MELVORA_WINDOWS_DEPS and MELVORA_WINDOW_ICON_TOOL come from scripts/windows")
endif()
set(deps ${MELVORA_WINDOWS_DEPS})
set(zlib ${CMAKE_SYSROOT}/usr/x86_64-w64-mingw32/lib/libz.a)
set(font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
if(NOT EXISTS ${font})
  message(FATAL_ERROR "${font} is missing: install the fonts-dejavu-core package")
endif()

add_link_options(-static -s)
find_package(Threads REQUIRED)

# The libraries, as the Linux build names them.
add_library(melvora_windows_libs INTERFACE)
target_include_directories(melvora_windows_libs SYSTEM INTERFACE ${deps}/include ${deps}/include/imgui
  ${deps}/include/stb ${deps}/include/freetype2)
target_compile_definitions(melvora_windows_libs INTERFACE CURL_STATICLIB ZIP_STATIC)
target_link_libraries(melvora_windows_libs INTERFACE ${deps}/lib/libimgui.a ${deps}/lib/libglfw3.a
  ${deps}/lib/libfreetype.a ${deps}/lib/libzip.a ${deps}/lib/libcurl.a ${zlib}
  opengl32 gdi32 ws2_32 crypt32 bcrypt secur32 advapi32 iphlpapi shell32 ole32 uuid comdlg32 Threads::Threads)

# The core.
include(${PROJECT_SOURCE_DIR}/core/defaults.cmake)
file(GLOB_RECURSE core_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/core/src/*.cpp)
add_library(melvora_core STATIC ${core_sources})
target_include_directories(melvora_core PUBLIC ${PROJECT_SOURCE_DIR}/core/src)
target_link_libraries(melvora_core PUBLIC melvora_windows_libs)
include(${PROJECT_SOURCE_DIR}/core/src/api/ca_bundle.cmake)
melvora_core_defaults(melvora_core)

# The desktop sources but the test helpers; the icon, the font and stb's decoder built in.
set(desktop ${PROJECT_SOURCE_DIR}/desktop)
include(${desktop}/login_presets.cmake)
file(GLOB_RECURSE desktop_sources CONFIGURE_DEPENDS ${desktop}/src/*.cpp)
list(FILTER desktop_sources EXCLUDE REGEX "/src/ui/testing/")
set(generated ${CMAKE_BINARY_DIR}/generated)
add_custom_command(
  OUTPUT ${generated}/window_icon_png.cpp ${generated}/window_icon.png
  COMMAND ${CMAKE_COMMAND} -E make_directory ${generated}
  COMMAND ${MELVORA_WINDOW_ICON_TOOL} ${generated}/window_icon_png.cpp ${generated}/window_icon.png
  DEPENDS ${MELVORA_WINDOW_ICON_TOOL}
  COMMENT "Drawing the window icon")
file(CONFIGURE OUTPUT ${generated}/embedded_font.cpp @ONLY CONTENT [[
// DejaVu Sans from fonts-dejavu-core, read by ui/backend/fonts.cpp.
__asm__(".section .rdata,\"dr\"\n"
        ".global melvora_embedded_sans\nmelvora_embedded_sans:\n"
        ".incbin \"@font@\"\n"
        ".global melvora_embedded_sans_end\nmelvora_embedded_sans_end:\n"
        ".byte 0\n.text\n");
]])
set_source_files_properties(${generated}/embedded_font.cpp PROPERTIES OBJECT_DEPENDS ${font})
file(CONFIGURE OUTPUT ${generated}/stb_image.cpp CONTENT "#define STB_IMAGE_IMPLEMENTATION\n#include <stb_image.h>\n")
set_source_files_properties(${generated}/stb_image.cpp PROPERTIES COMPILE_OPTIONS -w)

add_executable(melvora WIN32 ${desktop_sources} ${generated}/window_icon_png.cpp ${generated}/embedded_font.cpp
  ${generated}/stb_image.cpp)
target_include_directories(melvora PRIVATE ${desktop}/src)
target_link_libraries(melvora PRIVATE melvora_core)
set_target_properties(melvora PROPERTIES OUTPUT_NAME Melvora)
# Unity batches (MELVORA_UNITY); the generated files stay alone: the font's assembly, stb's
# implementation and the icon's data.
set_source_files_properties(${generated}/window_icon_png.cpp ${generated}/embedded_font.cpp
  ${generated}/stb_image.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# So are the files that include <windows.h>: its macros (min, max, small, near, ERROR...) would
# reach the files after them in a batch.
foreach(source ${core_sources} ${desktop_sources})
  file(STRINGS ${source} windows_header REGEX "^#[ \t]*include[ \t]*<windows\\.h>")
  if(windows_header)
    set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endforeach()
melvora_unity(LIBRARIES melvora_core melvora)

# The desktop files start from a precompiled header, as on Linux (desktop/CMakeLists.txt): the
# standard headers, the application state, the toolkit and the styles, parsed once instead of once
# per unity batch. scripts/windows turns it on where no compiler cache is used (CI).
if(MELVORA_PCH)
  target_precompile_headers(melvora PRIVATE
    <algorithm> <any> <chrono> <cstdint> <functional> <map> <memory> <optional> <string> <string_view>
    <utility> <variant> <vector>
    ${desktop}/src/app/state/app.hpp ${desktop}/src/ui/ui.hpp ${desktop}/src/theme/styles.hpp)
  # The generated files are not desktop files: the font's assembly, stb's implementation, the icon.
  set_source_files_properties(${generated}/window_icon_png.cpp ${generated}/embedded_font.cpp
    ${generated}/stb_image.cpp PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endif()
