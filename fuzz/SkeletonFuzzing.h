// What the skeleton fuzz targets share: posing a model that a reader accepted through
// every animation at a few times with physics stepped, skins included, so bad references
// that slipped past the readers' checks would read out of bounds under the sanitizers.
#pragma once

#include <memory>
#include <vector>

#include "engine/skeleton/AnimationState.h"
#include "engine/skeleton/Skeleton.h"

namespace skeletonfuzz {

// Poses every animation of a model, looping and not, and computes every slot's vertices.
inline void exercise(const std::shared_ptr<engine::skeleton::SkeletonModel>& model) {
    engine::skeleton::Skeleton skeleton(model);
    engine::skeleton::AnimationState state(model);
    std::vector<float> vertices;
    for (const engine::skeleton::Skin& skin : model->skins) {
        skeleton.setSkin(skin.name);
    }
    for (std::size_t animation = 0; animation < model->animations.size(); ++animation) {
        state.setAnimation(0, static_cast<int>(animation), animation % 2 == 0);
        state.addAnimation(1, static_cast<int>(animation), false, 0.1f);
        for (const float step : {0.0f, 0.05f, 0.4f, 1.7f}) {
            state.update(step);
            skeleton.update(step);
            state.apply(skeleton);
            for (std::size_t slot = 0; slot < model->slots.size(); ++slot) {
                skeleton.computeWorldVertices(static_cast<int>(slot), vertices);
            }
            state.takeNotices();
        }
    }
}

}  // namespace skeletonfuzz
