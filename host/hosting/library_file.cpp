/*
 * Reads a library file whole and checks that an ELF or PE file's own tables lie inside it, turning
 * any problem into a readable message. ReadWhole refuses folders, pipes, sockets and devices
 * before opening, then reads in chunks. ReadLibraryFile throws that message with the path.
 * LibraryFileProblem returns it instead and, once the read succeeds, picks ElfProblem or PeProblem
 * by the file's magic number. Both read header fields through Bytes, which bounds every access,
 * and report the first table, segment or section that runs past the end.
 */
#include "host/hosting/library_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "host/hosting/load_error.h"

namespace hosting {
namespace {

class Bytes {
 public:
  explicit Bytes(std::vector<char> data) : data_(std::move(data)) {}
  std::uint64_t size() const { return data_.size(); }
  // Written as a subtraction so that a huge offset or length cannot wrap around: on a 100-byte
  // file, offset 10 with length 2^64 - 5 fails because the length exceeds 100 - 10.
  bool Has(std::uint64_t offset, std::uint64_t length) const {
    return offset <= size() && length <= size() - offset;
  }
  // A little-endian field of `width` bytes at `offset`; 0 past the end
  // (the callers check the ranges first).
  std::uint64_t Field(std::uint64_t offset, int width) const {
    if (!Has(offset, static_cast<std::uint64_t>(width))) return 0;
    std::uint64_t value = 0;
    // Builds the value from the highest byte down, so bytes 7F 45 4C 46 at offset 0 give
    // 0x464C457F.
    for (int i = width - 1; i >= 0; --i) {
      value = value << 8 |
              static_cast<unsigned char>(data_[static_cast<std::size_t>(
                  offset + static_cast<std::uint64_t>(i))]);
    }
    return value;
  }

 private:
  std::vector<char> data_;
};

std::string Truncated(const char* what, std::uint64_t end, std::uint64_t size) {
  return std::string("truncated or damaged: its ") + what + " ends at byte " +
         std::to_string(end) + " but the file has " + std::to_string(size);
}

std::string ElfProblem(const Bytes& f) {
  // Any class byte other than 2 is read with the 32-bit layout; the data byte must be 1 because
  // every field is read little-endian.
  const bool wide = f.Field(4, 1) == 2;  // ELFCLASS64
  if (f.Field(5, 1) != 1) return "not a little-endian ELF file";
  const std::uint64_t header = wide ? 64 : 52;
  if (!f.Has(0, header)) return Truncated("ELF header", header, f.size());
  const std::uint64_t phoff = f.Field(wide ? 32 : 28, wide ? 8 : 4);
  const std::uint64_t shoff = f.Field(wide ? 40 : 32, wide ? 8 : 4);
  const std::uint64_t phentsize = f.Field(wide ? 54 : 42, 2);
  const std::uint64_t phnum = f.Field(wide ? 56 : 44, 2);
  const std::uint64_t shentsize = f.Field(wide ? 58 : 46, 2);
  const std::uint64_t shnum = f.Field(wide ? 60 : 48, 2);
  // Both factors are 16-bit fields, so their product stays below 2^32 and cannot overflow.
  if (!f.Has(phoff, phentsize * phnum)) {
    return Truncated("program header table", phoff + phentsize * phnum,
                     f.size());
  }
  for (std::uint64_t i = 0; i < phnum; ++i) {
    const std::uint64_t p = phoff + i * phentsize;
    // Each segment's file offset and size, from the program header at `p`.
    const std::uint64_t offset = f.Field(p + (wide ? 8 : 4), wide ? 8 : 4);
    const std::uint64_t file_size = f.Field(p + (wide ? 32 : 16), wide ? 8 : 4);
    if (!f.Has(offset, file_size)) {
      return Truncated("segment", offset + file_size, f.size());
    }
  }
  // A zero section header offset means there is no section table, so only the segments are
  // checked.
  if (shoff != 0) {
    if (!f.Has(shoff, shentsize * shnum)) {
      return Truncated("section header table", shoff + shentsize * shnum,
                       f.size());
    }
    for (std::uint64_t i = 0; i < shnum; ++i) {
      const std::uint64_t s = shoff + i * shentsize;
      constexpr std::uint64_t kNoBits = 8;  // occupies no space in the file
      if (f.Field(s + 4, 4) == kNoBits) continue;
      const std::uint64_t offset = f.Field(s + (wide ? 24 : 16), wide ? 8 : 4);
      const std::uint64_t length = f.Field(s + (wide ? 32 : 20), wide ? 8 : 4);
      if (!f.Has(offset, length)) {
        return Truncated("section", offset + length, f.size());
      }
    }
  }
  return "";
}

std::string PeProblem(const Bytes& f) {
  const std::uint64_t pe = f.Field(0x3C, 4);
  // The signature and the 20-byte COFF header after it must fit: 24 bytes from the offset stored
  // at 0x3C.
  if (!f.Has(pe, 24) || f.Field(pe, 4) != 0x00004550) {
    return "not a shared library: no PE header";
  }
  // The section count and the optional header size sit at +2 and +16 of the COFF header, which is
  // +6 and +20 from the signature.
  const std::uint64_t sections = f.Field(pe + 6, 2);
  const std::uint64_t optional_size = f.Field(pe + 20, 2);
  const std::uint64_t table = pe + 24 + optional_size;
  if (!f.Has(table, 40 * sections)) {
    return Truncated("section table", table + 40 * sections, f.size());
  }
  for (std::uint64_t i = 0; i < sections; ++i) {
    const std::uint64_t s = table + 40 * i;
    const std::uint64_t length = f.Field(s + 16, 4);
    const std::uint64_t offset = f.Field(s + 20, 4);
    // Each 40-byte section header has its raw data size at +16 and its file offset at +20; a
    // section with no raw data has nothing to check.
    if (length != 0 && !f.Has(offset, length)) {
      return Truncated("section", offset + length, f.size());
    }
  }
  return "";
}

// Reads the whole file into `data`; what is wrong, or "".
std::string ReadWhole(const std::string& path, std::vector<char>& data) {
  const std::string kind = NonFileKind(path);
  if (!kind.empty()) return "it is " + kind + ", not a file";
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr)
    return std::string("cannot be read: ") + std::strerror(errno);
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
    data.insert(data.end(), buffer, buffer + n);
  }
  // ferror tells a failed read from the end of the file, and errno is taken before fclose can
  // change it.
  const int error = std::ferror(in) != 0 ? errno : 0;
  std::fclose(in);
  if (error != 0) return std::string("cannot be read: ") + std::strerror(error);
  return "";
}

}  // namespace

std::string NonFileKind(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  // status follows links, so a link to a folder counts as a folder. The error_code overload makes
  // a missing path report not_found, which falls to the default just like a regular file.
  switch (fs::status(path, error).type()) {
    case fs::file_type::directory:
      return "a folder";
    case fs::file_type::fifo:
      return "a pipe";
    case fs::file_type::socket:
      return "a socket";
    case fs::file_type::block:
    case fs::file_type::character:
      return "a device";
    default:
      return "";
  }
}

std::vector<char> ReadLibraryFile(const std::string& path) {
  std::vector<char> data;
  const std::string problem = ReadWhole(path, data);
  // Unlike LibraryFileProblem, whose messages callers prefix themselves, this puts the path in
  // front of the message.
  if (!problem.empty()) throw LoadError(path + ": " + problem);
  return data;
}

std::string LibraryFileProblem(const std::string& path) {
  std::vector<char> data;
  const std::string problem = ReadWhole(path, data);
  if (!problem.empty()) return problem;
  const Bytes f(std::move(data));
  // The ELF magic read little-endian; files too short for either check fall through to the message
  // below.
  if (f.Has(0, 4) && f.Field(0, 4) == 0x464C457F) return ElfProblem(f);
  if (f.Has(0, 2) && f.Field(0, 2) == 0x5A4D) return PeProblem(f);  // "MZ"
  return "not a shared library (neither ELF nor PE)";
}

}  // namespace hosting
