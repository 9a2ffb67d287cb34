// libFuzzer target for the binary skeleton reader: any bytes give a model or an error
// message, never a crash or an allocation out of proportion to the input; an accepted
// model poses through all its animations. Seeds: fuzz/corpus/fuzz_skeleton_binary/ (the
// arm test skeleton).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "SkeletonFuzzing.h"
#include "engine/skeleton/SkeletonReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const engine::skeleton::ReadResult result =
        engine::skeleton::readBinarySkeleton(std::span(data, size), 2);
    if (result.model == nullptr) {
        if (result.error.empty()) {
            std::abort();
        }
        return 0;
    }
    skeletonfuzz::exercise(result.model);
    return 0;
}
