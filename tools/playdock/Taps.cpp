// The runner's scripted touches: parsing "T:X,Y" and sending them when their time comes.
#include "Taps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "playdock/playdock.h"

namespace playdock::runner {

namespace {

// The largest coordinate a tap may have, in pixels.
constexpr double kLargestCoordinate = 1e6;

// A finite number filling the whole text; nullopt otherwise.
std::optional<double> numberFrom(const std::string& text) {
    try {
        std::size_t used = 0;
        const double number = std::stod(text, &used);
        if (used == text.size() && std::isfinite(number)) {
            return number;
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// Sends one touch phase; a refusal is reported on the error stream.
void sendTouch(int phase, int id, float x, float y) {
    if (playdock_touch(phase, id, x, y) != PLAYDOCK_OK) {
        std::fprintf(stderr, "playdock: the tap at %g,%g was refused: %s\n", x, y,
                     playdock_last_error());
    }
}

}  // namespace

bool TapSchedule::add(const std::string& text) {
    const std::size_t colon = text.find(':');
    const std::size_t comma = text.find(',', colon == std::string::npos ? 0 : colon);
    if (colon == std::string::npos || comma == std::string::npos) {
        return false;
    }
    const std::optional<double> time = numberFrom(text.substr(0, colon));
    const std::optional<double> x = numberFrom(text.substr(colon + 1, comma - colon - 1));
    const std::optional<double> y = numberFrom(text.substr(comma + 1));
    if (!time || !x || !y || *time < 0 || std::abs(*x) > kLargestCoordinate ||
        std::abs(*y) > kLargestCoordinate) {
        return false;
    }
    const Tap tap{*time, static_cast<float>(*x), static_cast<float>(*y)};
    pending_.insert(std::upper_bound(pending_.begin(), pending_.end(), tap,
                                     [](const Tap& a, const Tap& b) { return a.time < b.time; }),
                    tap);
    return true;
}

void TapSchedule::sendDue(double now) {
    const auto due = std::find_if(pending_.begin(), pending_.end(),
                                  [now](const Tap& tap) { return tap.time > now; });
    const std::vector<Tap> sending(pending_.begin(), due);
    pending_.erase(pending_.begin(), due);
    for (const Tap& tap : sending) {
        const int id = nextTouchId_++;
        sendTouch(PLAYDOCK_TOUCH_BEGAN, id, tap.x, tap.y);
        sendTouch(PLAYDOCK_TOUCH_ENDED, id, tap.x, tap.y);
    }
}

}  // namespace playdock::runner
