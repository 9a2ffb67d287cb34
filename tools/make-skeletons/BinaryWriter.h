// Writes a skeleton model as editor version 3.8 binary data, the layout the engine's
// binary reader reads. Only what that layout can hold converts: bone timelines of
// rotate, translate, scale and shear pairs, slot colours of four channels, and curves
// that one share curve describes for every channel of a key.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "engine/skeleton/SkeletonModel.h"

namespace makeskeletons {

// A model the binary layout cannot hold.
class WriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The binary form of a model (loaded at scale 1); throws WriteError.
std::vector<std::uint8_t> writeBinary(const engine::skeleton::SkeletonModel& model);

}  // namespace makeskeletons
