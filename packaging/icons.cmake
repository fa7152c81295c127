# The application icon: drawn once as SVG (packaging/icons/invdesk.svg) and rendered to the
# hicolor PNG sizes at build time. The program takes its window icon from these PNGs (a
# resource of app/), the package installs them into share/icons/hicolor (packaging/).
find_program(INVDESK_RSVG_CONVERT rsvg-convert REQUIRED)
set(INVDESK_ICON_SVG ${PROJECT_SOURCE_DIR}/packaging/icons/invdesk.svg)
set(INVDESK_ICON_SIZES 16 22 24 32 48 64 128 256)
set(INVDESK_ICON_DIR ${PROJECT_BINARY_DIR}/icons/hicolor)
set(INVDESK_ICON_PNGS)
foreach(size IN LISTS INVDESK_ICON_SIZES)
  set(dir ${INVDESK_ICON_DIR}/${size}x${size}/apps)
  add_custom_command(OUTPUT ${dir}/invdesk.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${INVDESK_RSVG_CONVERT} --width ${size} --height ${size} --output ${dir}/invdesk.png
            ${INVDESK_ICON_SVG}
    DEPENDS ${INVDESK_ICON_SVG}
    COMMENT "Rendering the ${size}x${size} icon"
    VERBATIM)
  list(APPEND INVDESK_ICON_PNGS ${dir}/invdesk.png)
endforeach()
add_custom_target(invdesk_icons ALL DEPENDS ${INVDESK_ICON_PNGS})
