// The utilities `Utils`, text and data part: text, version, UTF-8, list, value and
// geometry helpers. Every text scan checks its index against the text's size before it
// reads a byte.
#include "util/Utils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "base/internal/RegistryEntry.h"
#include "engine/Director.h"

namespace playdock {

namespace {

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
    // The rest after the last dot is added even when it is empty, so the result has at least one
    // part: "" gives one empty part, and "1.2." gives "1", "2" and "". The parts are views into
    // the text, so its bytes must outlive them.
    parts.push_back(text.substr(start));
    return parts;
}

// True for the blanks a number may be surrounded by.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// A finite decimal number written with optional surrounding blanks; nullopt otherwise.
std::optional<double> readNumber(std::string_view text) {
    // The blanks go first because std::from_chars skips no leading blanks, and a trailing one
    // would leave its stop short of the end.
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    double number = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    // Demanding that the scan stops at the very end refuses "2b", which would otherwise read as 2.
    // The finite test is needed because from_chars also accepts "inf" and "nan". An exponent is
    // allowed, so "1e3" is 1000, while a leading "+" is refused.
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(number)) {
        return std::nullopt;
    }
    return number;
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
        // A plain "<" would make NaN equivalent to every number, which breaks the strict ordering
        // a std::set relies on. Here NaN against 5 gives 1 - 0 = 1, and NaN against NaN gives 0.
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
    // With no difference in the shared part, the shorter range comes first: for [1] against [1, 2]
    // the left side is used up and the right is not, giving 0 - 1 = -1.
    return (l != left.end()) - (r != right.end());
}

// A total order on values in which equal means "the same value" for table_unique.
int compareValues(const Value& left, const Value& right) {
    const int leftRank = kindRank(left);
    const int rightRank = kindRank(right);
    // Different kinds are settled here, so the typed reads below meet only values of the kind they
    // ask for.
    if (leftRank != rightRank) {
        return leftRank < rightRank ? -1 : 1;
    }
    switch (leftRank) {
        case 0:
            return 0;
        case 1:
            return static_cast<int>(left.get<bool>()) - static_cast<int>(right.get<bool>());
        case 2:
            // Whole numbers are compared as doubles too, so two that round to the same double,
            // such as 9007199254740992 and 9007199254740993, count as equal.
            return compareNumbers(left.get<double>(), right.get<double>());
        case 3:
            return left.get_ref<const std::string&>().compare(right.get_ref<const std::string&>());
        case 4:
            return compareRanges(left, right, [](auto l, auto r) { return compareValues(*l, *r); });
        case 5:
            // The comparison receives iterators rather than elements so that it can reach the
            // keys. A differing key decides before any value is looked at: {"a": 9} comes before
            // {"b": 1}.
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
    // The set takes two pointers as duplicates when neither value is less than the other, so
    // equality follows from compareValues and not from the addresses.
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
        // The lookup creates an empty slot for a record not met before, and the empty slot is what
        // marks a first request. Records are known by address, so the originals must stay alive as
        // long as the copier is in use.
        auto& made = copies_[record.get()];
        if (!made) {
            made = std::make_shared<Value>(*record);
        }
        return made;
    }

private:
    std::map<const Value*, SharedValue> copies_;
};

// The director's visible size now.
std::shared_ptr<engine::Size> takeVisibleSize() {
    return std::make_shared<engine::Size>(engine::Director::getInstance()->getVisibleSize());
}

// The registry entry "core.Utils": the visible size of the launch.
constinit RegistryEntry<engine::Size> visibleSizeEntry(kUtilsModule, &takeVisibleSize);

}  // namespace

engine::Size Utils::visibleSize() {
    return *visibleSizeEntry.get();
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
    // For "a/b/c.png" and "/", the last separator is at 3, so the first 3 + 1 bytes are kept:
    // "a/b/".
    return std::string(text->substr(0, at + separator.size()));
}

std::string Utils::getStrPart(std::optional<std::string_view> text, std::string_view separator,
                              bool after) {
    if (!text) {
        return "";
    }
    // An empty separator counts as not found. Without this check rfind would report the end of the
    // text, and the part after it would be "" instead of the whole text.
    const std::size_t at = separator.empty() ? std::string_view::npos : text->rfind(separator);
    if (at == std::string_view::npos) {
        return std::string(*text);
    }
    // "a/b/c.png" with "/" gives "c.png" after and "a/b" before. A text ending in its separator
    // gives "" after.
    return std::string(after ? text->substr(at + separator.size()) : text->substr(0, at));
}

std::string Utils::getStrPart(std::optional<std::string_view> text, std::string_view separator,
                              const Value* after) {
    // The order of the tests matters: the pointer is checked before it is followed, and the kind
    // before the read, because get<bool> throws on a value that is not a boolean.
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
    // Only the components of the required version are walked, so further ones in the current
    // version have no say: "1.2.beta" satisfies "1.2".
    for (std::size_t index = 0; index < requiredParts.size(); ++index) {
        // Only a component beyond the end counts as 0, so "1.2" satisfies "1.2.0" but not "1.2.1".
        // An empty component, as in "1..2", is present and no number, which fails the check.
        const auto have =
            index < currentParts.size() ? readNumber(currentParts[index]) : std::optional(0.0);
        const auto want = readNumber(requiredParts[index]);
        if (!have || !want || *have < *want) {
            return false;
        }
        // The first larger component decides, and later ones are not read: "1.10" passes "1.9"
        // because 10 > 9, and "2.x" passes "1.0" on its first component.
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
    // Continuation bytes (128 to 191), 254, 255 and values outside a byte end here. The length of
    // 1 keeps the scans moving, since a length of 0 would hold them at the same place forever.
    return {1, true};
}

namespace {

// The length announced by the byte at `place`; 0 past the end of the text.
std::size_t charLengthAt(std::string_view text, std::size_t place) {
    if (place >= text.size()) {
        return 0;
    }
    // The cast matters where char is signed: the byte 0xE4 would arrive as -28 and be taken for an
    // error instead of a lead byte of length 3.
    return Utils::checkCharSize(static_cast<unsigned char>(text[place])).length;
}

}  // namespace

std::size_t Utils::utf8len(std::string_view text) {
    std::size_t count = 0;
    // Only the byte at each stop is examined, not the bytes it claims. The bytes 61 E4 BD A0 move
    // the place from 0 to 1 to 4 and count 2. A character cut off by the end of the text still
    // counts once.
    for (std::size_t place = 0; place < text.size(); place += charLengthAt(text, place)) {
        ++count;
    }
    return count;
}

std::string Utils::utf8sub(std::string_view text, std::int64_t first, std::int64_t count) {
    std::size_t start = 0;
    // A first of 1 or less skips nothing, so 0 and negative positions start at the beginning.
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
    // A last character that announces more bytes than remain pushes the end past the text, so it
    // is cut back. For the bytes 61 E4 with first 1 and count 2, the end goes from 0 to 1 to 4 and
    // is cut to 2.
    return std::string(text.substr(start, std::min(end, text.size()) - start));
}

Value Utils::table_unique(const Value& list) {
    Value unique = Value::array();
    if (!list.is_array() && !list.is_object()) {
        return unique;
    }
    // The set holds pointers into the caller's list, so an item is copied only when it is kept.
    // The pointers stay valid because the list is not changed during the loop.
    std::set<const Value*, ValueLess> seen;
    for (const Value& item : list) {
        // The insertion reports whether the value is new, so the first of several equal values
        // wins: [1, 1.0, "1"] gives [1, "1"].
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
    // One copier serves the whole list, because sharing is remembered per copier: the handles A,
    // A, B become A', A', B'. A copier for each record would split the shared one in two.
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
    // The cast makes the subtraction and the squares run in double precision. The points (3, 4)
    // and (0, 0) give the square root of 9 + 16, which is 5.
    const double dx = static_cast<double>(first.x) - second.x;
    const double dy = static_cast<double>(first.y) - second.y;
    return std::sqrt(dx * dx + dy * dy);
}

double Utils::getDegree(const engine::Vec2& first, const engine::Vec2& second) {
    const double dx = static_cast<double>(first.x) - second.x;
    const double dy = static_cast<double>(first.y) - second.y;
    // atan2 uses the signs of both differences, so the result covers the full circle from about
    // -180 to 180, with points below `second` giving negative angles. From (0, 0) to (0, 1) it is
    // about 90, and two equal points give 0.
    return std::atan2(dy, dx) * 180 / PI;
}

}  // namespace playdock
