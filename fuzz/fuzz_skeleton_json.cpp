// libFuzzer target for the JSON skeleton reader: any text gives a model or an error
// message, never a crash; an accepted model poses through all its animations. Seeds:
// fuzz/corpus/fuzz_skeleton_json/ (the arm test skeleton in both JSON layouts).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "SkeletonFuzzing.h"
#include "engine/skeleton/SkeletonReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const engine::skeleton::ReadResult result = engine::skeleton::readJsonSkeleton(text, 0.5f);
    if (result.model == nullptr) {
        if (result.error.empty()) {
            std::abort();
        }
        return 0;
    }
    skeletonfuzz::exercise(result.model);
    return 0;
}
