# cmake -DIN=<text> -DOUT=<file> -DVERSION=<x.y.z> -P WindowsText.cmake
# A text file as Windows editors read it best: UTF-8 with a byte order mark
# and CRLF line ends; @PROJECT_VERSION@ becomes the version.
file(READ "${IN}" text)
string(REPLACE "@PROJECT_VERSION@" "${VERSION}" text "${text}")
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
string(ASCII 239 187 191 bom)
file(WRITE "${OUT}" "${bom}${text}")
