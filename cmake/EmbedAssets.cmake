# Compiles the pose pictures and the icon into the program as byte arrays.
# The BMP files in assets/ are generated from their text sources (see
# tools/); this step only embeds them.
set(ASSET_FILES)
foreach(i RANGE 0 12)
  if(i LESS 10)
    set(n "0${i}")
  else()
    set(n "${i}")
  endif()
  list(APPEND ASSET_FILES ${CMAKE_CURRENT_SOURCE_DIR}/assets/pose${n}.bmp)
endforeach()
list(APPEND ASSET_FILES ${CMAKE_CURRENT_SOURCE_DIR}/assets/icon.bmp)

set(ASSET_CPP ${CMAKE_CURRENT_BINARY_DIR}/generated/assets_data.cpp)
# The list goes to the script joined with "|": a ";" would split the command.
string(REPLACE ";" "|" ASSET_FILES_ARG "${ASSET_FILES}")
add_custom_command(
  OUTPUT ${ASSET_CPP}
  COMMAND ${CMAKE_COMMAND} -DOUT=${ASSET_CPP} -DFILES=${ASSET_FILES_ARG}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/EmbedFiles.cmake
  VERBATIM
  DEPENDS ${ASSET_FILES} ${CMAKE_CURRENT_SOURCE_DIR}/cmake/EmbedFiles.cmake
  COMMENT "Embedding pose pictures and icon")
add_library(assets STATIC ${ASSET_CPP} src/game/assets/assets.cpp)
target_include_directories(assets PUBLIC src/game)
target_link_libraries(assets PUBLIC platform_core)
