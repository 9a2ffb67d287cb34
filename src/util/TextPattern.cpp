// Text patterns: a backtracking matcher over byte positions. A malformed pattern stops the
// search at the first place that reveals it; the recursion depth and the number of steps
// are bounded, so no pattern can exhaust the stack or run without end.
//
// Backtracking alone is exponential on runs of optional items ("a?a?a?...aaa"). Whether
// the rest of a pattern matches at a text position depends only on the two positions once
// no back reference (%1 to %9) follows, because captures are never repeated and their
// nesting is fixed by the pattern. So a failed (text, pattern) position is remembered and
// never explored again: a search costs at most (text × pattern) explorations.
#include "util/internal/TextPattern.h"

#include <cctype>
#include <cstddef>
#include <optional>
#include <unordered_set>
#include <vector>

namespace playdock {

namespace {

constexpr int kMaxDepth = 200;
// The most match steps one search may take: backtracking patterns can need exponential
// time, and a search must end.
constexpr long kMaxSteps = 1'000'000;
constexpr std::size_t kMaxCaptures = 32;
constexpr std::ptrdiff_t kUnfinished = -1;
constexpr std::ptrdiff_t kPosition = -2;
// Up to this many (text, pattern) positions the failures are kept in a bit table; beyond,
// in a hash set of the failures seen.
constexpr std::size_t kMaxTableStates = std::size_t{1} << 24;

// Whether the byte belongs to the class letter (a, d, s, ...; upper case: the complement);
// any other letter stands for itself.
bool matchesClass(unsigned char c, unsigned char classLetter) {
    bool result = false;
    switch (std::tolower(classLetter)) {
        case 'a':
            result = std::isalpha(c) != 0;
            break;
        case 'c':
            result = std::iscntrl(c) != 0;
            break;
        case 'd':
            result = std::isdigit(c) != 0;
            break;
        case 'g':
            result = std::isgraph(c) != 0;
            break;
        case 'l':
            result = std::islower(c) != 0;
            break;
        case 'p':
            result = std::ispunct(c) != 0;
            break;
        case 's':
            result = std::isspace(c) != 0;
            break;
        case 'u':
            result = std::isupper(c) != 0;
            break;
        case 'w':
            result = std::isalnum(c) != 0;
            break;
        case 'x':
            result = std::isxdigit(c) != 0;
            break;
        default:
            return classLetter == c;
    }
    return std::isupper(classLetter) != 0 ? !result : result;
}

class Matcher {
public:
    Matcher(std::string_view text, std::string_view pattern)
        : text_(text), pattern_(pattern), memoFrom_(firstPositionWithoutBackReference()) {}

    // The end of a match of pattern[p..] at text[s..]; nullopt when there is none.
    std::optional<std::size_t> match(std::size_t s, std::size_t p);
    // Starts a fresh attempt at another text position.
    void reset() { captures_.clear(); }

    const std::string& error() const { return error_; }

private:
    struct Capture {
        std::size_t start;
        std::ptrdiff_t length;
    };

    // The pattern byte at p, or 0 past the end.
    unsigned char at(std::size_t p) const {
        return p < pattern_.size() ? static_cast<unsigned char>(pattern_[p]) : 0;
    }
    // Records the first malformation found; the search ends with it.
    std::nullopt_t fail(std::string message) {
        if (error_.empty()) {
            error_ = std::move(message);
        }
        return std::nullopt;
    }

    std::optional<std::size_t> matchItem(std::size_t s, std::size_t p);
    std::size_t firstPositionWithoutBackReference() const;
    bool knownToFail(std::size_t s, std::size_t p) const;
    void rememberFailure(std::size_t s, std::size_t p);
    enum class EscapeStep { NotSpecial, Failed, Advanced };
    EscapeStep stepEscape(std::size_t& s, std::size_t& p);
    std::optional<std::size_t> classEnd(std::size_t p);
    bool singleMatch(std::size_t s, std::size_t p, std::size_t ep) const;
    bool matchesSet(unsigned char c, std::size_t p, std::size_t ec) const;
    std::optional<std::size_t> maxExpand(std::size_t s, std::size_t p, std::size_t ep);
    std::optional<std::size_t> minExpand(std::size_t s, std::size_t p, std::size_t ep);
    std::optional<std::size_t> startCapture(std::size_t s, std::size_t p, std::ptrdiff_t what);
    std::optional<std::size_t> endCapture(std::size_t s, std::size_t p);
    std::optional<std::size_t> matchBalance(std::size_t s, std::size_t p);
    std::optional<std::size_t> matchCapture(std::size_t s, unsigned char digit);

    std::string_view text_;
    std::string_view pattern_;
    std::vector<Capture> captures_;
    std::string error_;
    int depth_ = 0;
    long steps_ = 0;
    // Pattern positions from here on are followed by no back reference.
    std::size_t memoFrom_;
    std::vector<bool> failedTable_;
    std::unordered_set<std::size_t> failedSet_;
};

// Counts the recursion depth of one match call.
class DepthGuard {
public:
    explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
    ~DepthGuard() { --depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& depth_;
};

std::optional<std::size_t> Matcher::match(std::size_t s, std::size_t p) {
    const DepthGuard guard(depth_);
    if (!error_.empty()) {
        return std::nullopt;
    }
    if (knownToFail(s, p)) {
        return std::nullopt;
    }
    if (depth_ > kMaxDepth || ++steps_ > kMaxSteps) {
        return fail("pattern too complex");
    }
    const std::optional<std::size_t> end = matchItem(s, p);
    if (!end && error_.empty()) {
        rememberFailure(s, p);
    }
    return end;
}

// The first pattern position after which no "%" followed by a digit occurs (counted
// wherever it stands, so the choice errs towards not remembering).
std::size_t Matcher::firstPositionWithoutBackReference() const {
    std::size_t from = 0;
    for (std::size_t i = 0; i + 1 < pattern_.size(); ++i) {
        if (pattern_[i] == '%' && std::isdigit(static_cast<unsigned char>(pattern_[i + 1])) != 0) {
            from = i + 1;
        }
    }
    return from;
}

// Whether pattern[p..] is already known not to match at text[s..].
bool Matcher::knownToFail(std::size_t s, std::size_t p) const {
    if (p < memoFrom_) {
        return false;
    }
    const std::size_t state = s * (pattern_.size() + 1) + p;
    if (!failedTable_.empty()) {
        return failedTable_[state];
    }
    return failedSet_.count(state) != 0;
}

// Remembers that pattern[p..] does not match at text[s..].
void Matcher::rememberFailure(std::size_t s, std::size_t p) {
    if (p < memoFrom_) {
        return;
    }
    const std::size_t states = (text_.size() + 1) * (pattern_.size() + 1);
    const std::size_t state = s * (pattern_.size() + 1) + p;
    if (states <= kMaxTableStates) {
        if (failedTable_.empty()) {
            failedTable_.resize(states);
        }
        failedTable_[state] = true;
    } else {
        failedSet_.insert(state);
    }
}

std::optional<std::size_t> Matcher::matchItem(std::size_t s, std::size_t p) {
    while (p < pattern_.size()) {
        const unsigned char c = at(p);
        if (c == '(') {
            return at(p + 1) == ')' ? startCapture(s, p + 2, kPosition)
                                    : startCapture(s, p + 1, kUnfinished);
        }
        if (c == ')') {
            return endCapture(s, p + 1);
        }
        if (c == '$' && p + 1 == pattern_.size()) {
            return s == text_.size() ? std::optional<std::size_t>(s) : std::nullopt;
        }
        if (c == '%' && p + 1 < pattern_.size()) {
            const EscapeStep step = stepEscape(s, p);
            if (step == EscapeStep::Failed) {
                return std::nullopt;
            }
            if (step == EscapeStep::Advanced) {
                continue;
            }
        }
        const std::optional<std::size_t> ep = classEnd(p);
        if (!ep) {
            return std::nullopt;
        }
        const bool matched = s < text_.size() && singleMatch(s, p, *ep);
        const unsigned char next = at(*ep);
        if (next == '?') {
            if (matched) {
                if (const auto end = match(s + 1, *ep + 1)) {
                    return end;
                }
                if (!error_.empty()) {
                    return std::nullopt;
                }
            }
            p = *ep + 1;
            continue;
        }
        if (next == '+') {
            return matched ? maxExpand(s + 1, p, *ep) : std::nullopt;
        }
        if (next == '*') {
            return maxExpand(s, p, *ep);
        }
        if (next == '-') {
            return minExpand(s, p, *ep);
        }
        if (!matched) {
            return std::nullopt;
        }
        ++s;
        p = *ep;
    }
    return s;
}

// Steps over an escape that is not a single-character class (%b, %f, a back reference):
// moves s and p past it when it matches.
Matcher::EscapeStep Matcher::stepEscape(std::size_t& s, std::size_t& p) {
    const unsigned char kind = at(p + 1);
    if (kind == 'b') {
        const std::optional<std::size_t> end = matchBalance(s, p + 2);
        if (!end) {
            return EscapeStep::Failed;
        }
        s = *end;
        p += 4;
        return EscapeStep::Advanced;
    }
    if (kind == 'f') {
        const std::size_t set = p + 2;
        if (at(set) != '[') {
            fail("missing '[' after '%f' in pattern");
            return EscapeStep::Failed;
        }
        const std::optional<std::size_t> ep = classEnd(set);
        if (!ep) {
            return EscapeStep::Failed;
        }
        const unsigned char previous = s == 0 ? 0 : static_cast<unsigned char>(text_[s - 1]);
        const unsigned char current = s < text_.size() ? static_cast<unsigned char>(text_[s]) : 0;
        if (matchesSet(previous, set, *ep - 1) || !matchesSet(current, set, *ep - 1)) {
            return EscapeStep::Failed;
        }
        p = *ep;
        return EscapeStep::Advanced;
    }
    if (std::isdigit(kind) != 0) {
        const std::optional<std::size_t> end = matchCapture(s, kind);
        if (!end) {
            return EscapeStep::Failed;
        }
        s = *end;
        p += 2;
        return EscapeStep::Advanced;
    }
    return EscapeStep::NotSpecial;
}

// The position after the single-character class that starts at p.
std::optional<std::size_t> Matcher::classEnd(std::size_t p) {
    const unsigned char c = at(p++);
    if (c == '%') {
        if (p >= pattern_.size()) {
            return fail("malformed pattern (ends with '%')");
        }
        return p + 1;
    }
    if (c == '[') {
        if (at(p) == '^') {
            ++p;
        }
        do {
            if (p >= pattern_.size()) {
                return fail("malformed pattern (missing ']')");
            }
            const unsigned char member = at(p++);
            if (member == '%' && p < pattern_.size()) {
                ++p;
            }
        } while (p >= pattern_.size() || at(p) != ']');
        return p + 1;
    }
    return p;
}

// Whether text[s] matches the class pattern[p..ep).
bool Matcher::singleMatch(std::size_t s, std::size_t p, std::size_t ep) const {
    const auto c = static_cast<unsigned char>(text_[s]);
    switch (at(p)) {
        case '.':
            return true;
        case '%':
            return matchesClass(c, at(p + 1));
        case '[':
            return matchesSet(c, p, ep - 1);
        default:
            return at(p) == c;
    }
}

// Whether the byte is in the set whose '[' is at p and whose ']' is at ec.
bool Matcher::matchesSet(unsigned char c, std::size_t p, std::size_t ec) const {
    bool inSet = true;
    ++p;
    if (at(p) == '^') {
        inSet = false;
        ++p;
    }
    for (; p < ec; ++p) {
        if (at(p) == '%') {
            ++p;
            if (matchesClass(c, at(p))) {
                return inSet;
            }
        } else if (p + 2 < ec && at(p + 1) == '-') {
            if (at(p) <= c && c <= at(p + 2)) {
                return inSet;
            }
            p += 2;
        } else if (at(p) == c) {
            return inSet;
        }
    }
    return !inSet;
}

// As many repetitions as possible, giving back one at a time.
std::optional<std::size_t> Matcher::maxExpand(std::size_t s, std::size_t p, std::size_t ep) {
    std::size_t count = 0;
    while (s + count < text_.size() && singleMatch(s + count, p, ep)) {
        ++count;
    }
    for (std::size_t taken = count + 1; taken-- > 0;) {
        if (const auto end = match(s + taken, ep + 1)) {
            return end;
        }
        if (!error_.empty()) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// As few repetitions as possible, taking one more at a time.
std::optional<std::size_t> Matcher::minExpand(std::size_t s, std::size_t p, std::size_t ep) {
    while (true) {
        if (const auto end = match(s, ep + 1)) {
            return end;
        }
        if (!error_.empty() || s >= text_.size() || !singleMatch(s, p, ep)) {
            return std::nullopt;
        }
        ++s;
    }
}

std::optional<std::size_t> Matcher::startCapture(std::size_t s, std::size_t p,
                                                 std::ptrdiff_t what) {
    if (captures_.size() >= kMaxCaptures) {
        return fail("too many captures");
    }
    captures_.push_back({s, what});
    const std::optional<std::size_t> end = match(s, p);
    if (!end) {
        captures_.pop_back();
    }
    return end;
}

std::optional<std::size_t> Matcher::endCapture(std::size_t s, std::size_t p) {
    std::size_t open = captures_.size();
    while (open > 0 && captures_[open - 1].length != kUnfinished) {
        --open;
    }
    if (open == 0) {
        return fail("invalid pattern capture");
    }
    // By index: the match below may add captures and move the list.
    const std::size_t index = open - 1;
    captures_[index].length = static_cast<std::ptrdiff_t>(s - captures_[index].start);
    const std::optional<std::size_t> end = match(s, p);
    if (!end) {
        captures_[index].length = kUnfinished;
    }
    return end;
}

// A run from the opening byte pattern[p] to its balancing closing byte pattern[p + 1].
std::optional<std::size_t> Matcher::matchBalance(std::size_t s, std::size_t p) {
    if (p + 1 >= pattern_.size()) {
        return fail("missing arguments to '%b'");
    }
    if (s >= text_.size() || static_cast<unsigned char>(text_[s]) != at(p)) {
        return std::nullopt;
    }
    int open = 1;
    for (std::size_t i = s + 1; i < text_.size(); ++i) {
        const auto c = static_cast<unsigned char>(text_[i]);
        if (c == at(p + 1)) {
            if (--open == 0) {
                return i + 1;
            }
        } else if (c == at(p)) {
            ++open;
        }
    }
    return std::nullopt;
}

// The text of a finished capture, again.
std::optional<std::size_t> Matcher::matchCapture(std::size_t s, unsigned char digit) {
    const int index = digit - '1';
    if (index < 0 || static_cast<std::size_t>(index) >= captures_.size() ||
        captures_[index].length == kUnfinished) {
        return fail("invalid capture index %" + std::to_string(index + 1));
    }
    const Capture& capture = captures_[index];
    if (capture.length == kPosition) {
        return std::nullopt;
    }
    const auto length = static_cast<std::size_t>(capture.length);
    if (text_.size() - s < length ||
        text_.substr(s, length) != text_.substr(capture.start, length)) {
        return std::nullopt;
    }
    return s + length;
}

}  // namespace

PatternSearch findPattern(std::string_view text, std::string_view pattern) {
    const bool anchored = !pattern.empty() && pattern.front() == '^';
    Matcher matcher(text, pattern);
    for (std::size_t start = 0; start <= text.size(); ++start) {
        matcher.reset();
        const bool matched = matcher.match(start, anchored ? 1 : 0).has_value();
        if (!matcher.error().empty()) {
            return {false, matcher.error()};
        }
        if (matched) {
            return {true, {}};
        }
        if (anchored) {
            break;
        }
    }
    return {false, {}};
}

}  // namespace playdock
