// The coin reward layer: the counter box, the number format, the count conversion and the
// animation chain (fade-in, bonus coin, three flights, fade-out).
#include "game/CoinRewardLayer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

#include "bridge/NativeInterFace.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"

namespace playdock {

namespace {

// The resources of the layer, by key.
const std::map<std::string, std::string, std::less<>> kResEnum = {
    {"coin_icon", "coin/coin.png"},
    {"coin_bg", "coin/coin_bg.png"},
    {"num_font", "coin/din-bold.ttf"},
};

// Only the height is fixed; the width follows the counter text and is worked out in
// updateCoinAndLabel().
constexpr float kBoxHeight = 90;
constexpr float kCounterFontSize = 50;
constexpr float kBonusFontSize = 60;
// The stretchable centre of the box background, in its own pixels.
constexpr engine::Rect kBoxCapInsets(46, 46, 1, 1);
// How far below the top edge the flights start, and how far the bonus coin rises to it.
constexpr float kFlyStartBelowTop = 380;
constexpr float kBonusRise = 50;
constexpr float kFadeInSeconds = 0.3f;
constexpr float kBonusRiseSeconds = 0.2f;
constexpr float kBonusPauseSeconds = 0.1f;
constexpr float kFlightSeconds = 0.2f;
// This fade overlaps the next flight, or the end pause after the last one, so it adds nothing to
// the total time.
constexpr float kLandedFadeSeconds = 0.1f;
constexpr float kEndPauseSeconds = 0.1f;
constexpr float kFadeOutSeconds = 0.1f;
// The largest count the layer takes; larger ones are capped.
constexpr double kMaxCoinCount = 1e12;
// Up to this number the counter shows every digit.
constexpr std::int64_t kMaxPlainNumber = 99999;

const engine::Color4B kBonusTextColor(250, 108, 0, 255);
const engine::Color4B kBonusOutlineColor(255, 255, 255, 255);
constexpr int kBonusOutlineSize = 2;

// A count as whole coins in range; nullopt when it is not finite.
std::optional<std::int64_t> wholeCoins(double count) {
    // NaN would pass through the clamp below unchanged, and converting it to an integer is
    // undefined. Infinity is refused here too, not capped.
    if (!std::isfinite(count)) {
        return std::nullopt;
    }
    // Clamping comes before the cast so that the value fits the integer type: 12.7 gives 12, -3
    // gives 0 and 5e12 gives 10^12.
    return static_cast<std::int64_t>(std::floor(std::clamp(count, 0.0, kMaxCoinCount)));
}

// The number a text holds when it is wholly a decimal number, spaces around it allowed.
std::optional<double> decimalNumberOf(std::string_view text) {
    constexpr std::string_view kSpaces = " \t\n\v\f\r";
    const std::size_t first = text.find_first_not_of(kSpaces);
    // Nothing but spaces, or an empty text. Past this check find_last_not_of() must find a
    // character, so the length below is valid: "  42 " has first 2 and last 3, which leaves "42".
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    text = text.substr(first, text.find_last_not_of(kSpaces) - first + 1);
    // from_chars also reads words such as "inf" and "nan"; this filter turns them away first.
    if (text.find_first_not_of("0123456789.eE+-") != std::string_view::npos) {
        return std::nullopt;
    }
    // from_chars takes no leading plus, so one is dropped and "+5" reads as 5. In "+-5" the plus
    // stays, which makes the parse fail instead of giving -5.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') {
        text.remove_prefix(1);
    }
    double number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The parse has to use up the whole text: "1-2" stops after the 1 and is refused. A number too
    // large for a double, such as "1e999", is an error here and is not capped.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return number;
}

}  // namespace

std::shared_ptr<CoinRewardLayer> CoinRewardLayer::create() {
    return engine::createNode<CoinRewardLayer>();
}

bool CoinRewardLayer::init() {
    if (!Layer::init()) {
        return false;
    }
    setCascadeOpacityEnabled(true);
    setOpacity(0);
    // addCoinAndLabel() places everything by this size, so it has to be read first. A box that
    // could not be built does not fail init(); onShow() checks for it instead.
    _visibleSize = engine::Director::getInstance()->getVisibleSize();
    addCoinAndLabel();
    return true;
}

std::string CoinRewardLayer::getPath(const std::string& key) const {
    const auto entry = kResEnum.find(key);
    if (entry == kResEnum.end()) {
        ccprint("file key not exist = " + key);
        return "";
    }
    std::string path = engine::FileUtils::getInstance()->fullPathForFilename(entry->second);
    if (path.empty()) {
        ccprint("file path not exist = " + entry->second);
    }
    return path;
}

std::string CoinRewardLayer::getNumberStr(std::int64_t number) const {
    // The steps of the count are rounded up, so the last one can pass the total; this clamp hides
    // that. It applies to the bonus label as well: 50 coins won with a total of 30 read "+30".
    number = std::min(number, _totalCoinNum);
    if (number <= kMaxPlainNumber) {
        return std::to_string(number);
    }
    // 123456 splits into 12 and 0.3456 and shows as "12w+", while 120000 leaves no remainder and
    // shows as "12w".
    double tenThousands = 0;
    const double remainder = std::modf(static_cast<double>(number) / 10000, &tenThousands);
    ccprint("wNum:" + numberText(tenThousands) + " mod:" + numberText(remainder));
    return numberText(tenThousands) + (remainder != 0 ? "w+" : "w");
}

std::optional<std::int64_t> CoinRewardLayer::coinCountOf(const Value* count) {
    if (count == nullptr) {
        return std::nullopt;
    }
    if (count->is_number()) {
        // Going through double costs no accuracy, because whole numbers up to 10^12 are
        // represented exactly.
        return wholeCoins(count->get<double>());
    }
    if (count->is_string()) {
        const std::optional<double> number = decimalNumberOf(count->get_ref<const std::string&>());
        return number ? wholeCoins(*number) : std::nullopt;
    }
    return std::nullopt;
}

std::shared_ptr<engine::Sprite> CoinRewardLayer::makeCoin() const {
    const std::string path = getPath("coin_icon");
    std::shared_ptr<engine::Sprite> coin = path.empty() ? nullptr : engine::Sprite::create(path);
    // A missing picture must not break the chain: the actions run on this sprite start the next
    // step, so there has to be a sprite to run them.
    return coin ? coin : engine::Sprite::create();
}

std::shared_ptr<engine::Label> CoinRewardLayer::makeNumberLabel(const std::string& text,
                                                                float size) const {
    const std::string fontPath = getPath("num_font");
    std::shared_ptr<engine::Label> label;
    if (!fontPath.empty()) {
        label = engine::Label::createWithTTF(text, fontPath, size);
    }
    return label ? label : engine::Label::createWithSystemFont(text, "Arial", size);
}

float CoinRewardLayer::coinRightEdge() const {
    // Measured leftwards from the right screen edge. With a visible width of 750 and a label 100
    // wide this is 750 - 30 - 35 - 100 - 10 = 575.
    return _visibleSize.width - _rightOffset - _suffix - _coinLabel->getContentSize().width -
           _spacing;
}

void CoinRewardLayer::addCoinAndLabel() {
    std::shared_ptr<engine::Label> label =
        makeNumberLabel(getNumberStr(_displayCoinNum), kCounterFontSize);
    const std::string coinPath = getPath("coin_icon");
    const std::string bgPath = getPath("coin_bg");
    std::shared_ptr<engine::Sprite> coin =
        coinPath.empty() ? nullptr : engine::Sprite::create(coinPath);
    std::shared_ptr<engine::ui::Scale9Sprite> background =
        bgPath.empty() ? nullptr : engine::ui::Scale9Sprite::create(bgPath, kBoxCapInsets);
    // The members are filled only when all three parts exist. That lets hasCounterBox(), which
    // looks at the coin alone, vouch for the label and the background too.
    if (!label || !coin || !background) {
        return;
    }
    _coinLabel = label;
    _coinSp = coin;
    _bgSp = background;
    _coinSize = _coinSp->getContentSize();
    // The parts are anchored at half their height and share this y, which puts the coin's top edge
    // _topOffset below the top of the visible area.
    const float y = _visibleSize.height - _coinSize.height / 2 - _topOffset;

    _coinLabel->setTextColor(engine::Color4B(255, 255, 255, 255));
    // With the anchor on the right, a longer number grows to the left and its right edge stays in
    // place.
    _coinLabel->setAnchorPoint(engine::Vec2(1, 0.5f));
    _coinLabel->setPosition(_visibleSize.width - _rightOffset - _suffix, y);
    _coinSp->setAnchorPoint(engine::Vec2(1, 0.5f));
    _coinSp->setPosition(coinRightEdge(), y);
    _bgSp->setAnchorPoint(engine::Vec2(1, 0.5f));
    _bgSp->setPosition(_visibleSize.width - _rightOffset, y);
    updateCoinAndLabel();

    // The background goes in first so that the label and the coin are drawn over it.
    addChild(_bgSp);
    addChild(_coinLabel);
    addChild(_coinSp);
}

void CoinRewardLayer::updateCoinAndLabel() {
    const float labelWidth = _coinLabel->getContentSize().width;
    _coinSp->setPosition(coinRightEdge(), _coinSp->getPositionY());
    // For a coin 60 wide and a label 100 wide the box is 15 + 60 + 10 + 100 + 35 = 220, which
    // leaves _prefix free to the left of the coin.
    _bgSp->setPreferredSize(
        engine::Size(_prefix + _coinSize.width + _spacing + labelWidth + _suffix, kBoxHeight));
}

void CoinRewardLayer::setPoint() {
    // The text has to change before the layout, which measures the label's new width.
    _coinLabel->setString(getNumberStr(_displayCoinNum));
    updateCoinAndLabel();
}

void CoinRewardLayer::onShow(const Value* addCoinNum, const Value* totalCoinNum) {
    if (!hasCounterBox() || _shown) {
        return;
    }
    _shown = true;
    _addCoinNum = coinCountOf(addCoinNum).value_or(_addCoinNum);
    _totalCoinNum = coinCountOf(totalCoinNum).value_or(_totalCoinNum);
    // The counter starts at the total before the win, or at 0 when the win is larger than the
    // total.
    _displayCoinNum = std::max<std::int64_t>(_totalCoinNum - _addCoinNum, 0);
    // Division rounded up, so that three steps cover the whole win: 10 coins give 4 per flight,
    // where rounding down would give 3 and end one short.
    _perAddCoinNum = (_addCoinNum + _flyCount - 1) / _flyCount;
    // The starting number is set while the layer is still invisible, so the box fades in with it.
    setPoint();
    runAction(engine::Sequence::create(engine::FadeTo::create(kFadeInSeconds, 255),
                                       engine::CallFunc::create([this] { initFlyCoin(); })));
}

void CoinRewardLayer::initFlyCoin() {
    _initFlyCoinPos =
        engine::Vec2(_coinSp->getPositionX(), _visibleSize.height - kFlyStartBelowTop);
    _initCoinSp = makeCoin();
    // Without cascading, the label added below would not fade in with the coin.
    _initCoinSp->setCascadeOpacityEnabled(true);
    _initCoinSp->setAnchorPoint(engine::Vec2(1, 0.5f));
    _initCoinSp->setPosition(_initFlyCoinPos.x, _initFlyCoinPos.y - kBonusRise);
    _initCoinSp->setOpacity(0);
    addChild(_initCoinSp);

    _addLabel = makeNumberLabel("+" + getNumberStr(_addCoinNum), kBonusFontSize);
    if (_addLabel) {
        _addLabel->setTextColor(kBonusTextColor);
        _addLabel->enableOutline(kBonusOutlineColor, kBonusOutlineSize);
        _addLabel->setAnchorPoint(engine::Vec2(0, 0.5f));
        // This position is in the bonus coin's own coordinates, which puts the label just right of
        // the coin at half its height.
        _addLabel->setPosition(_coinSize.width + _spacing, _coinSize.height / 2);
        _initCoinSp->addChild(_addLabel);
    }

    // A plain pointer, because a shared one inside an action the coin itself runs would have the
    // coin keep itself alive.
    engine::Sprite* bonusCoin = _initCoinSp.get();
    _initCoinSp->runAction(engine::Sequence::create(
        engine::Spawn::create(
            engine::MoveBy::create(kBonusRiseSeconds, engine::Vec2(0, kBonusRise)),
            engine::FadeIn::create(kBonusRiseSeconds)),
        engine::DelayTime::create(kBonusPauseSeconds), engine::CallFunc::create([this, bonusCoin] {
            bonusCoin->stopAllActions();
            // Sets the exact start point of the flights, whatever rounding the relative move left.
            bonusCoin->setPosition(_initFlyCoinPos);
            onCoinFly();
        })));
}

void CoinRewardLayer::onCoinFly() {
    // _curCount counts launches. The bonus coin makes the first call and each landing makes
    // another, so the fourth call finds 3 launched and ends the show.
    if (_curCount >= _flyCount) {
        onComplete();
        return;
    }
    ++_curCount;
    // Read anew for each flight, because the box coin shifts when the counter's text changes
    // width.
    const engine::Vec2 end = _coinSp->getPosition();
    std::shared_ptr<engine::Sprite> coin = makeCoin();
    coin->setAnchorPoint(engine::Vec2(1, 0.5f));
    coin->setPosition(_initFlyCoinPos);
    addChild(coin);
    // The landing callback sits before the fade, so the counter steps and the next coin leaves
    // while this one is still fading.
    coin->runAction(engine::Sequence::create(engine::MoveTo::create(kFlightSeconds, end),
                                             engine::CallFunc::create([this] { onCoinLanded(); }),
                                             engine::FadeOut::create(kLandedFadeSeconds)));
}

void CoinRewardLayer::onCoinLanded() {
    // With 10 won and a total of 100 the count runs 90, 94, 98, 102; the label shows 100 at the
    // end, but _displayCoinNum stays at 102.
    _displayCoinNum += _perAddCoinNum;
    setPoint();
    onCoinFly();
}

void CoinRewardLayer::onComplete() {
    // Removal comes last because a node's actions end when it leaves its parent. The fade reaches
    // the children through the cascading set in init().
    runAction(engine::Sequence::create(engine::DelayTime::create(kEndPauseSeconds),
                                       engine::FadeOut::create(kFadeOutSeconds),
                                       engine::Hide::create(), engine::RemoveSelf::create()));
}

}  // namespace playdock
