// Text patterns: what each operator matches, and malformed patterns reported, not thrown.
#include "util/internal/TextPattern.h"

#include <gtest/gtest.h>

#include <string>

namespace playdock {
namespace {

// The search is unanchored, so "scorecard" contains "core", and an empty pattern matches even an
// empty text. The '-' is a lazy repeat, not a hyphen: "my-game" finds "mgame" by taking no 'y',
// yet fails on "my-game.src.Main", where 'g' is wanted but '-' follows the 'y'. Writing "%-"
// matches the hyphen itself.
TEST(TextPattern, OperatorsMatchAnywhereInTheText) {
    struct Case {
        std::string text;
        std::string pattern;
        bool found;
    };
    // The '$' anchors only as the last character, so "a$b" finds a literal dollar. A ']' placed
    // first in a set is a member of it. "%f[%a]" takes no character: it matches where a letter
    // follows a non-letter.
    const Case cases[] = {
        {"core.CocosManager", "core", true},
        {"scorecard.src.Main", "core", true},
        {"proto.ProtoManager", "core", false},
        {"anything", "", true},
        {"", "", true},
        {"Hallo", "H.llo", true},
        {"Hllo", "H.llo", false},
        {"my-game.src.Main", "my-game", false},
        {"mgame", "my-game", true},
        {"my-game.src.Main", "my%-game", true},
        {"a+b", "a+b", false},
        {"aab", "a+b", true},
        {"color", "colou?r", true},
        {"colour", "colou?r", true},
        {"", "a*", true},
        {"core.X", "^core", true},
        {"x.core", "^core", false},
        {"x.core", "core$", true},
        {"core.x", "core$", false},
        {"a$b", "a$b", true},
        {"Game2", "%d", true},
        {"Game", "%d", false},
        {"Ab", "^%u%l$", true},
        {"AB", "^%u%l$", false},
        {"a b", "%S%s%S", true},
        {"a.b", "%.", true},
        {"ab", "%.", false},
        {"cat", "[bc]at", true},
        {"rat", "[bc]at", false},
        {"rat", "[^bc]at", true},
        {"x5", "[0-9]", true},
        {"x]", "[]]", true},
        {"x-", "[a%-]", true},
        {"abab", "(ab)%1", true},
        {"abcdefghi", "(a)(b)(c)(d)(e)(f)(g)(h)(i)%9", false},
        {"abcdefghii", "(a)(b)(c)(d)(e)(f)(g)(h)(i)%9", true},
        {"abac", "(ab)%1", false},
        {"key = value", "()=()", true},
        {"f(a(b)c)", "%b()", true},
        {"f(a", "%b()", false},
        {"THE (quick) fox", "%f[%a]%a+", true},
        {"123", "%f[%a]", false},
        {"<a><b>", "<.->", true},
        {"\xff\xfe", "[\xfe-\xff]+", true},
    };
    for (const Case& c : cases) {
        const PatternSearch search = findPattern(c.text, c.pattern);
        EXPECT_EQ(search.found, c.found) << '"' << c.text << "\" ~ \"" << c.pattern << '"';
        // A malformed pattern also reports found as false, so the empty error is what proves that
        // the false rows are real mismatches.
        EXPECT_EQ(search.error, "") << c.pattern;
    }
}

TEST(TextPattern, MalformedPatternsMatchNothingAndSayWhy) {
    struct Case {
        std::string text;
        std::string pattern;
        std::string error;
    };
    // Each text lets the matcher get as far as the faulty item: in "a%1" the 'a' has to match
    // before %1 is found to name no capture. In "[^]" the ']' counts as a member, so the set never
    // closes.
    const Case cases[] = {
        {"x%", "%", "malformed pattern (ends with '%')"},
        {"xa", "x[a", "malformed pattern (missing ']')"},
        {"x]", "[^]", "malformed pattern (missing ']')"},
        {"x", "%b", "missing arguments to '%b'"},
        {"x", "%f", "missing '[' after '%f' in pattern"},
        {"x)", "x)", "invalid pattern capture"},
        {"aa", "a%1", "invalid capture index %1"},
    };
    for (const Case& c : cases) {
        const PatternSearch search = findPattern(c.text, c.pattern);
        EXPECT_FALSE(search.found) << c.pattern;
        EXPECT_EQ(search.error, c.error) << c.pattern;
    }
}

// The text holds one 'a' for each of the 5000 items, so by its rules the pattern would match. The
// bound wins: found stays false and the error tells this apart from a mismatch.
TEST(TextPattern, DeepPatternsStopAtTheRecursionBoundInsteadOfTheStack) {
    std::string pattern;
    for (int item = 0; item < 5000; ++item) {
        pattern += "a?";
    }
    const PatternSearch search = findPattern(std::string(5000, 'a'), pattern);
    EXPECT_FALSE(search.found);
    EXPECT_EQ(search.error, "pattern too complex");
}

// With 24 letters the greedy items first take them all and must then give all 24 back, which plain
// backtracking may try in up to 2^24 ways. The empty error shows that the answer came without
// hitting a bound, also when captures surround the run.
TEST(TextPattern, RunsOfOptionalItemsAreAnsweredWithoutExhaustiveBacktracking) {
    std::string optional;
    std::string lazy;
    for (int item = 0; item < 24; ++item) {
        optional += "a?";
        lazy += "a-";
    }
    struct Case {
        std::string text;
        std::string pattern;
        bool found;
    };
    const Case cases[] = {
        {std::string(24, 'a'), optional + std::string(24, 'a'), true},
        {std::string(23, 'a'), optional + std::string(24, 'a'), false},
        {std::string(60, 'a'), lazy + "b", false},
        {std::string(60, 'a') + "b", lazy + "b", true},
        {std::string(60, 'a'), "(" + lazy + ")b", false},
        {std::string(60, 'a'), optional + "(a*)(a-)b", false},
    };
    for (const Case& c : cases) {
        const PatternSearch search = findPattern(c.text, c.pattern);
        EXPECT_EQ(search.found, c.found) << c.pattern;
        EXPECT_EQ(search.error, "") << c.pattern;
    }
}

// What %1 must match depends on where the capture began and ended, so a failure at one text
// position for one split says nothing about another split. The text has no 'b', so the search
// can't end early with a match.
TEST(TextPattern, BacktrackingBeforeABackReferenceStopsAtTheStepBound) {
    std::string pattern = "(";
    for (int item = 0; item < 24; ++item) {
        pattern += "a-";
    }
    const PatternSearch search = findPattern(std::string(60, 'a'), pattern + ")%1b");
    EXPECT_FALSE(search.found);
    EXPECT_EQ(search.error, "pattern too complex");
}

TEST(TextPattern, BackReferencesStillSeeTheCapturedText) {
    EXPECT_TRUE(findPattern("xaaybaa", "(a+)y.%1").found);
    // From the first 'a' the capture "aa" doesn't recur after "yb"; from the second, "a" recurs
    // but a 'b' is left before the end, so '$' fails.
    EXPECT_FALSE(findPattern("xaaybab", "(a+)y.%1$").found);
    EXPECT_TRUE(findPattern("abcabc", "^(a?b?c?)%1$").found);
    EXPECT_FALSE(findPattern("abcab", "^(a?b?c?)%1$").found);
}

}  // namespace
}  // namespace playdock
