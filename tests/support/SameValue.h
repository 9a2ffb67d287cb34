// Value equality that also compares the kinds of numbers: 5 unsigned is not 5 signed here,
// though Value's own comparison says they are equal. Floating-point numbers compare by
// their bits, so -0 differs from 0 and a NaN equals the same NaN.
#pragma once

#include <bit>
#include <cstdint>

#include "util/Value.h"

namespace playdock {

// Equal values of equal kinds all the way down (5 unsigned is not 5 signed here).
inline bool sameValue(const Value& a, const Value& b) {
    if (a.type() != b.type()) {
        return false;
    }
    if (a.is_number_float()) {
        return std::bit_cast<std::uint64_t>(a.get<double>()) ==
               std::bit_cast<std::uint64_t>(b.get<double>());
    }
    if (a.is_object()) {
        if (a.size() != b.size()) {
            return false;
        }
        for (auto it = a.begin(); it != a.end(); ++it) {
            const auto other = b.find(it.key());
            if (other == b.end() || !sameValue(*it, *other)) {
                return false;
            }
        }
        return true;
    }
    if (a.is_array()) {
        if (a.size() != b.size()) {
            return false;
        }
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!sameValue(a[i], b[i])) {
                return false;
            }
        }
        return true;
    }
    return a == b;
}

}  // namespace playdock
