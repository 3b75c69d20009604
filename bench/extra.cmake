# Programs of the benchmark command (bench/run.sh) besides the Google
# Benchmark ones: the floor (the least Qt program with one shaped window)
# and the probe that watches and drives the desktop from outside.
if(TARGET Qt6::Widgets)
  add_executable(bench_floor ${CMAKE_CURRENT_SOURCE_DIR}/floor.cpp)
  target_link_libraries(bench_floor PRIVATE Qt6::Widgets)
endif()
find_package(X11 QUIET)
if(X11_FOUND AND X11_Xext_FOUND)
  add_executable(bench_probe ${CMAKE_CURRENT_SOURCE_DIR}/probe.cpp)
  target_link_libraries(bench_probe PRIVATE X11::X11 X11::Xext)
  # It drives the bouts as the end-to-end tests' player does.
  target_include_directories(bench_probe PRIVATE ${PROJECT_SOURCE_DIR}/tests/e2e)
endif()
# The busy desktop: activity on ordinary windows, and a dock the game follows.
if(X11_FOUND)
  add_executable(bench_busy_desktop ${CMAKE_CURRENT_SOURCE_DIR}/busy_desktop.cpp)
  target_link_libraries(bench_busy_desktop PRIVATE X11::X11)
endif()
