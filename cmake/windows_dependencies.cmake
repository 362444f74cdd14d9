# The Windows build's libraries, made in the build folder from what Debian and
# scripts/build-windows put on the machine; nothing of them is kept in the repository.

# SQLite from its amalgamation, fetched by scripts/build-windows.
set(GLYPHIX_SQLITE_DIR "" CACHE PATH "Folder with the SQLite amalgamation (sqlite3.c, sqlite3.h)")
if(NOT EXISTS "${GLYPHIX_SQLITE_DIR}/sqlite3.c")
  message(FATAL_ERROR "GLYPHIX_SQLITE_DIR has no sqlite3.c: build with scripts/build-windows")
endif()
add_library(glyphix_sqlite STATIC ${GLYPHIX_SQLITE_DIR}/sqlite3.c)
target_include_directories(glyphix_sqlite SYSTEM PUBLIC ${GLYPHIX_SQLITE_DIR})
target_compile_definitions(glyphix_sqlite PRIVATE SQLITE_THREADSAFE=1 SQLITE_OMIT_LOAD_EXTENSION SQLITE_DQS=0)
add_library(SQLite::SQLite3 ALIAS glyphix_sqlite)

# nlohmann-json is header-only; its folder is reached through a link, so the host's
# other headers never shadow mingw's.
set(glyphix_json_include ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${glyphix_json_include})
file(CREATE_LINK /usr/include/nlohmann ${glyphix_json_include}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${glyphix_json_include})

# GoogleTest from Debian's sources, built with the cross compiler.
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
# It names its targets GTest::gtest, GTest::gtest_main and GTest::gmock itself.
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# Tests run under Wine in a prefix of the build folder; scripts/wine-ctest keeps one
# wineserver running for the whole run.
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix WINEDEBUG=-all
      WINEDLLOVERRIDES=mscoree,mshtml= wine)
endif()

# The WebView2 SDK, restored from NuGet by scripts/build-windows: its header and the
# loader (WebView2Loader.dll, shipped beside glyphix.exe; the static loader wants the MSVC
# runtime). WebView2.h includes <EventToken.h>, which mingw spells eventtoken.h.
set(GLYPHIX_WEBVIEW2_DIR "" CACHE PATH "The SDK's build/native folder (include/WebView2.h, x64/WebView2Loader.dll)")
if(NOT EXISTS "${GLYPHIX_WEBVIEW2_DIR}/include/WebView2.h")
  message(FATAL_ERROR "GLYPHIX_WEBVIEW2_DIR has no include/WebView2.h: build with scripts/build-windows")
endif()
set(glyphix_webview2_shim ${CMAKE_BINARY_DIR}/webview2-shim)
file(WRITE ${glyphix_webview2_shim}/EventToken.h "#include <eventtoken.h>\n")
add_library(glyphix_webview2 SHARED IMPORTED)
set_target_properties(glyphix_webview2 PROPERTIES
  IMPORTED_LOCATION ${GLYPHIX_WEBVIEW2_DIR}/x64/WebView2Loader.dll
  IMPORTED_IMPLIB ${GLYPHIX_WEBVIEW2_DIR}/x64/WebView2Loader.dll.lib)
target_include_directories(glyphix_webview2 SYSTEM INTERFACE ${GLYPHIX_WEBVIEW2_DIR}/include ${glyphix_webview2_shim})
target_link_libraries(glyphix_webview2 INTERFACE uuid ole32)
