// The library as a whole: what it exports, how it loads, how string results
// are allocated.
#include "abi_support.h"

#include <elf.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// The ELF types of the architecture the tests are built for, which is the
// library's (VELMO_ARCH).
#if defined(__x86_64__)
using Ehdr = Elf64_Ehdr;
using Shdr = Elf64_Shdr;
using Sym = Elf64_Sym;
// The class and machine that the header of the file read must carry; the Ehdr, Shdr and Sym
// layouts above match only this architecture.
constexpr unsigned char kElfClass = ELFCLASS64;
constexpr unsigned kMachine = EM_X86_64;
constexpr const char* kArchName = "64-bit x86-64";
unsigned char SymBind(unsigned char info) { return ELF64_ST_BIND(info); }
unsigned char SymType(unsigned char info) { return ELF64_ST_TYPE(info); }
#else
using Ehdr = Elf32_Ehdr;
using Shdr = Elf32_Shdr;
using Sym = Elf32_Sym;
constexpr unsigned char kElfClass = ELFCLASS32;
constexpr unsigned kMachine = EM_386;
constexpr const char* kArchName = "32-bit i386";
unsigned char SymBind(unsigned char info) { return ELF32_ST_BIND(info); }
unsigned char SymType(unsigned char info) { return ELF32_ST_TYPE(info); }
#endif

// The names of the functions the library defines and exports, read from its
// dynamic symbol table.
std::set<std::string> ExportedFunctions(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (file.size() < sizeof(Ehdr)) throw std::runtime_error("not an ELF file");
  Ehdr eh;
  std::memcpy(&eh, file.data(), sizeof eh);
  // Checked before any section is read, because reading a file of the other class through these
  // struct layouts would misplace every field.
  if (eh.e_ident[EI_CLASS] != kElfClass || eh.e_machine != kMachine) {
    throw std::runtime_error(std::string("not a ") + kArchName + " ELF file");
  }
  // Section header i is copied out with memcpy from e_shoff + i * e_shentsize, so the vector's
  // byte alignment does not matter.
  auto section = [&](std::size_t i) {
    Shdr sh;
    std::memcpy(&sh, file.data() + eh.e_shoff + i * eh.e_shentsize, sizeof sh);
    return sh;
  };
  std::set<std::string> names;
  for (std::size_t i = 0; i < eh.e_shnum; ++i) {
    const Shdr sh = section(i);
    // Only the dynamic symbol table is read, since that is the table dlsym searches; a plain
    // symbol table is skipped.
    if (sh.sh_type != SHT_DYNSYM) continue;
    // For a dynamic symbol table, sh_link is the index of the string table that holds its names.
    const Shdr strtab = section(sh.sh_link);
    for (std::size_t k = 0; k < sh.sh_size / sizeof(Sym); ++k) {
      Sym sym;
      std::memcpy(&sym, file.data() + sh.sh_offset + k * sizeof sym, sizeof sym);
      // Undefined entries are imports the library needs (ib_util_malloc, the C library), and entry
      // 0 is the null symbol with no name.
      if (sym.st_shndx == SHN_UNDEF || sym.st_name == 0) continue;
      const int bind = SymBind(sym.st_info);
      // Local symbols cannot be looked up from outside, so only global and weak ones count as
      // exports.
      if (bind != STB_GLOBAL && bind != STB_WEAK) continue;
      names.insert(file.data() + strtab.sh_offset + sym.st_name);
      // An exported data object is still added to the set, but it fails the test here.
      EXPECT_EQ(SymType(sym.st_info), STT_FUNC) << (file.data() + strtab.sh_offset + sym.st_name);
    }
  }
  return names;
}

TEST(Exports, ExactlyTheEntryPointsOfTheTable) {
  const auto exported = ExportedFunctions(VELMO_LIBRARY_PATH);
  for (const auto& name : exported) {
    EXPECT_TRUE(so::EntryPointTable().count(name)) << "exported but not an entry point: " << name;
  }
  for (const auto& name : so::EntryPointTable()) {
    EXPECT_TRUE(exported.count(name)) << "entry point not exported: " << name;
  }
  // 26 is the size of EntryPointTable, so this also catches a name that one of the two loops lets
  // through.
  EXPECT_EQ(exported.size(), 26u);
}

// True when `name` resolves, through the library's handle, to code inside the
// library itself (a name like "round" may also resolve to a dependency's).
bool DefinedByTheLibrary(const std::string& name) {
  // dlsym on the library's handle also searches its dependencies, so a found address alone does
  // not prove the library defines the name.
  void* p = dlsym(so::Library(), name.c_str());
  if (p == nullptr) return false;
  Dl_info found{}, ours{};
  if (dladdr(p, &found) == 0) return false;
  // BIN_AND is in EntryPointTable, so its load base identifies the library's own image.
  dladdr(dlsym(so::Library(), "BIN_AND"), &ours);
  return found.dli_fbase == ours.dli_fbase;
}

TEST(Exports, EveryExportIsFoundOnlyInItsExactCase) {
  for (const auto& name : ExportedFunctions(VELMO_LIBRARY_PATH)) {
    EXPECT_TRUE(DefinedByTheLibrary(name)) << name;
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // Folding can leave a name unchanged, as with "BIN_AND" to upper case; that spelling is the
    // export itself and is not checked again.
    if (lower != name) {
      EXPECT_FALSE(DefinedByTheLibrary(lower)) << lower;
    }
    if (upper != name) {
      EXPECT_FALSE(DefinedByTheLibrary(upper)) << upper;
    }
  }
}

TEST(Loading, PrintsNothing) {
  // A fresh process loads the library with its standard output and error
  // captured; both must stay empty.
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(out[1], STDERR_FILENO);
    // The child keeps only the write end, through descriptors 1 and 2.
    close(out[0]);
    void* h = dlopen(VELMO_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) _exit(2);
    // _exit does not flush stdio buffers, so anything printed at load would otherwise be lost and
    // the test would pass.
    fflush(stdout);
    fflush(stderr);
    // Exit code 2 means dlopen failed and 3 means dlclose failed.
    _exit(dlclose(h) == 0 ? 0 : 3);
  }
  // The parent must drop its write end, or read would never see end of file and the loop below
  // would block.
  close(out[1]);
  std::string printed;
  char buf[256];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) printed.append(buf, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(printed, "");
}

}  // namespace
