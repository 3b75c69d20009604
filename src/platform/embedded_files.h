// Files compiled into the program as byte arrays: cmake/EmbedFiles.cmake
// writes a table of them, kFiles[kFileCount], into the namespace it is given.
#pragma once

#include <cstddef>

namespace plat {

struct EmbeddedFile {
  const unsigned char* data;
  std::size_t size;
};

}  // namespace plat
