# Writes a header holding every assets/*.png as a byte array, named after the file
# (chips.png -> Asset_chips).
file(GLOB files "${ASSET_DIR}/*.png")
set(text "// Generated from assets/; do not edit.\n#pragma once\n#include <cstddef>\n#include <cstdint>\n")
foreach(f ${files})
  get_filename_component(name ${f} NAME_WE)
  string(MAKE_C_IDENTIFIER "${name}" id)
  file(READ ${f} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND text "inline constexpr uint8_t Asset_${id}[] = {${bytes}};\n")
endforeach()
file(WRITE ${OUT}.tmp "${text}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
