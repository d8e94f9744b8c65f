/*
 * Reads a whole library file into memory and lists the names it exports. If the file starts with
 * MZ, these are the names in the PE export directory; otherwise, outside Windows, they are the
 * defined global and weak default-visibility symbols of each dynamic symbol section of a 64-bit
 * ELF file. Every read is bounds-checked through At, and an offset that leaves the file throws
 * CheckFailure naming the path.
 */
#include "validator/exported_symbols.h"

#if !defined(_WIN32)
#include <elf.h>
#endif

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

#include "validator/check_runner.h"

namespace validator {
namespace {

template <typename T>
const T* At(const std::vector<char>& file, std::size_t offset,
            std::size_t count = 1) {
  // Written so that no sum can overflow: with a 10-byte file, offset 8 and a 4-byte T, (10 - 8) /
  // 4 is 0, which is below a count of 1, so the result is null.
  if (offset > file.size() || count > (file.size() - offset) / sizeof(T)) {
    return nullptr;
  }
  return reinterpret_cast<const T*>(file.data() + offset);
}

template <typename T>
T Read(const std::vector<char>& file, std::size_t offset,
       const std::string& path) {
  const T* value = At<T>(file, offset);
  if (value == nullptr) throw CheckFailure{path + ": damaged export table"};
  // Copied out with memcpy because the offset need not be aligned for T.
  T copy;
  std::memcpy(&copy, value, sizeof copy);
  return copy;
}

// The names in a PE file's export directory (a Windows DLL).
std::vector<std::string> PeExports(const std::vector<char>& file,
                                   const std::string& path) {
  // Offset 0x3C of the DOS header holds where the PE signature starts; the COFF header follows its
  // 4 bytes, with the section count at +2 and the optional header size at +16.
  const auto pe = Read<std::uint32_t>(file, 0x3C, path);
  if (Read<std::uint32_t>(file, pe, path) != 0x00004550) {  // "PE\0\0"
    throw CheckFailure{path + ": not a PE file"};
  }
  const std::size_t coff = pe + 4;
  const auto sections = Read<std::uint16_t>(file, coff + 2, path);
  const auto optional_size = Read<std::uint16_t>(file, coff + 16, path);
  const std::size_t optional = coff + 20;
  const auto magic = Read<std::uint16_t>(file, optional, path);
  // The data directories follow the fields of PE32 (0x10b) or PE32+ (0x20b).
  const std::size_t directories = optional + (magic == 0x20b ? 112 : 96);
  // The export table is the first data directory; an RVA of 0 means the library exports nothing.
  const auto export_rva = Read<std::uint32_t>(file, directories, path);
  if (export_rva == 0) return {};
  const std::size_t section_table = optional + optional_size;
  // Maps an RVA to a file offset through the 40-byte section headers (virtual size at +8, virtual
  // address at +12, raw data offset at +20); an RVA that no section covers throws.
  auto offset_of = [&](std::uint32_t rva) -> std::size_t {
    for (std::uint16_t i = 0; i < sections; ++i) {
      const std::size_t h = section_table + i * 40u;
      const auto virtual_size = Read<std::uint32_t>(file, h + 8, path);
      const auto address = Read<std::uint32_t>(file, h + 12, path);
      const auto raw = Read<std::uint32_t>(file, h + 20, path);
      if (rva >= address && rva < address + virtual_size) {
        return raw + (rva - address);
      }
    }
    throw CheckFailure{path + ": damaged export table"};
  };
  const std::size_t directory = offset_of(export_rva);
  // Offset 24 of the export directory holds the number of names, and offset 32 holds the RVA of
  // the array of 4-byte name RVAs.
  const auto count = Read<std::uint32_t>(file, directory + 24, path);
  const std::size_t names =
      offset_of(Read<std::uint32_t>(file, directory + 32, path));
  std::vector<std::string> exported;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t name =
        offset_of(Read<std::uint32_t>(file, names + 4u * i, path));
    if (name >= file.size())
      throw CheckFailure{path + ": damaged export table"};
    // strnlen is limited to the bytes left in the file, so a name without its terminator ends at
    // the end of the file.
    exported.emplace_back(file.data() + name,
                          strnlen(file.data() + name, file.size() - name));
  }
  return exported;
}

}  // namespace

std::vector<std::string> ExportedSymbols(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> file((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
  // An empty or unreadable file has no MZ and falls through to the error below.
  if (file.size() >= 2 && file[0] == 'M' && file[1] == 'Z') {
    return PeExports(file, path);
  }
#if defined(_WIN32)
  throw CheckFailure{path + ": not a DLL"};
#else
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
      // Skips undefined imports, local symbols, hidden or protected ones, and names whose offset
      // lies past the string table.
      if (sym.st_shndx == SHN_UNDEF ||
          (binding != STB_GLOBAL && binding != STB_WEAK) ||
          ELF64_ST_VISIBILITY(sym.st_other) != STV_DEFAULT ||
          sym.st_name >= strings.sh_size) {
        continue;
      }
      const char* name = At<char>(file, strings.sh_offset + sym.st_name);
      if (name == nullptr) continue;
      // room bounds strnlen to the string table, just as the PE path bounds it to the file.
      const std::size_t room = strings.sh_size - sym.st_name;
      names.emplace_back(name, strnlen(name, room));
    }
  }
  return names;
#endif
}

}  // namespace validator
