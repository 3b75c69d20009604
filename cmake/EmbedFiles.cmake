# cmake -DOUT=file.cpp -DFILES=a;b;c -P EmbedFiles.cmake
# Writes one unsigned char array per file, kEmbedded0, kEmbedded1, ..., and
# a table of (pointer, size) in the order given.
set(body "// Generated from the files in assets/; do not edit.\n#include <cstddef>\n\nnamespace assets::detail {\n")
set(table "")
set(i 0)
foreach(f IN LISTS FILES)
  file(READ ${f} hex HEX)
  string(LENGTH "${hex}" len)
  math(EXPR bytes "${len} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n  " hex "${hex}")
  get_filename_component(name ${f} NAME)
  string(APPEND body "// ${name}\nconst unsigned char kEmbedded${i}[] = {\n  ${hex}\n};\n")
  string(APPEND table "  {kEmbedded${i}, ${bytes}},\n")
  math(EXPR i "${i} + 1")
endforeach()
string(APPEND body "\nstruct File { const unsigned char* data; std::size_t size; };\nextern const File kFiles[] = {\n${table}};\nextern const std::size_t kFileCount = ${i};\n}  // namespace assets::detail\n")
file(WRITE ${OUT} "${body}")
