// printf-style formatting of console and log lines.
#include "util/PrintFormat.h"

#include <gtest/gtest.h>

namespace playdock {
namespace {

// A lone argument is turned into text and never read as a format, so its percent signs stay. A
// null Value pointer reads as nil.
TEST(PrintFormat, OneArgumentIsNeverAFormat) {
    EXPECT_EQ(lineText("50%"), "50%");
    EXPECT_EQ(lineText(std::string("%s %d")), "%s %d");
    EXPECT_EQ(lineText(Value(2.5)), "2.5");
    EXPECT_EQ(lineText(static_cast<const Value*>(nullptr)), "nil");
    EXPECT_EQ(lineText(7), "7");
}

TEST(PrintFormat, ConversionsTakeTheTextOrTheNumberOfEachValue) {
    const Value object = {{"a", 1}};
    const std::optional<std::string> absent;
    EXPECT_EQ(lineText("cmd = %s, ret = %s", "k", absent), "cmd = k, ret = nil");
    EXPECT_EQ(lineText("%s|%s|%s|%s", 5, 2.5, true, object), R"(5|2.5|true|{"a":1})");
    EXPECT_EQ(lineText("(%f,%f), scale = %f", 750.0f, 1334, 2.0),
              "(750.000000,1334.000000), scale = 2.000000");
    // Text that holds a number is converted for a numeric conversion: "2.25" with %05.1f gives
    // 002.2, one decimal padded with zeros to width 5.
    EXPECT_EQ(lineText("%d %05.1f %x %c %%", Value(42), "2.25", 255, 65), "42 002.2 ff A %");
    EXPECT_EQ(lineText("%d", 3.7), "3");
    EXPECT_EQ(lineText("%s", static_cast<const char*>(nullptr)), "nil");
    EXPECT_EQ(lineText("%.14g", 0.1), "0.1");
    // Surplus arguments are dropped, whereas a missing one leaves the whole format as it is.
    EXPECT_EQ(lineText("only %s", "one", "extra"), "only one");
    EXPECT_EQ(lineText("%s%% of %s%s", 50, "x", ""), "50% of x");
    EXPECT_EQ(lineText("%s|%5s|%-3s|", "a", "b", "c"), "a|    b|c  |");
}

// One unusable conversion gives back the whole format, with nothing substituted: "%s %s" with a
// single argument does not fill in the first.
TEST(PrintFormat, ArgumentsThatDoNotFitLeaveTheFormatUnchanged) {
    const char* formats[] = {"%d", "%s %s", "%*d", "trailing %", "%n", "%p", "%1$s", "%f"};
    for (const char* format : formats) {
        EXPECT_EQ(lineText(format, "x"), format);
    }
    // Neither value fits an integer. A boolean is no number either, though %s prints it as true.
    EXPECT_EQ(lineText("%d", 1e300), "%d");
    EXPECT_EQ(lineText("%d", std::nan("")), "%d");
    EXPECT_EQ(lineText("%d", true), "%d");
}

// A '%' followed by flags and another '%' once made the argument count and the substitution
// disagree, reading past the arguments.
TEST(PrintFormat, InvalidConversionsLeaveTheFormatUnchangedWhateverTheArguments) {
    const char* formats[] = {
        "loaded 100 % %s", "50 % %s", "%5%", "%-%d", "%s %-%s", "%.%s", "%hh", "%l", "%5",
        "%99999d",         "%.2000f", "%#"};
    for (const char* format : formats) {
        EXPECT_EQ(lineText(format, "DemoIP"), format);
        EXPECT_EQ(lineText(format, 1, 2.5, "x"), format);
    }
    // A width of 1024 is still accepted, giving 1024 characters and the bar, while 99999 is
    // refused above.
    EXPECT_EQ(lineText("%1024d|", 7).size(), 1025u);
    EXPECT_EQ(lineText("%ld %hd %lf %zu", 5, 6, 1.5, 9), "5 6 1.500000 9");
}

}  // namespace
}  // namespace playdock
