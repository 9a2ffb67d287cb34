// The build id: the linker's NT_GNU_BUILD_ID note, read from the loaded library's note
// segments, so it names exactly the file that runs.
#include "BuildId.h"

#include <elf.h>
#include <link.h>

#include <cstring>
#include <string_view>

namespace playdock_runner {

namespace {

// The hexadecimal text of bytes.
std::string hexOf(const unsigned char* bytes, std::size_t count) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t index = 0; index < count; ++index) {
        text += kDigits[bytes[index] >> 4];
        text += kDigits[bytes[index] & 15];
    }
    return text;
}

// The build id in one note segment; "" when it holds none.
std::string buildIdInNotes(const unsigned char* notes, std::size_t size) {
    std::size_t offset = 0;
    const auto aligned = [](std::size_t length) { return (length + 3) & ~std::size_t{3}; };
    while (offset + sizeof(ElfW(Nhdr)) <= size) {
        ElfW(Nhdr) header;
        std::memcpy(&header, notes + offset, sizeof header);
        const std::size_t name = offset + sizeof header;
        const std::size_t description = name + aligned(header.n_namesz);
        if (description + header.n_descsz > size) {
            return "";
        }
        if (header.n_type == NT_GNU_BUILD_ID && header.n_namesz == 4 &&
            std::memcmp(notes + name, "GNU", 4) == 0) {
            return hexOf(notes + description, header.n_descsz);
        }
        offset = description + aligned(header.n_descsz);
    }
    return "";
}

// dl_iterate_phdr's visit: the build id of the object named libplaydock.so.*.
int visit(dl_phdr_info* info, std::size_t, void* found) {
    const std::string_view name = info->dlpi_name != nullptr ? info->dlpi_name : "";
    const std::size_t slash = name.rfind('/');
    if (!name.substr(slash == std::string_view::npos ? 0 : slash + 1)
             .starts_with("libplaydock.so")) {
        return 0;
    }
    for (int index = 0; index < info->dlpi_phnum; ++index) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[index];
        if (segment.p_type != PT_NOTE) {
            continue;
        }
        const auto* notes =
            reinterpret_cast<const unsigned char*>(info->dlpi_addr + segment.p_vaddr);
        std::string id = buildIdInNotes(notes, segment.p_memsz);
        if (!id.empty()) {
            *static_cast<std::string*>(found) = std::move(id);
            return 1;
        }
    }
    return 0;
}

}  // namespace

std::string libraryBuildId() {
    std::string id;
    dl_iterate_phdr(visit, &id);
    return id.empty() ? "unknown" : id;
}

}  // namespace playdock_runner
