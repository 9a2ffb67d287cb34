// The build id of the library that holds the C interface (libplaydock.so, or the program
// it is linked into): the GNU build-id note that the linker writes, as lowercase hex. A
// crash report's frames name this library and offsets in it; the id tells which build's
// debug information symbolises them.
#include <dlfcn.h>
#include <link.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "capi/internal/EntryState.h"
#include "playdock/playdock.h"

namespace {

// The GNU build-id note's type and owner name.
constexpr std::uint32_t kBuildIdNote = 3;
constexpr char kGnuOwner[] = "GNU";

// What the search for this library's module collects.
struct BuildIdSearch {
    std::uintptr_t address = 0;
    std::string id;
};

// A note field's size rounded up to the notes' 4-byte alignment.
std::size_t aligned(std::size_t size) {
    return (size + 3) & ~static_cast<std::size_t>(3);
}

// The hex text of the build-id note in one note segment; "" when it has none.
std::string buildIdInNotes(const unsigned char* notes, std::size_t size) {
    std::size_t at = 0;
    while (size - at >= sizeof(ElfW(Nhdr))) {
        ElfW(Nhdr) header;
        std::memcpy(&header, notes + at, sizeof header);
        at += sizeof header;
        const std::size_t name = aligned(header.n_namesz);
        const std::size_t description = aligned(header.n_descsz);
        if (name > size - at || description > size - at - name) {
            return "";
        }
        if (header.n_type == kBuildIdNote && header.n_namesz == sizeof kGnuOwner &&
            std::memcmp(notes + at, kGnuOwner, sizeof kGnuOwner) == 0) {
            static constexpr char kDigits[] = "0123456789abcdef";
            std::string id;
            for (std::size_t index = 0; index < header.n_descsz; ++index) {
                const unsigned char byte = notes[at + name + index];
                id += kDigits[byte >> 4];
                id += kDigits[byte & 15];
            }
            return id;
        }
        at += name + description;
    }
    return "";
}

// Whether the module's loaded segments hold the address.
bool holds(const dl_phdr_info& module, std::uintptr_t address) {
    for (ElfW(Half) index = 0; index < module.dlpi_phnum; ++index) {
        const ElfW(Phdr)& segment = module.dlpi_phdr[index];
        const std::uintptr_t start = module.dlpi_addr + segment.p_vaddr;
        if (segment.p_type == PT_LOAD && address >= start && address - start < segment.p_memsz) {
            return true;
        }
    }
    return false;
}

// dl_iterate_phdr's visit: the build id of the module that holds the searched address.
int visitModule(dl_phdr_info* module, size_t, void* data) {
    auto& search = *static_cast<BuildIdSearch*>(data);
    if (!holds(*module, search.address)) {
        return 0;
    }
    for (ElfW(Half) index = 0; index < module->dlpi_phnum && search.id.empty(); ++index) {
        const ElfW(Phdr)& segment = module->dlpi_phdr[index];
        if (segment.p_type == PT_NOTE) {
            search.id = buildIdInNotes(
                reinterpret_cast<const unsigned char*>(module->dlpi_addr + segment.p_vaddr),
                segment.p_memsz);
        }
    }
    return 1;
}

// The build id of the module that holds this file's code; "" when it has none.
std::string findBuildId() {
    BuildIdSearch search;
    search.address = reinterpret_cast<std::uintptr_t>(&findBuildId);
    dl_iterate_phdr(visitModule, &search);
    return search.id;
}

}  // namespace

namespace playdock::capi {

void announceLibraryOnce() {
    static std::once_flag announced;
    std::call_once(announced, [] {
        Dl_info info{};
        const bool named = dladdr(reinterpret_cast<void*>(&playdock_build_id), &info) != 0 &&
                           info.dli_fname != nullptr;
        std::fprintf(stderr, "playdock %s: %s, build id %s\n", playdock_version(),
                     named ? info.dli_fname : "the program", playdock_build_id());
    });
}

}  // namespace playdock::capi

extern "C" const char* playdock_build_id(void) {
    try {
        static const std::string id = findBuildId();
        return id.c_str();
    } catch (...) {
        return "";
    }
}
