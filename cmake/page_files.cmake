# Which page the window shells compile in: page_root and page_files (relative to it).
# The built page (ui/, target glyphix_ui), or without the page build a one-line stand-in
# page written to `stand_in_dir`.
function(glyphix_page_files stand_in_dir)
  if(TARGET glyphix_ui)
    set(page_root ${GLYPHIX_UI_DIST} PARENT_SCOPE)
    set(page_files ${GLYPHIX_UI_FILES} PARENT_SCOPE)
    return()
  endif()
  file(WRITE ${stand_in_dir}/index.html
       "<!doctype html><meta charset=utf-8><title>glyphix | Font Manager</title><p>The page was not built (GLYPHIX_UI=OFF).</p>\n")
  set(page_root ${stand_in_dir} PARENT_SCOPE)
  set(page_files index.html PARENT_SCOPE)
endfunction()
