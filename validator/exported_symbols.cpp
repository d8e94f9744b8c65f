#include "validator/exported_symbols.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "validator/check_runner.h"

namespace validator {
namespace {

template <typename T>
const T* At(const std::vector<char>& file, std::size_t offset,
            std::size_t count = 1) {
  if (offset > file.size() || count > (file.size() - offset) / sizeof(T)) {
    return nullptr;
  }
  return reinterpret_cast<const T*>(file.data() + offset);
}

}  // namespace

std::vector<std::string> ExportedSymbols(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> file((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
  const auto* header = At<Elf64_Ehdr>(file, 0);
  if (header == nullptr || std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 ||
      header->e_ident[EI_CLASS] != ELFCLASS64) {
    throw CheckFailure{path + ": not a 64-bit ELF shared library"};
  }
  const auto* sections = At<Elf64_Shdr>(file, header->e_shoff, header->e_shnum);
  if (sections == nullptr) throw CheckFailure{path + ": damaged section table"};
  std::vector<std::string> names;
  for (int s = 0; s < header->e_shnum; ++s) {
    if (sections[s].sh_type != SHT_DYNSYM) continue;
    if (sections[s].sh_link >= header->e_shnum) {
      throw CheckFailure{path + ": damaged dynamic symbol table"};
    }
    const Elf64_Shdr& strings = sections[sections[s].sh_link];
    const std::size_t count = sections[s].sh_size / sizeof(Elf64_Sym);
    const auto* symbols = At<Elf64_Sym>(file, sections[s].sh_offset, count);
    if (symbols == nullptr) {
      throw CheckFailure{path + ": damaged dynamic symbol table"};
    }
    for (std::size_t i = 0; i < count; ++i) {
      const Elf64_Sym& sym = symbols[i];
      const int binding = ELF64_ST_BIND(sym.st_info);
      if (sym.st_shndx == SHN_UNDEF ||
          (binding != STB_GLOBAL && binding != STB_WEAK) ||
          ELF64_ST_VISIBILITY(sym.st_other) != STV_DEFAULT ||
          sym.st_name >= strings.sh_size) {
        continue;
      }
      const char* name = At<char>(file, strings.sh_offset + sym.st_name);
      if (name == nullptr) continue;
      const std::size_t room = strings.sh_size - sym.st_name;
      names.emplace_back(name, strnlen(name, room));
    }
  }
  return names;
}

}  // namespace validator
