/*
 * Lists the names a library exports, and for a PE file the DLLs it imports, by parsing the file's
 * bytes in memory instead of loading it. At and Read bound every fixed-size read against the
 * buffer, and a bad offset becomes a LoadError naming the path. PeFile finds the data directories
 * and section table from the PE headers and maps a relative virtual address to a file offset
 * through the section holding it. PeExports and ImportedLibraries walk the export name table and
 * the import descriptors with it. ELF files are read through their section headers, taking names
 * from each dynamic symbol table's string table.
 */
#include "host/hosting/exported_symbols.h"

#if !defined(_WIN32)
#include <elf.h>
#endif

#include <cstdint>
#include <cstring>

#include "host/hosting/library_file.h"
#include "host/hosting/load_error.h"

namespace hosting {
namespace {

// Null unless `count` objects of T fit between `offset` and the end; dividing the remaining bytes
// avoids overflowing offset + count * sizeof(T). With 100 bytes, a uint32_t at 96 fits ((100 - 96)
// / 4 = 1) but one at 97 does not (3 / 4 = 0).
template <typename T>
const T* At(const std::vector<char>& file, std::size_t offset,
            std::size_t count = 1) {
  if (offset > file.size() || count > (file.size() - offset) / sizeof(T)) {
    return nullptr;
  }
  return reinterpret_cast<const T*>(file.data() + offset);
}

// Copies the value out with memcpy, since an offset taken from the file need not be aligned for T;
// a read past the end throws.
template <typename T>
T Read(const std::vector<char>& file, std::size_t offset,
       const std::string& path) {
  const T* value = At<T>(file, offset);
  if (value == nullptr) throw LoadError(path + ": damaged export table");
  T copy;
  std::memcpy(&copy, value, sizeof copy);
  return copy;
}

// A PE file (a Windows DLL or program): its data directories and the file
// offset of any address in it.
class PeFile {
 public:
  // Keeps references to the buffer and path, which must outlive the object. The word at 0x3C is
  // the offset of the PE signature. The COFF header follows it, with the section count at +2 and
  // the optional header's size at +16, and the optional header starts 20 bytes after the COFF
  // header.
  PeFile(const std::vector<char>& file, const std::string& path)
      : file_(file), path_(path) {
    const auto pe = Read<std::uint32_t>(file, 0x3C, path);
    if (Read<std::uint32_t>(file, pe, path) != 0x00004550) {  // "PE\0\0"
      throw LoadError(path + ": not a PE file");
    }
    const std::size_t coff = pe + 4;
    sections_ = Read<std::uint16_t>(file, coff + 2, path);
    const auto optional_size = Read<std::uint16_t>(file, coff + 16, path);
    const std::size_t optional = coff + 20;
    const auto magic = Read<std::uint16_t>(file, optional, path);
    // The data directories follow the fields of PE32 (0x10b) or PE32+.
    directories_ = optional + (magic == 0x20b ? 112 : 96);
    // The section table comes right after the optional header, at whatever size the header
    // declares.
    section_table_ = optional + optional_size;
  }

  // The address of data directory `index` (0 exports, 1 imports), or 0.
  std::uint32_t Directory(int index) const {
    // Each directory entry is 8 bytes, an address then a size; only the address is read.
    return Read<std::uint32_t>(file_, directories_ + 8u * index, path_);
  }
  std::uint32_t Word(std::uint32_t rva, std::uint32_t offset = 0) const {
    return Read<std::uint32_t>(file_, OffsetOf(rva) + offset, path_);
  }
  // Reads up to the first NUL, stopping at the end of the file if none comes.
  std::string Text(std::uint32_t rva) const {
    const std::size_t at = OffsetOf(rva);
    return std::string(file_.data() + at,
                       strnlen(file_.data() + at, file_.size() - at));
  }

 private:
  // Finds the section whose virtual range holds `rva` and moves the same distance into its raw
  // data. Section headers are 40 bytes, with the virtual size at +8, the address at +12 and the
  // file offset at +20. An address in no section, or one that maps past the end of the file,
  // throws.
  std::size_t OffsetOf(std::uint32_t rva) const {
    for (std::uint16_t i = 0; i < sections_; ++i) {
      const std::size_t h = section_table_ + i * 40u;
      const auto virtual_size = Read<std::uint32_t>(file_, h + 8, path_);
      const auto address = Read<std::uint32_t>(file_, h + 12, path_);
      const auto raw = Read<std::uint32_t>(file_, h + 20, path_);
      if (rva >= address && rva < address + virtual_size &&
          raw + (rva - address) < file_.size()) {
        return raw + (rva - address);
      }
    }
    throw LoadError(path_ + ": damaged PE file");
  }

  const std::vector<char>& file_;
  const std::string& path_;
  std::uint16_t sections_ = 0;
  std::size_t directories_ = 0;
  std::size_t section_table_ = 0;
};

std::vector<std::string> PeExports(const std::vector<char>& file,
                                   const std::string& path) {
  const PeFile pe(file, path);
  const std::uint32_t directory = pe.Directory(0);
  std::vector<std::string> exported;
  if (directory == 0) return exported;
  // In the export directory the number of names is at +24 and the address of the table of name
  // addresses at +32. Each 4-byte entry there is the address of a NUL-terminated name.
  const std::uint32_t count = pe.Word(directory, 24);
  const std::uint32_t names = pe.Word(directory, 32);
  for (std::uint32_t i = 0; i < count; ++i) {
    exported.push_back(pe.Text(pe.Word(names, 4u * i)));
  }
  return exported;
}

}  // namespace

std::vector<std::string> ImportedLibraries(const std::string& path) {
  const std::vector<char> file = ReadLibraryFile(path);
  const PeFile pe(file, path);
  std::vector<std::string> libraries;
  // Import descriptors of 20 bytes each, ended by an empty one; the name's
  // address is the fourth word.
  const std::uint32_t directory = pe.Directory(1);
  // The condition only stops a file without an import directory; otherwise the loop ends at the
  // descriptor whose name address is 0.
  for (std::uint32_t at = directory; directory != 0; at += 20) {
    const std::uint32_t name = pe.Word(at, 12);
    if (name == 0) break;
    libraries.push_back(pe.Text(name));
  }
  return libraries;
}

std::vector<std::string> ExportedSymbols(const std::string& path) {
  const std::vector<char> file = ReadLibraryFile(path);
  // A leading "MZ" selects the PE reader on every platform; other files are read as ELF only off
  // Windows.
  if (file.size() >= 2 && file[0] == 'M' && file[1] == 'Z') {
    return PeExports(file, path);
  }
#if defined(_WIN32)
  throw LoadError(path + ": not a DLL");
#else
  const auto* header = At<Elf64_Ehdr>(file, 0);
  if (header == nullptr || std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 ||
      header->e_ident[EI_CLASS] != ELFCLASS64) {
    throw LoadError(path + ": not a 64-bit ELF shared library");
  }
  // All e_shnum section headers must lie inside the file before any of them is indexed.
  const auto* sections = At<Elf64_Shdr>(file, header->e_shoff, header->e_shnum);
  if (sections == nullptr) throw LoadError(path + ": damaged section table");
  std::vector<std::string> names;
  for (int s = 0; s < header->e_shnum; ++s) {
    if (sections[s].sh_type != SHT_DYNSYM) continue;
    // sh_link gives the section of the string table holding this table's names, so it must be a
    // valid section index.
    if (sections[s].sh_link >= header->e_shnum) {
      throw LoadError(path + ": damaged dynamic symbol table");
    }
    const Elf64_Shdr& strings = sections[sections[s].sh_link];
    const std::size_t count = sections[s].sh_size / sizeof(Elf64_Sym);
    const auto* symbols = At<Elf64_Sym>(file, sections[s].sh_offset, count);
    if (symbols == nullptr) {
      throw LoadError(path + ": damaged dynamic symbol table");
    }
    for (std::size_t i = 0; i < count; ++i) {
      const Elf64_Sym& sym = symbols[i];
      const int binding = ELF64_ST_BIND(sym.st_info);
      // Skips undefined symbols, which the library imports, as well as local ones, hidden or
      // protected ones, and any whose name offset lies outside its string table.
      if (sym.st_shndx == SHN_UNDEF ||
          (binding != STB_GLOBAL && binding != STB_WEAK) ||
          ELF64_ST_VISIBILITY(sym.st_other) != STV_DEFAULT ||
          sym.st_name >= strings.sh_size) {
        continue;
      }
      const char* name = At<char>(file, strings.sh_offset + sym.st_name);
      if (name == nullptr) continue;
      // The name is cut at the end of its string table if no NUL comes first.
      const std::size_t room = strings.sh_size - sym.st_name;
      names.emplace_back(name, strnlen(name, room));
    }
  }
  return names;
#endif
}

}  // namespace hosting
