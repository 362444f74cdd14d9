# The built page (ui/, target glyphix_ui) and the page's bridge compiled into glyphix.exe
# as RCDATA resources: page_resources.rc, and page_resources.inc naming each file's id
# for platform/windows/page_files.cpp. Without the page build, a one-line stand-in page.

set(page_resource_dir ${CMAKE_CURRENT_BINARY_DIR}/page_resources)

include(${PROJECT_SOURCE_DIR}/cmake/page_files.cmake)
glyphix_page_files(${page_resource_dir}/stand_in)

set(bridge ${CMAKE_CURRENT_SOURCE_DIR}/platform/windows/page_bridge.js)
set(page_rc "// Generated: the page's files (ids from 1000) and its bridge (999).\n999 RCDATA \"${bridge}\"\n")
set(page_inc "// Generated with page_resources.rc: each page file's path and resource id.\n")
set(id 1000)
foreach(file IN LISTS page_files)
  string(APPEND page_rc "${id} RCDATA \"${page_root}/${file}\"\n")
  string(APPEND page_inc "{\"/${file}\", ${id}},\n")
  math(EXPR id "${id} + 1")
endforeach()
file(CONFIGURE OUTPUT ${page_resource_dir}/page_resources.rc CONTENT "${page_rc}" @ONLY)
file(CONFIGURE OUTPUT ${page_resource_dir}/page_resources.inc CONTENT "${page_inc}" @ONLY)

list(TRANSFORM page_files PREPEND ${page_root}/ OUTPUT_VARIABLE page_inputs)
set(GLYPHIX_PAGE_RC ${page_resource_dir}/page_resources.rc CACHE INTERNAL "The page as resources, for glyphix.exe and its tests")
# The resource compiler reads the files themselves: rebuild when they change.
set_source_files_properties(${GLYPHIX_PAGE_RC} PROPERTIES OBJECT_DEPENDS "${page_inputs};${bridge}")
