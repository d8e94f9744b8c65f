// The functions and data a shared library exports, read from its dynamic
// symbol table, so that a check sees what the file offers and not only
// what a lookup finds.
#pragma once

#include <string>
#include <vector>

namespace validator {

// The names of the defined global and weak symbols of an ELF shared
// library. Throws CheckFailure naming the file if it cannot be read as one.
std::vector<std::string> ExportedSymbols(const std::string& path);

}  // namespace validator
