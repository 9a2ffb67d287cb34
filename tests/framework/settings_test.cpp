// The settings' defaults and the design-resolution rule.
#include <gtest/gtest.h>

#include "core/GlobalConfig.h"
#include "core/config.h"

namespace playdock {
namespace {

TEST(DesignResolution, NarrowFramesGetTheFixedWidthOverride) {
    struct Case {
        engine::Size frame;
        bool fixedWidth;
    };
    // The limit on width divided by height lies above 1.34 and no higher than 1.35: 1024x768 gives
    // 1.333 and gets the override, 1334x750 gives 1.779 and does not. Frames without height have
    // no usable ratio and must get none.
    const Case cases[] = {
        {{1024, 768}, true},  {{2048, 1536}, true},  {{750, 1334}, true}, {{1334, 750}, false},
        {{1340, 1000}, true}, {{1350, 1000}, false}, {{100, 0}, false},   {{0, 0}, false},
    };
    const Config defaults;
    for (const Case& c : cases) {
        const auto result = defaults.CC_DESIGN_RESOLUTION.callback(c.frame);
        EXPECT_EQ(result.has_value(), c.fixedWidth) << c.frame.width << "x" << c.frame.height;
        // EXPECT_EQ lets the test go on after a mismatch, so an empty result must not be
        // dereferenced.
        if (result) {
            EXPECT_EQ(result->autoscale, "FIXED_WIDTH");
        }
    }
    EXPECT_EQ(defaults.CC_DESIGN_RESOLUTION.width, 960);
    EXPECT_EQ(defaults.CC_DESIGN_RESOLUTION.height, 540);
    EXPECT_EQ(defaults.CC_DESIGN_RESOLUTION.autoscale, "FIXED_HEIGHT");
}

}  // namespace
}  // namespace playdock
