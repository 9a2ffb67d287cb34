// The runner's scripted touches (`--tap T:X,Y`): each is a touch down and up at one point
// of the view (pixels from its top left) at simulated time T, handed to the framework
// through the C interface's touch entry, as a host's view would.
#pragma once

#include <string>
#include <vector>

namespace playdock::runner {

class TapSchedule {
public:
    // Adds a tap written "T:X,Y" (seconds, pixels); false when the text is no such tap.
    bool add(const std::string& text);
    // Sends every tap whose time has come by `now` (seconds) and that was not sent yet,
    // in time order.
    void sendDue(double now);

private:
    struct Tap {
        double time;
        float x;
        float y;
    };
    std::vector<Tap> pending_;
    int nextTouchId_ = 1;
};

}  // namespace playdock::runner
