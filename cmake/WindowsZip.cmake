# dosukoi-<version>-win64.zip in the build directory: dosukoi.exe, a read-me
# in Japanese and English and, when the repository has one, the licence.
set(DOSUKOI_ZIP ${CMAKE_BINARY_DIR}/dosukoi-${PROJECT_VERSION}-win64.zip)
set(zip_dir ${CMAKE_BINARY_DIR}/zip)
set(zip_files dosukoi.exe README.txt)
set(to_text ${CMAKE_COMMAND} -DVERSION=${PROJECT_VERSION} -P ${CMAKE_SOURCE_DIR}/cmake/WindowsText.cmake)
set(readme ${CMAKE_SOURCE_DIR}/packaging/windows/readme.txt)
set(zip_depends dosukoi ${readme} ${CMAKE_SOURCE_DIR}/cmake/WindowsText.cmake)
set(licence_command)
if(EXISTS ${CMAKE_SOURCE_DIR}/LICENSE)
  list(APPEND zip_files LICENSE.txt)
  list(APPEND zip_depends ${CMAKE_SOURCE_DIR}/LICENSE)
  set(licence_command COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_SOURCE_DIR}/LICENSE -DOUT=${zip_dir}/LICENSE.txt
                              -DVERSION=${PROJECT_VERSION} -P ${CMAKE_SOURCE_DIR}/cmake/WindowsText.cmake)
endif()
# The licence of the Mincho dosukoi.exe carries (src/platform/win32).
if(DOSUKOI_MINCHO_LICENCE)
  list(APPEND zip_files FONT-LICENSE.txt)
  list(APPEND zip_depends ${DOSUKOI_MINCHO_LICENCE})
  list(APPEND licence_command COMMAND ${CMAKE_COMMAND} -DIN=${DOSUKOI_MINCHO_LICENCE} -DOUT=${zip_dir}/FONT-LICENSE.txt
       -DVERSION=${PROJECT_VERSION} -P ${CMAKE_SOURCE_DIR}/cmake/WindowsText.cmake)
endif()
set(DOSUKOI_ZIP_FILES ${zip_files})

add_custom_command(
  OUTPUT ${DOSUKOI_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${zip_dir} ${DOSUKOI_ZIP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${zip_dir}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:dosukoi> ${zip_dir}/dosukoi.exe
  COMMAND ${CMAKE_COMMAND} -DIN=${readme} -DOUT=${zip_dir}/README.txt -DVERSION=${PROJECT_VERSION}
          -P ${CMAKE_SOURCE_DIR}/cmake/WindowsText.cmake
  ${licence_command}
  COMMAND ${CMAKE_COMMAND} -E chdir ${zip_dir} ${CMAKE_COMMAND} -E tar cf ${DOSUKOI_ZIP} --format=zip ${zip_files}
  DEPENDS ${zip_depends}
  COMMENT "Packing ${DOSUKOI_ZIP}"
  VERBATIM)
add_custom_target(windows_zip ALL DEPENDS ${DOSUKOI_ZIP})
