# What only the tests need, looked for all at once before anything uses it,
# so that a machine without it stops here with one message naming the Debian
# packages, and never later at a target that links what was not found.
block(SCOPE_FOR VARIABLES)
  if(WIN32)
    set(group windows)
    set(DOSUKOI_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for Windows builds")
    # Without the sources to build, an installed GoogleTest will do.
    if(NOT EXISTS ${DOSUKOI_GTEST_SOURCE_DIR}/CMakeLists.txt)
      set(no_gtest_sources ON)
    endif()
  else()
    set(group tests)
  endif()
  # The builds that need it | the package looked for | what says it is there
  # | the Debian packages that hold it. In order: a condition may read what
  # an entry above found.
  set(wanted
    "WIN32 AND no_gtest_sources|GTest|GTest_FOUND|googletest (GoogleTest's sources)"
    "WIN32 AND DOSUKOI_ASSET_TOOLS|ZLIB|ZLIB_FOUND|libz-mingw-w64-dev (zlib)"
    "NOT WIN32|GTest|GTest_FOUND|libgtest-dev libgmock-dev (GoogleTest and GoogleMock)"
    "NOT WIN32 AND GTest_FOUND|GTest|TARGET GTest::gmock|libgmock-dev (GoogleMock)"
    "NOT WIN32 AND DOSUKOI_WITH_QT|X11|X11_Xtst_FOUND|libxtst-dev (XTest)"
    "NOT WIN32 AND DOSUKOI_ASSET_TOOLS|ZLIB|ZLIB_FOUND|zlib1g-dev (zlib)")
  set(missing "")
  foreach(entry IN LISTS wanted)
    string(REPLACE "|" ";" entry "${entry}")
    list(POP_FRONT entry builds package found debian)
    separate_arguments(builds)
    separate_arguments(found)
    if(${builds})
      find_package(${package} QUIET)
      if(NOT (${found}))
        list(APPEND missing "${debian}")
      endif()
    endif()
  endforeach()
  if(missing)
    list(JOIN missing ", " names)
    message(FATAL_ERROR
      "The tests need Debian packages that are not installed: ${names}. "
      "Install them with scripts/setup.sh ${group}, or configure with -DBUILD_TESTING=OFF to build the game alone.")
  endif()
endblock()
