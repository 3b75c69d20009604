# Builds layer probes afresh. A probe's object stays up to date while its
# flags do, but what it probes is what the file system holds under them,
# which can change with the same flags.
#
#   cmake -DBUILD_DIR=DIR -DOBJECTS=A.o|B.o -DTARGETS=A|B -P tests/build/layer_probe.cmake
string(REPLACE "|" ";" OBJECTS "${OBJECTS}")
string(REPLACE "|" ";" TARGETS "${TARGETS}")
file(REMOVE ${OBJECTS})
set(args "")
foreach(target IN LISTS TARGETS)
  list(APPEND args --target ${target})
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} ${args} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "a layer probe does not build")
endif()
