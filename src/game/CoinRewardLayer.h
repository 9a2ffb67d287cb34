// The coin reward: the overlay a scene plays once the host has confirmed a question report.
// A coin counter box sits in the top right corner of the visible area; onShow() fades the
// layer in, raises a bonus coin labelled with the coins won below the box, lets three coins
// fly one after another into the box while the counter counts up to the player's total, and
// fades the layer out. Each step starts from the completion callback of the one before, so
// a paused director holds the animation and resuming continues it.
//
// The layer cascades its opacity to every child and is created at opacity 0: present but
// invisible until onShow(). It plays once: a finished layer hides and removes itself from
// its parent, and a second onShow() does nothing. Without "coin/coin.png" or
// "coin/coin_bg.png" no box is built and onShow() does nothing either.
#pragma once

#include "engine/Export.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/Geometry.h"
#include "engine/Label.h"
#include "engine/Layer.h"
#include "engine/Scale9Sprite.h"
#include "engine/Sprite.h"
#include "util/Value.h"

namespace playdock {

class PLAYDOCK_API CoinRewardLayer : public engine::Layer {
public:
    // A new layer with its counter box, at opacity 0.
    static std::shared_ptr<CoinRewardLayer> create();

    // Builds the counter box showing 0 (nothing when a coin image is missing).
    bool init() override;

    // Starts the animation with the coins won and the player's new total, each a number or
    // a text holding a decimal number. A count that is absent or does not convert keeps the
    // value the layer has; counts are whole coins from 0 to 10^12 (negative counts 0, larger
    // ones capped).
    void onShow(const Value* addCoinNum, const Value* totalCoinNum);

    // The file of a resource key ("coin_icon", "coin_bg", "num_font") through the search
    // paths; the empty text, with a printed line, for an unknown key or a missing file.
    std::string getPath(const std::string& key) const;
    // The counter text of a number, clamped to the total: decimal digits up to 99999, else
    // the ten-thousands followed by "w", and "w+" when there is a remainder.
    std::string getNumberStr(std::int64_t number) const;

    // The coins a text or number stands for: whole coins from 0 to 10^12; nullopt for an
    // absent value, a value of another kind, or a text that is not wholly a decimal number.
    static std::optional<std::int64_t> coinCountOf(const Value* count);

    // True once the counter box has been built.
    bool hasCounterBox() const { return _coinSp != nullptr; }
    const std::shared_ptr<engine::ui::Scale9Sprite>& getBackground() const { return _bgSp; }
    const std::shared_ptr<engine::Label>& getCoinLabel() const { return _coinLabel; }
    const std::shared_ptr<engine::Sprite>& getCoinSprite() const { return _coinSp; }
    // The bonus coin and its label; null until the bonus coin appears.
    const std::shared_ptr<engine::Sprite>& getInitCoinSprite() const { return _initCoinSp; }
    const std::shared_ptr<engine::Label>& getAddLabel() const { return _addLabel; }
    const engine::Vec2& getInitFlyCoinPos() const { return _initFlyCoinPos; }
    std::int64_t getDisplayCoinNum() const { return _displayCoinNum; }
    std::int64_t getAddCoinNum() const { return _addCoinNum; }
    std::int64_t getTotalCoinNum() const { return _totalCoinNum; }
    std::int64_t getPerAddCoinNum() const { return _perAddCoinNum; }
    int getCurCount() const { return _curCount; }

protected:
    // Builds the counter box: background, counter label and box coin, right-aligned.
    void addCoinAndLabel();
    // Moves the box coin and resizes the background for the label's current width.
    void updateCoinAndLabel();
    // Shows the displayed number in the counter and re-lays the box.
    void setPoint();
    // Raises the bonus coin with its label, then starts the flights.
    void initFlyCoin();
    // Flies the next coin into the box, or ends the animation after the last one.
    void onCoinFly();
    // Fades the layer out, hides it and removes it from its parent.
    void onComplete();

    int _curCount = 0;
    int _flyCount = 3;
    std::int64_t _displayCoinNum = 0;
    std::int64_t _addCoinNum = 0;
    std::int64_t _totalCoinNum = 0;
    std::int64_t _perAddCoinNum = 0;
    engine::Size _visibleSize;

    float _topOffset = 32;
    float _rightOffset = 30;
    float _prefix = 15;
    float _suffix = 35;
    float _spacing = 10;

    std::shared_ptr<engine::ui::Scale9Sprite> _bgSp;
    std::shared_ptr<engine::Label> _coinLabel;
    std::shared_ptr<engine::Sprite> _coinSp;
    std::shared_ptr<engine::Sprite> _initCoinSp;
    std::shared_ptr<engine::Label> _addLabel;
    engine::Vec2 _initFlyCoinPos;

private:
    // A sprite of the coin image (an empty one when the image went missing meanwhile).
    std::shared_ptr<engine::Sprite> makeCoin() const;
    // A label in the counter font at a size, or in the system font "Arial" without it.
    std::shared_ptr<engine::Label> makeNumberLabel(const std::string& text, float size) const;
    // The x of the box coin's right edge for the label's current width.
    float coinRightEdge() const;
    // Lands the flying coin: the counter goes up by one step, and the next one leaves.
    void onCoinLanded();

    engine::Size _coinSize;
    bool _shown = false;
};

}  // namespace playdock
