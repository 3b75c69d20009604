# Compiles the pose pictures and the icon into the program as byte arrays.
# The BMP files in assets/ are generated from their text sources (see
# tools/); this step only embeds them.
#
# The poses are those drawn in assets/src/poseNN.txt, numbered from 00
# without a gap; how many there are is told to the code
# (assets/pose_count.h), whose tables of poses must have as many entries.
file(GLOB POSE_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/assets/src/pose[0-9][0-9].txt)
list(LENGTH POSE_SOURCES POSE_COUNT)
set(POSE_FILES)
set(i 0)
while(i LESS POSE_COUNT)
  if(i LESS 10)
    set(n "0${i}")
  else()
    set(n "${i}")
  endif()
  if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/assets/src/pose${n}.txt)
    message(FATAL_ERROR "assets/src: the poses must be numbered from 00 without a gap; there is no pose${n}.txt")
  endif()
  list(APPEND POSE_FILES ${CMAKE_CURRENT_SOURCE_DIR}/assets/pose${n}.bmp)
  math(EXPR i "${i} + 1")
endwhile()
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/generated/game/assets/pose_count.h CONTENT
     "// Made by the build from the pose sources in assets/src (cmake/EmbedAssets.cmake).\n#pragma once\n\nnamespace assets {\ninline constexpr int kPoseFiles = @POSE_COUNT@;\n}  // namespace assets\n"
     @ONLY)
set(ASSET_FILES ${POSE_FILES} ${CMAKE_CURRENT_SOURCE_DIR}/assets/icon.bmp)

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
target_include_directories(assets PUBLIC src/game ${CMAKE_CURRENT_BINARY_DIR}/generated/game)
target_link_libraries(assets PUBLIC platform_core)
