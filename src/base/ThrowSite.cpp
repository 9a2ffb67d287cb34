// The wrapped throw entry and the per-thread records of recent throw sites. The wrappers are
// the process's `__cxa_throw` and `__cxa_free_exception`: a program's definitions come
// before the C++ runtime's, so the calls of every library reach them; libplaydock.so
// exports them under the runtime's symbol version, so that the throws of game packages
// and hosts linked to it (where it comes before the runtime) reach them too. The throw wrapper
// records the stack, the free wrapper forgets the records of the freed object (so that a
// later exception at the same address is never taken for it); both then call the next
// definition (the runtime's, or a sanitizer's in front of it).
#include "base/internal/ThrowSite.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <unwind.h>

#include <array>
#include <cstdlib>

#include "base/Error.h"

#if defined(__SANITIZE_ADDRESS__)
#define PLAYDOCK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLAYDOCK_ASAN 1
#endif
#endif
#ifdef PLAYDOCK_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace playdock {

namespace {

constexpr int kMaxFrames = 64;
constexpr std::size_t kKeptThrows = 8;

// One throw: the object, its type and the return addresses of the throwing stack.
struct ThrowRecord {
    const void* object = nullptr;
    const std::type_info* type = nullptr;
    int count = 0;
    std::array<std::uintptr_t, kMaxFrames> frames{};
};

// The latest throws of this thread, written round.
struct ThrowRecords {
    std::array<ThrowRecord, kKeptThrows> records{};
    std::size_t next = 0;
};

thread_local ThrowRecords recentThrows;

// Adds the address of one frame to a record.
_Unwind_Reason_Code collectFrame(_Unwind_Context* context, void* target) {
    auto& record = *static_cast<ThrowRecord*>(target);
    if (record.count == kMaxFrames) {
        return _URC_END_OF_STACK;
    }
    record.frames[static_cast<std::size_t>(record.count++)] = _Unwind_GetIP(context);
    return _URC_NO_REASON;
}

// The record `back` throws before the latest (0 is the latest).
ThrowRecord& recordBefore(std::size_t back) {
    return recentThrows.records[(recentThrows.next + 2 * kKeptThrows - 1 - back) % kKeptThrows];
}

// The frames of a record from `first` on.
StackFrames framesOf(const ThrowRecord& record, int first) {
    const auto start = static_cast<std::ptrdiff_t>(std::min(first, record.count));
    return {record.frames.begin() + start, record.frames.begin() + record.count};
}

// The frames above the wrapper (frame 0 is this function, frame 1 the wrapper), recorded for
// the object; an Error gets them as its own.
__attribute__((noinline)) void recordThrow(void* object, std::type_info* type) {
    ThrowRecord& record = recentThrows.records[recentThrows.next];
    recentThrows.next = (recentThrows.next + 1) % kKeptThrows;
    record.object = object;
    record.type = type;
    record.count = 0;
    _Unwind_Backtrace(collectFrame, &record);
    void* error = object;
    if (typeid(Error).__do_catch(type, &error, 1)) {
        static_cast<Error*>(error)->setThrowSite(framesOf(record, 2));
    }
}

// Forgets the records of an exception object that is being freed.
void forgetThrow(const void* object) {
    for (ThrowRecord& record : recentThrows.records) {
        if (record.object == object) {
            record = ThrowRecord{};
        }
    }
}

// The C++ runtime's own definition of an entry, when the runtime is loaded.
void* runtimeEntry(const char* name) {
    void* runtime = dlopen("libstdc++.so.6", RTLD_LAZY | RTLD_NOLOAD);
    return runtime != nullptr ? dlsym(runtime, name) : nullptr;
}

// The next definition of a runtime entry after the wrapper's (the runtime's, or a
// sanitizer's in front of it); the runtime's own when the runtime comes before this
// library in the search order. Stops the process when there is none, as the entry could
// not work at all.
template <typename Entry>
Entry nextEntry(const char* name) {
    void* next = dlsym(RTLD_NEXT, name);
    if (next == nullptr) {
        next = runtimeEntry(name);
    }
    if (next == nullptr) {
        std::abort();
    }
    return reinterpret_cast<Entry>(next);
}

using ThrowEntry = void (*)(void*, std::type_info*, void (*)(void*));
using FreeEntry = void (*)(void*);

}  // namespace

StackFrames throwSiteOf(const void* object, const std::type_info& type) {
    for (std::size_t back = 0; back < kKeptThrows; ++back) {
        const ThrowRecord& record = recordBefore(back);
        if (record.object == object && record.type != nullptr && *record.type == type) {
            return framesOf(record, 2);
        }
    }
    return {};
}

StackFrames latestThrowSiteOf(const std::type_info& type) {
    for (std::size_t back = 0; back < kKeptThrows; ++back) {
        const ThrowRecord& record = recordBefore(back);
        if (record.type != nullptr && *record.type == type) {
            return framesOf(record, 2);
        }
    }
    return {};
}

}  // namespace playdock

namespace __cxxabiv1 {

// The wrapped throw entry: records the throw site, then throws as the runtime does.
extern "C" __attribute__((visibility("default"), noreturn)) void __cxa_throw(
    void* object, std::type_info* type, void (*destructor)(void*)) {
    playdock::recordThrow(object, type);
#ifdef PLAYDOCK_ASAN
    __asan_handle_no_return();
#endif
    static const auto next = playdock::nextEntry<playdock::ThrowEntry>("__cxa_throw");
    next(object, type, destructor);
    std::abort();
}

// The wrapped free entry of exception objects: forgets their throw records, then frees.
extern "C" __attribute__((visibility("default"))) void __cxa_free_exception(void* object) noexcept {
    playdock::forgetThrow(object);
    static const auto next = playdock::nextEntry<playdock::FreeEntry>("__cxa_free_exception");
    next(object);
}

}  // namespace __cxxabiv1
