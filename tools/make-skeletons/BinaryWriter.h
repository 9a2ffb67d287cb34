// Writes a skeleton model as binary data: in the 4.0, 4.1 or 4.2 layout for a model read from
// data of that version, else in the 3.8 layout, the layouts the engine's binary reader
// reads. Only what the layout can hold converts: in 3.8, bone timelines of rotate,
// translate, scale and shear pairs, slot colours of four channels, and curves that one
// share curve describes for every channel of a key; in 4.x, keys whose channels are not
// partly stepped and partly Bézier.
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

// The binary form of a model (loaded at scale 1), with the editor's own data (default
// colours, icons and visibility; the 4.2 layout only) when `nonessential`; throws WriteError.
std::vector<std::uint8_t> writeBinary(const engine::skeleton::SkeletonModel& model,
                                      bool nonessential = false);

}  // namespace makeskeletons
