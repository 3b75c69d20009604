# Windows programs run under Wine through scripts/wine-env.sh, in one prefix
# of this build tree that a CTest fixture makes before the first test that
# needs it and removes after the last (one prefix per test run, however many
# tests run at once).
#
#   DOSUKOI_WINE_ENV      the script
#   DOSUKOI_WINE_PREFIX   the prefix
#   dosukoi_wine_fixture()          the tests that make and remove the prefix
#   dosukoi_wine_tests(<test>...)   marks tests that start Wine
set(DOSUKOI_WINE_ENV ${CMAKE_SOURCE_DIR}/scripts/wine-env.sh)
set(DOSUKOI_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
# A prefix like a Windows without the faces the forms name (wine-env.sh --bare).
set(DOSUKOI_WINE_BARE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix-bare)

function(dosukoi_wine_fixture)
  add_test(NAME wine_prefix_create COMMAND ${DOSUKOI_WINE_ENV} --create ${DOSUKOI_WINE_PREFIX})
  add_test(NAME wine_prefix_destroy COMMAND ${DOSUKOI_WINE_ENV} --destroy ${DOSUKOI_WINE_PREFIX})
  set_tests_properties(wine_prefix_create PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 300)
  set_tests_properties(wine_prefix_destroy PROPERTIES FIXTURES_CLEANUP wine_prefix TIMEOUT 60)
endfunction()

# The bare prefix, made before the first test that needs it, removed after
# the last.
function(dosukoi_wine_bare_fixture)
  add_test(NAME wine_bare_prefix_create COMMAND ${DOSUKOI_WINE_ENV} --bare --create ${DOSUKOI_WINE_BARE_PREFIX})
  add_test(NAME wine_bare_prefix_destroy COMMAND ${DOSUKOI_WINE_ENV} --destroy ${DOSUKOI_WINE_BARE_PREFIX})
  set_tests_properties(wine_bare_prefix_create PROPERTIES FIXTURES_SETUP wine_bare_prefix TIMEOUT 300)
  set_tests_properties(wine_bare_prefix_destroy PROPERTIES FIXTURES_CLEANUP wine_bare_prefix TIMEOUT 60)
endfunction()

# Tests in one prefix share one wineserver session, and its first program
# fixes the display driver of the session: tests that show windows restart
# the server on their own desktop, so no two Wine tests run at once.
function(dosukoi_wine_tests)
  set_property(TEST ${ARGN} APPEND PROPERTY FIXTURES_REQUIRED wine_prefix)
  set_property(TEST ${ARGN} APPEND PROPERTY RESOURCE_LOCK wine_server)
endfunction()
