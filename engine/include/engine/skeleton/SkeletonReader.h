// Readers of skeleton data into a model: the JSON data of editor versions 3 and 4 (skins
// as a map of skin name to slots, or as a list of named skins; timeline keys and curves
// of either version, chosen by the version in the skeleton header and by the shape of
// the data) and the binary data of editor versions 3.8, 4.0, 4.1 and 4.2 (the layout chosen
// by the version in the header). Input is never trusted: counts, indices, sizes and the
// bone tree are checked, a failure names what is wrong, and what a reader allocates
// stays proportional to the input's size.
#pragma once

#include "engine/Export.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/skeleton/SkeletonModel.h"

namespace engine::skeleton {

// A model, or the reason there is none.
struct PLAYDOCK_API ReadResult {
    std::shared_ptr<SkeletonModel> model;
    std::string error;
};

// Reads JSON skeleton data, multiplying lengths and positions by the scale.
PLAYDOCK_API ReadResult readJsonSkeleton(std::string_view text, float scale = 1);
// Reads binary skeleton data, multiplying lengths and positions by the scale.
PLAYDOCK_API ReadResult readBinarySkeleton(std::span<const std::uint8_t> bytes, float scale = 1);

}  // namespace engine::skeleton
