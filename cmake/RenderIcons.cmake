# SVG pictures rendered to PNG files at build time, so that the program needs no SVG
# support at run time (the Windows build has none). A native build renders with
# ravelin_render_icon on Qt's own SVG renderer; a cross build renders on the build
# machine with rsvg-convert (Debian package librsvg2-bin).
if(NOT CMAKE_CROSSCOMPILING)
  find_package(Qt6 6.4 QUIET COMPONENTS Svg)
endif()
if(TARGET Qt6::Svg)
  if(NOT TARGET ravelin_render_icon)
    add_executable(ravelin_render_icon ${CMAKE_CURRENT_LIST_DIR}/install/RenderIcon.cpp)
    target_link_libraries(ravelin_render_icon PRIVATE Qt6::Gui Qt6::Svg ravelin_warnings)
  endif()
else()
  find_program(RAVELIN_RSVG_CONVERT rsvg-convert REQUIRED)
endif()

# ravelin_render_svg(<svg> <out_dir> <out_var> SIZES <n>...)
# Adds the rule that writes <out_dir>/<n>.png for every size; <out_var> gets the files.
function(ravelin_render_svg svg out_dir out_var)
  cmake_parse_arguments(R "" "" "SIZES" ${ARGN})
  set(pngs)
  set(commands)
  foreach(size ${R_SIZES})
    list(APPEND pngs ${out_dir}/${size}.png)
    if(NOT TARGET ravelin_render_icon)
      list(APPEND commands COMMAND ${RAVELIN_RSVG_CONVERT} -w ${size} -h ${size} -o ${out_dir}/${size}.png ${svg})
    endif()
  endforeach()
  if(TARGET ravelin_render_icon)
    set(commands COMMAND ravelin_render_icon ${svg} ${out_dir} ${R_SIZES})
    set(tool ravelin_render_icon)
  endif()
  add_custom_command(OUTPUT ${pngs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    ${commands}
    DEPENDS ${svg} ${tool}
    VERBATIM)
  set(${out_var} ${pngs} PARENT_SCOPE)
endfunction()
