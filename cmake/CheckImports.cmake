# cmake -DOBJDUMP=<objdump> -DEXE=<program.exe> -P CheckImports.cmake
# Fails unless every DLL the program imports ships with Windows itself, so
# the program runs on a clean Windows 10 or 11 without anything installed.
cmake_minimum_required(VERSION 3.25)

set(kSystemDlls
  advapi32.dll comctl32.dll comdlg32.dll dwmapi.dll gdi32.dll imm32.dll kernel32.dll
  msimg32.dll msvcrt.dll ole32.dll oleaut32.dll shcore.dll shell32.dll shlwapi.dll
  user32.dll uxtheme.dll version.dll winmm.dll)

if(NOT EXISTS "${EXE}")
  message(FATAL_ERROR "no such program: ${EXE}")
endif()
execute_process(COMMAND ${OBJDUMP} -p ${EXE} OUTPUT_VARIABLE dump ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${EXE} failed: ${err}")
endif()

string(REGEX MATCHALL "DLL Name: [^\r\n]+" lines "${dump}")
if(NOT lines)
  message(FATAL_ERROR "no import table found in ${EXE}")
endif()
set(foreign)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^DLL Name: " "" dll "${line}")
  string(STRIP "${dll}" dll)
  string(TOLOWER "${dll}" key)
  message(STATUS "imports ${dll}")
  if(NOT key IN_LIST kSystemDlls)
    list(APPEND foreign ${dll})
  endif()
endforeach()
if(foreign)
  list(JOIN foreign ", " foreign)
  message(FATAL_ERROR "not a Windows system DLL: ${foreign}")
endif()
