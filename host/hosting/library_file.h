// A look at a library file before the loader maps it. The loader trusts the
// file's own account of its size: a truncated library makes it touch pages
// past the end of the file, which kills the process (SIGBUS) instead of
// failing the load.
#pragma once

#include <string>
#include <vector>

namespace hosting {

// What `path` names when it is something other than a file: "a folder",
// "a pipe", "a socket" or "a device"; "" for a file (or a link to one) and
// for nothing at all. Reading a pipe would wait for a writer, and a folder
// cannot be read.
std::string NonFileKind(const std::string& path);

// The whole file at `path`. Throws LoadError naming the path and what is
// wrong: "<path>: it is a folder, not a file", "<path>: cannot be read: ...".
std::vector<char> ReadLibraryFile(const std::string& path);

// What is wrong with the file at `path` as a shared library (an ELF shared
// object or a PE DLL whose headers, segments and sections all lie inside the
// file), or "" when nothing is.
std::string LibraryFileProblem(const std::string& path);

}  // namespace hosting
