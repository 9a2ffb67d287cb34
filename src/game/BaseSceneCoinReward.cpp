// The scene base's coin reward hooks, which the game manager calls when a report goes out
// and when the host's answer confirms it.
#include "game/BaseScene.h"
#include "game/CoinRewardLayer.h"

namespace playdock {

void BaseScene::onCoinRewardInit() {
    _rewardLayer = CoinRewardLayer::create();
    if (_rewardLayer) {
        addChild(_rewardLayer, REWARD_LAYER);
    }
}

void BaseScene::onCoinRewardShow(const Value* rewardGoldNum, const Value* totalGoldNum) {
    if (!_rewardLayer) {
        onCoinRewardInit();
    }
    if (_rewardLayer) {
        _rewardLayer->onShow(rewardGoldNum, totalGoldNum);
    }
}

}  // namespace playdock
