// The utilities `Utils`: text, version, UTF-8, data, geometry, node and timer helpers, and
// the parser of the texture cache's information text behind the cached-texture report.
// Every text scan checks its index against the text's size before it reads a byte.
#include "util/Utils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <set>
#include <vector>

#include <fmt/printf.h>

#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/EventListener.h"
#include "engine/Image.h"
#include "engine/Layer.h"
#include "engine/Node.h"
#include "engine/RenderTexture.h"
#include "engine/Scale9Sprite.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/Widget.h"

namespace playdock {

namespace {

// Kilobytes above which a texture is listed in the report (5 MB).
constexpr double kLargeTextureKilobytes = 5 * 1024;
// The time a press-feedback scale takes, in seconds.
constexpr float kPressScaleSeconds = 0.05f;
// The depth-stencil format of the capture target: 24-bit depth, 8-bit stencil.
constexpr unsigned kDepth24Stencil8 = 0x88F0;
// The opacity of a mask layer without one given: half of full opacity.
constexpr double kMaskOpacity = 255 * 0.5;

// The rest scales of the widgets given press feedback, kept as long as each widget lives.
using RestScales = std::map<std::weak_ptr<const engine::Node>, float,
                            std::owner_less<std::weak_ptr<const engine::Node>>>;

// The table of rest scales, made at its first use.
RestScales& restScales() {
    static RestScales scales;
    return scales;
}

// Records a widget's rest scale, forgetting the widgets that are gone.
void storeRestScale(const engine::Node& widget, float scale) {
    RestScales& scales = restScales();
    std::erase_if(scales, [](const auto& entry) { return entry.first.expired(); });
    scales[widget.weak_from_this()] = scale;
}

// A length in design units as a whole number of pixels; nullopt when it is not positive or
// larger than an image may be.
std::optional<int> pixelCount(float length) {
    if (!(length >= 1 && length <= static_cast<float>(engine::Image::kMaxDimension))) {
        return std::nullopt;
    }
    return static_cast<int>(length);
}

// An opacity number as a node opacity: cut to a whole number within 0..255 (NaN: 0).
std::uint8_t opacityByte(double opacity) {
    if (!(opacity > 0)) {
        return 0;
    }
    return static_cast<std::uint8_t>(std::min(opacity, 255.0));
}

// ---- Text helpers --------------------------------------------------------------------

// The components of a text split at every ".", empty components included.
std::vector<std::string_view> splitAtDots(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t dot = text.find('.'); dot != std::string_view::npos;
         dot = text.find('.', start)) {
        parts.push_back(text.substr(start, dot - start));
        start = dot + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

// True for the blanks a number may be surrounded by.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// A finite decimal number written with optional surrounding blanks; nullopt otherwise.
std::optional<double> readNumber(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    double number = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(number)) {
        return std::nullopt;
    }
    return number;
}

// True for the ASCII digits 0 to 9.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The index just past the run of digits that starts at `from` (`from` when none).
std::size_t digitsEnd(std::string_view text, std::size_t from) {
    while (from < text.size() && isDigit(text[from])) {
        ++from;
    }
    return from;
}

// ---- Ordering of values for table_unique ----------------------------------------------

// The rank of a value's kind; numbers of every representation share one rank.
int kindRank(const Value& value) {
    switch (value.type()) {
        case Value::value_t::null:
            return 0;
        case Value::value_t::boolean:
            return 1;
        case Value::value_t::number_integer:
        case Value::value_t::number_unsigned:
        case Value::value_t::number_float:
            return 2;
        case Value::value_t::string:
            return 3;
        case Value::value_t::array:
            return 4;
        case Value::value_t::object:
            return 5;
        case Value::value_t::binary:
            return 6;
        default:
            return 7;
    }
}

// Three-way comparison of numbers as doubles, with every NaN equal to NaN and above all.
int compareNumbers(double left, double right) {
    const bool leftNan = std::isnan(left);
    const bool rightNan = std::isnan(right);
    if (leftNan || rightNan) {
        return static_cast<int>(leftNan) - static_cast<int>(rightNan);
    }
    return (left > right) - (left < right);
}

int compareValues(const Value& left, const Value& right);

// Lexicographic three-way comparison of two ranges of values.
template <class Range, class Compare>
int compareRanges(const Range& left, const Range& right, Compare compare) {
    auto l = left.begin();
    auto r = right.begin();
    for (; l != left.end() && r != right.end(); ++l, ++r) {
        if (const int order = compare(l, r); order != 0) {
            return order;
        }
    }
    return (l != left.end()) - (r != right.end());
}

// A total order on values in which equal means "the same value" for table_unique.
int compareValues(const Value& left, const Value& right) {
    const int leftRank = kindRank(left);
    const int rightRank = kindRank(right);
    if (leftRank != rightRank) {
        return leftRank < rightRank ? -1 : 1;
    }
    switch (leftRank) {
        case 0:
            return 0;
        case 1:
            return static_cast<int>(left.get<bool>()) - static_cast<int>(right.get<bool>());
        case 2:
            return compareNumbers(left.get<double>(), right.get<double>());
        case 3:
            return left.get_ref<const std::string&>().compare(right.get_ref<const std::string&>());
        case 4:
            return compareRanges(left, right, [](auto l, auto r) { return compareValues(*l, *r); });
        case 5:
            return compareRanges(left, right, [](auto l, auto r) {
                const int keyOrder = l.key().compare(r.key());
                return keyOrder != 0 ? keyOrder : compareValues(l.value(), r.value());
            });
        case 6: {
            const auto& leftBytes = left.get_binary();
            const auto& rightBytes = right.get_binary();
            return (leftBytes > rightBytes) - (leftBytes < rightBytes);
        }
        default:
            return 0;
    }
}

// Orders pointed-to values by compareValues.
struct ValueLess {
    bool operator()(const Value* left, const Value* right) const {
        return compareValues(*left, *right) < 0;
    }
};

// ---- Deep copies of shared records ----------------------------------------------------

// Copies shared records, handing out one new record per original within one copy.
class RecordCopier {
public:
    // The copy of a record: made at its first request, the same one afterwards.
    SharedValue copy(const SharedValue& record) {
        if (!record) {
            return nullptr;
        }
        auto& made = copies_[record.get()];
        if (!made) {
            made = std::make_shared<Value>(*record);
        }
        return made;
    }

private:
    std::map<const Value*, SharedValue> copies_;
};

// ---- Texture information lines --------------------------------------------------------

// The file name at the end of a quoted path: the characters other than "/" between a "/"
// and the first double quote after it with no "/" in between.
std::optional<std::string_view> quotedFileName(std::string_view line) {
    for (std::size_t slash = line.find('/'); slash != std::string_view::npos;) {
        const std::size_t stop = line.find_first_of("/\"", slash + 1);
        if (stop == std::string_view::npos) {
            return std::nullopt;
        }
        if (line[stop] == '"') {
            return line.substr(slash + 1, stop - slash - 1);
        }
        slash = stop;
    }
    return std::nullopt;
}

// The first "<digits> x <digits>" of the line.
std::optional<std::string_view> pixelSize(std::string_view line) {
    for (std::size_t start = 0; start < line.size();) {
        if (!isDigit(line[start])) {
            ++start;
            continue;
        }
        const std::size_t widthEnd = digitsEnd(line, start);
        if (line.substr(widthEnd, 3) == " x " && widthEnd + 3 < line.size() &&
            isDigit(line[widthEnd + 3])) {
            return line.substr(start, digitsEnd(line, widthEnd + 3) - start);
        }
        start = widthEnd;
    }
    return std::nullopt;
}

// The first run of digits directly followed by the suffix.
std::optional<std::string_view> digitsBefore(std::string_view line, std::string_view suffix) {
    for (std::size_t start = 0; start < line.size();) {
        if (!isDigit(line[start])) {
            ++start;
            continue;
        }
        const std::size_t end = digitsEnd(line, start);
        if (line.substr(end, suffix.size()) == suffix) {
            return line.substr(start, end - start);
        }
        start = end;
    }
    return std::nullopt;
}

// The first figure of two or more digits, with an optional "." between two of them,
// directly followed by " MB".
std::optional<std::string_view> megabyteFigure(std::string_view line) {
    constexpr std::string_view suffix = " MB";
    for (std::size_t start = 0; start < line.size();) {
        if (!isDigit(line[start])) {
            ++start;
            continue;
        }
        std::size_t end = digitsEnd(line, start);
        const std::size_t wholeEnd = end;
        bool matches = end - start >= 2;
        if (end < line.size() && line[end] == '.') {
            end = digitsEnd(line, end + 1);
            matches = end > wholeEnd + 1;
        }
        if (matches && line.substr(end, suffix.size()) == suffix) {
            return line.substr(start, end - start);
        }
        start = wholeEnd;
    }
    return std::nullopt;
}

// The number a run of digits stands for (infinite when it is too long for a double).
double digitsValue(std::string_view digits) {
    return std::strtod(std::string(digits).c_str(), nullptr);
}

// "%.2f" of a number.
std::string twoDecimals(double number) {
    return fmt::sprintf("%.2f", number);
}

// The report entry of one information line, or null when it names no large texture.
Value largeTextureEntry(std::string_view line) {
    const auto name = quotedFileName(line);
    const auto kilobytes = digitsBefore(line, " KB");
    if (!name || !kilobytes) {
        return nullptr;
    }
    const double value = digitsValue(*kilobytes);
    if (!(value > kLargeTextureKilobytes)) {
        return nullptr;
    }
    Value entry = {{"name", std::string(*name)}, {"ram", twoDecimals(value / 1024)}};
    if (const auto size = pixelSize(line)) {
        entry["size"] = std::string(*size);
    }
    return entry;
}

// The text of an optional figure: "nil" when absent.
std::string figureText(const std::optional<std::string>& figure) {
    return figure ? *figure : "nil";
}

// An optional view as an optional owned text.
std::optional<std::string> owned(std::optional<std::string_view> text) {
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

}  // namespace

engine::ModuleValue loadUtilsModule(const std::string& /*name*/) {
    return engine::Director::getInstance()->getVisibleSize();
}

engine::Size Utils::visibleSize() {
    auto* registry = engine::ModuleRegistry::getInstance();
    if (!registry->isLoaded(kUtilsModule) && !registry->hasPreload(kUtilsModule)) {
        registry->setPreload(kUtilsModule, loadUtilsModule);
    }
    return registry->requireAs<engine::Size>(kUtilsModule);
}

std::string Utils::findLastOfPrefix(std::optional<std::string_view> text,
                                    std::string_view separator) {
    if (!text) {
        return "";
    }
    const std::size_t at = separator.empty() ? std::string_view::npos : text->rfind(separator);
    if (at == std::string_view::npos) {
        return std::string(*text);
    }
    return std::string(text->substr(0, at + separator.size()));
}

std::string Utils::getStrPart(std::optional<std::string_view> text, std::string_view separator,
                              bool after) {
    if (!text) {
        return "";
    }
    const std::size_t at = separator.empty() ? std::string_view::npos : text->rfind(separator);
    if (at == std::string_view::npos) {
        return std::string(*text);
    }
    return std::string(after ? text->substr(at + separator.size()) : text->substr(0, at));
}

std::string Utils::getStrPart(std::optional<std::string_view> text, std::string_view separator,
                              const Value* after) {
    const bool exactlyTrue = after != nullptr && after->is_boolean() && after->get<bool>();
    return getStrPart(text, separator, exactlyTrue);
}

std::string Utils::getStrPart(std::optional<std::string_view> text, std::string_view separator,
                              const Value& after) {
    return getStrPart(text, separator, &after);
}

bool Utils::checkAppVersion(const Value* current, const Value* required) {
    if (current == nullptr || required == nullptr || !current->is_string() ||
        !required->is_string()) {
        return false;
    }
    return checkAppVersion(current->get_ref<const std::string&>(),
                           required->get_ref<const std::string&>());
}

bool Utils::checkAppVersion(std::string_view current, std::string_view required) {
    const auto currentParts = splitAtDots(current);
    const auto requiredParts = splitAtDots(required);
    for (std::size_t index = 0; index < requiredParts.size(); ++index) {
        const auto have =
            index < currentParts.size() ? readNumber(currentParts[index]) : std::optional(0.0);
        const auto want = readNumber(requiredParts[index]);
        if (!have || !want || *have < *want) {
            return false;
        }
        if (*have > *want) {
            return true;
        }
    }
    return true;
}

CharSize Utils::checkCharSize(std::optional<int> byte) {
    if (!byte) {
        return {0, false};
    }
    const int value = *byte;
    if (value >= 0 && value <= 127) {
        return {1, false};
    }
    if (value >= 192 && value <= 223) {
        return {2, false};
    }
    if (value >= 224 && value <= 239) {
        return {3, false};
    }
    if (value >= 240 && value <= 247) {
        return {4, false};
    }
    if (value >= 248 && value <= 251) {
        return {5, false};
    }
    if (value >= 252 && value <= 253) {
        return {6, false};
    }
    return {1, true};
}

namespace {

// The length announced by the byte at `place`; 0 past the end of the text.
std::size_t charLengthAt(std::string_view text, std::size_t place) {
    if (place >= text.size()) {
        return 0;
    }
    return Utils::checkCharSize(static_cast<unsigned char>(text[place])).length;
}

}  // namespace

std::size_t Utils::utf8len(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t place = 0; place < text.size(); place += charLengthAt(text, place)) {
        ++count;
    }
    return count;
}

std::string Utils::utf8sub(std::string_view text, std::int64_t first, std::int64_t count) {
    std::size_t start = 0;
    for (std::int64_t skipped = 1; skipped < first && start < text.size(); ++skipped) {
        start += charLengthAt(text, start);
    }
    if (count <= 0 || start >= text.size()) {
        return "";
    }
    std::size_t end = start;
    for (std::int64_t taken = 0; taken < count && end < text.size(); ++taken) {
        end += charLengthAt(text, end);
    }
    return std::string(text.substr(start, std::min(end, text.size()) - start));
}

Value Utils::table_unique(const Value& list) {
    Value unique = Value::array();
    if (!list.is_array() && !list.is_object()) {
        return unique;
    }
    std::set<const Value*, ValueLess> seen;
    for (const Value& item : list) {
        if (seen.insert(&item).second) {
            unique.push_back(item);
        }
    }
    return unique;
}

Value Utils::deepcopy(const Value& value) {
    return value;
}

SharedValue Utils::deepcopy(const SharedValue& record) {
    return RecordCopier().copy(record);
}

std::vector<SharedValue> Utils::deepcopy(const std::vector<SharedValue>& records) {
    RecordCopier copier;
    std::vector<SharedValue> copies;
    copies.reserve(records.size());
    for (const SharedValue& record : records) {
        copies.push_back(copier.copy(record));
    }
    return copies;
}

std::map<std::string, SharedValue> Utils::deepcopy(
    const std::map<std::string, SharedValue>& records) {
    RecordCopier copier;
    std::map<std::string, SharedValue> copies;
    for (const auto& [key, record] : records) {
        copies.emplace(key, copier.copy(record));
    }
    return copies;
}

double Utils::getDistance(const engine::Vec2& first, const engine::Vec2& second) {
    const double dx = static_cast<double>(first.x) - second.x;
    const double dy = static_cast<double>(first.y) - second.y;
    return std::sqrt(dx * dx + dy * dy);
}

double Utils::getDegree(const engine::Vec2& first, const engine::Vec2& second) {
    const double dx = static_cast<double>(first.x) - second.x;
    const double dy = static_cast<double>(first.y) - second.y;
    return std::atan2(dy, dx) * 180 / PI;
}

std::shared_ptr<engine::Node> Utils::seekNodeByName(engine::Node* root,
                                                    std::optional<std::string_view> name) {
    if (root == nullptr || !name) {
        return nullptr;
    }
    std::vector<engine::Node*> pending{root};
    while (!pending.empty()) {
        engine::Node* node = pending.back();
        pending.pop_back();
        if (node->getName() == *name) {
            return node->weak_from_this().lock();
        }
        const auto& children = node->getChildren();
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            pending.push_back(child->get());
        }
    }
    return nullptr;
}

void Utils::addTouchEventListener(engine::ui::Widget* widget, PressListener listener,
                                  float offset) {
    if (widget == nullptr || !listener) {
        return;
    }
    using Type = engine::ui::Widget::TouchEventType;
    const float restScale = widget->getScaleX();
    storeRestScale(*widget, restScale);
    widget->addTouchEventListener(
        [restScale, offset, listener = std::move(listener)](engine::Node* sender, Type type) {
            if (sender == nullptr || type == Type::MOVED) {
                return;
            }
            const float target = type == Type::BEGAN ? restScale + offset : restScale;
            sender->runAction(engine::ScaleTo::create(kPressScaleSeconds, target));
            if (type == Type::ENDED) {
                listener(sender);
            }
        });
}

std::optional<float> Utils::getOriScale(const engine::Node* widget) {
    if (widget == nullptr) {
        return std::nullopt;
    }
    const auto found = restScales().find(widget->weak_from_this());
    if (found == restScales().end() || found->first.expired()) {
        return std::nullopt;
    }
    return found->second;
}

void Utils::shakeNode(engine::Node* node, std::function<void()> callback) {
    if (node == nullptr) {
        return;
    }
    std::vector<std::shared_ptr<engine::FiniteTimeAction>> steps{
        engine::MoveBy::create(0.2f, engine::Vec2(-20, 0)),
        engine::MoveBy::create(0.4f, engine::Vec2(40, 0)),
        engine::MoveBy::create(0.2f, engine::Vec2(-20, 0)),
    };
    if (callback) {
        steps.push_back(engine::CallFunc::create(std::move(callback)));
    }
    node->runAction(engine::Sequence::create(std::move(steps)));
}

std::shared_ptr<engine::Layer> Utils::createMaskLayer(engine::Node* /*root*/,
                                                      std::optional<double> opacity,
                                                      std::optional<engine::Color3B> /*color*/) {
    auto layer = engine::Layer::create();
    if (auto mask = engine::ui::Scale9Sprite::create("pic_black.png")) {
        mask->setScale9Enabled(true);
        mask->setCapInsets(engine::Rect(3, 3, 3, 3));
        mask->setContentSize(engine::Director::getInstance()->getVisibleSize());
        mask->setOpacity(opacityByte(opacity.value_or(kMaskOpacity)));
        layer->addChild(mask);
    }
    auto swallow = engine::EventListenerTouchOneByOne::create();
    swallow->setSwallowTouches(true);
    swallow->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(
        swallow, layer.get());
    return layer;
}

std::shared_ptr<engine::Sprite> Utils::screenCapture(engine::Node* root) {
    if (root == nullptr) {
        return nullptr;
    }
    const engine::Size size = engine::Director::getInstance()->getVisibleSize();
    const auto width = pixelCount(size.width);
    const auto height = pixelCount(size.height);
    if (!width || !height) {
        return nullptr;
    }
    auto target = engine::RenderTexture::create(
        *width, *height, engine::Texture2D::PixelFormat::RGBA8888, kDepth24Stencil8);
    if (!target) {
        return nullptr;
    }
    target->beginWithClear(0, 0, 0, 1);
    root->visit();
    target->end();
    auto sprite = engine::Sprite::createWithSpriteFrame(target->getSprite()->getSpriteFrame());
    if (sprite) {
        sprite->setFlippedY(true);
    }
    return sprite;
}

engine::ScheduleId Utils::delayDoSomething(std::function<void()> callback, float delay) {
    engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler();
    auto handle = std::make_shared<engine::ScheduleId>(0);
    *handle = scheduler->schedule(
        [scheduler, handle, callback = std::move(callback)](float) {
            const auto call = callback;
            scheduler->unschedule(*handle);
            if (call) {
                call();
            }
        },
        delay, false);
    return *handle;
}

Value Utils::getCachedTextureInfo() {
    return parseCachedTextureInfo(engine::TextureCache::getInstance()->getCachedTextureInfo());
}

Value Utils::parseCachedTextureInfo(std::string_view info) {
    Value large = Value::array();
    std::optional<std::string> count = "";
    std::optional<std::string> total = "0";
    for (std::size_t newline = info.find('\n'); newline != std::string_view::npos;
         newline = info.find('\n')) {
        const std::string_view line = info.substr(0, newline + 1);
        info.remove_prefix(newline + 1);
        if (Value entry = largeTextureEntry(line); !entry.is_null()) {
            large.push_back(std::move(entry));
        }
        count = owned(digitsBefore(line, " textures"));
        total = owned(megabyteFigure(line));
    }
    return {{"cocos_message", "@" + writeJson(large)},
            {"cocos_texture_number", figureText(count)},
            {"cocos_texture_ram", figureText(total)}};
}

}  // namespace playdock
