# The built page (ui/, target glyphix_ui) compiled into the program as a GResource
# under /com/gx/mgr/page. Without the page build, a one-line stand-in page is used.

find_program(GLYPHIX_COMPILE_RESOURCES glib-compile-resources REQUIRED)
set(page_resource_dir ${CMAKE_CURRENT_BINARY_DIR}/page_resource)

include(${PROJECT_SOURCE_DIR}/cmake/page_files.cmake)
glyphix_page_files(${page_resource_dir}/stand_in)

set(page_xml "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gresources>\n  <gresource prefix=\"/com/gx/mgr/page\">\n")
foreach(file IN LISTS page_files)
  string(APPEND page_xml "    <file>${file}</file>\n")
endforeach()
string(APPEND page_xml "  </gresource>\n</gresources>\n")
file(WRITE ${page_resource_dir}/page.gresource.xml.in "${page_xml}")
configure_file(${page_resource_dir}/page.gresource.xml.in ${page_resource_dir}/page.gresource.xml COPYONLY)

list(TRANSFORM page_files PREPEND ${page_root}/ OUTPUT_VARIABLE page_inputs)
add_custom_command(
  OUTPUT ${page_resource_dir}/page_resource.c
  COMMAND ${GLYPHIX_COMPILE_RESOURCES} --generate-source --c-name gx_page --manual-register
          --sourcedir ${page_root} --target ${page_resource_dir}/page_resource.c
          ${page_resource_dir}/page.gresource.xml
  DEPENDS ${page_resource_dir}/page.gresource.xml ${page_inputs}
  COMMENT "Compiling the page into a GResource"
  VERBATIM)

# C, without the project's C++ warnings: the file is generated.
add_library(glyphix_page_resource STATIC ${page_resource_dir}/page_resource.c)
target_link_libraries(glyphix_page_resource PRIVATE PkgConfig::GTK4)
if(TARGET glyphix_ui)
  add_dependencies(glyphix_page_resource glyphix_ui)
endif()
