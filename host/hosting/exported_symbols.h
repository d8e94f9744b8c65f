// The functions and data a shared library exports, read from its dynamic
// symbol table, so that a check sees what the file offers and not only
// what a lookup finds.
#pragma once

#include <string>
#include <vector>

namespace hosting {

// The names a library exports: for an ELF shared object its defined global
// and weak symbols of default visibility, for a Windows DLL the names in its
// export directory. Throws LoadError naming the file if it is neither.
std::vector<std::string> ExportedSymbols(const std::string& path);

// The DLLs a Windows DLL or program imports from, by name as it lists
// them. Throws LoadError if the file is not a PE file.
std::vector<std::string> ImportedLibraries(const std::string& path);

}  // namespace hosting
