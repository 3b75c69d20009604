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

set(zip_stamp ${zip_dir}.stamp)
add_custom_command(
  OUTPUT ${zip_stamp}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${zip_dir}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${zip_dir}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:dosukoi> ${zip_dir}/dosukoi.exe
  COMMAND ${CMAKE_COMMAND} -DIN=${readme} -DOUT=${zip_dir}/README.txt -DVERSION=${PROJECT_VERSION}
          -P ${CMAKE_SOURCE_DIR}/cmake/WindowsText.cmake
  ${licence_command}
  COMMAND ${CMAKE_COMMAND} -E touch ${zip_stamp}
  DEPENDS ${zip_depends}
  COMMENT "The files of the Windows zip"
  VERBATIM)
# The same commit gives the same bytes: every entry carries the last
# commit's time (SOURCE_DATE_EPOCH when set), so the zip is packed at every
# build, and rewritten only when its bytes change.
add_custom_target(windows_zip ALL
  COMMAND ${DEBIAN_PYTHON} ${CMAKE_SOURCE_DIR}/tools/windows_zip.py --out ${DOSUKOI_ZIP} --dir ${zip_dir}
          --source ${CMAKE_SOURCE_DIR} ${zip_files}
  DEPENDS ${zip_stamp} ${CMAKE_SOURCE_DIR}/tools/windows_zip.py
  BYPRODUCTS ${DOSUKOI_ZIP}
  COMMENT "Packing ${DOSUKOI_ZIP}"
  VERBATIM)
