// A look at a library file before the loader maps it. The loader trusts the
// file's own account of its size: a truncated library makes it touch pages
// past the end of the file, which kills the process (SIGBUS) instead of
// failing the load.
#pragma once

#include <string>

namespace hosting {

// What is wrong with the file at `path` as a shared library (an ELF shared
// object or a PE DLL whose headers, segments and sections all lie inside the
// file), or "" when nothing is.
std::string LibraryFileProblem(const std::string& path);

}  // namespace hosting
