#include "GLibQuarkTable.h"

#if defined(__SANITIZE_ADDRESS__)
#include <link.h>
#include <sanitizer/lsan_interface.h>

#include <cstdint>
#include <cstring>

// The sanitizers' allocator interface; GCC ships no header of it.
extern "C" {
int __sanitizer_get_ownership(const volatile void* p);
size_t __sanitizer_get_allocated_size(const volatile void* p);
}

namespace {

// GLib's first block: QUARK_BLOCK_SIZE (2048) string pointers, of which the
// first, for quark 0, is null.
constexpr size_t kQuarkBlockBytes = 2048 * sizeof(char*);

bool IsQuarkBlock(uintptr_t word)
{
    const void* block = reinterpret_cast<const void*>(word);
    if (word % alignof(char*) != 0 || !__sanitizer_get_ownership(block)
        || __sanitizer_get_allocated_size(block) != kQuarkBlockBytes)
        return false;
    const char* const* strings = static_cast<const char* const*>(block);
    return strings[0] == nullptr;
}

// The table's address is kept in a static variable of GLib: one of the words
// of its writable segments.
int MarkInLibrary(dl_phdr_info* info, size_t, void*)
{
    if (!info->dlpi_name || !std::strstr(info->dlpi_name, "/libglib-2.0.so"))
        return 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_W))
            continue;
        const auto* words = reinterpret_cast<const uintptr_t*>(info->dlpi_addr + segment.p_vaddr);
        for (size_t n = 0; n < segment.p_memsz / sizeof(uintptr_t); ++n) {
            if (IsQuarkBlock(words[n]))
                __lsan_ignore_object(reinterpret_cast<const void*>(words[n]));
        }
    }
    return 1;
}

} // namespace

void nvclass::test::KeepGLibQuarkTable()
{
    dl_iterate_phdr(&MarkInLibrary, nullptr);
}
#else
void nvclass::test::KeepGLibQuarkTable() { }
#endif
