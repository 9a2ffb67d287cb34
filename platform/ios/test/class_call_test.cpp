// The iOS glue's class-call route on the real Objective-C runtime, driven through the
// engine's Objective-C bridge as the framework drives it: the dictionary a method receives,
// each kind of value it returns, and the calls that must fail without a crash.
#include <optional>
#include <string>

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include "ReturnKinds.h"
#include "engine/HostBridge.h"
#include "playdock/playdock_ios.h"

namespace {

using nlohmann::json;

class ClassCallTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(playdock_ios_install(), PLAYDOCK_OK); }
    void TearDown() override { playdock_set_objc_class_call(nullptr, nullptr); }

    // Calls a class method of the test classes with a dictionary.
    static engine::ObjCCallResult call(const std::string& method,
                                       const json& dictionary = json::object()) {
        return engine::ObjCBridge::callStaticMethod("PlaydockReturnKinds", method, dictionary);
    }
};

// GNUstep's JSON reader holds every number as a double, so integers are exact up to 2^53.
TEST_F(ClassCallTest, TheMethodReceivesTheDictionaryOfTheJson) {
    const json dictionary = {
        {"cmd", "load_success"},
        {"params", "{\"a\":1}"},
        {"text", "h\u00e9llo \u4f60\u597d \"quoted\" \\ /"},
        {"integer", 9007199254740991LL},
        {"fraction", -0.125},
        {"flags", {true, false, nullptr}},
        {"nested", {{"empty", json::object()}, {"list", {{{"deep", {1, 2}}}}}}},
    };
    const engine::ObjCCallResult result = call("echo", dictionary);
    ASSERT_TRUE(result.ok);
    ASSERT_TRUE(result.value);
    EXPECT_EQ(*result.value, dictionary);
    EXPECT_EQ(result.value->at("integer").get<long long>(), 9007199254740991LL);

    const engine::ObjCCallResult empty = call("echo");
    ASSERT_TRUE(empty.ok);
    EXPECT_EQ(empty.value, json::object());
}

TEST_F(ClassCallTest, ReturnedValuesComeBackAsValues) {
    const struct {
        const char* method;
        std::optional<json> value;
    } cases[] = {
        {"text", json("h\u00e9llo \u4f60\u597d")},
        {"integer", json(9007199254740993LL)},
        {"fraction", json(1.5)},
        {"boolean", json(false)},
        {"dictionary", json({{"a", {1, "b", nullptr}}, {"c", {{"d", true}}}})},
        {"list", json({"x", -2.25, json::object()})},
        {"null", json(nullptr)},
        {"nothing", std::nullopt},
        {"silent", std::nullopt},
        {"count", json(-42)},
        {"ratio", json(0.25)},
    };
    for (const auto& [method, value] : cases) {
        SCOPED_TRACE(method);
        const engine::ObjCCallResult result = call(method);
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.value, value);
    }
    EXPECT_EQ(call("integer").value->get<long long>(), 9007199254740993LL);
    EXPECT_EQ(playdockReturnKindsSilentCalls(), 1);
}

TEST_F(ClassCallTest, WithoutADictionaryTheSelectorTakesNoArgument) {
    const engine::ObjCCallResult result =
        engine::ObjCBridge::callStaticMethod("PlaydockReturnKinds", "withoutArgument", nullptr);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.value, json("no argument"));
    EXPECT_FALSE(call("withoutArgument").ok);
    EXPECT_FALSE(engine::ObjCBridge::callStaticMethod("PlaydockReturnKinds", "echo", nullptr).ok);
}

TEST_F(ClassCallTest, CallsThatCannotBeMadeOrAnsweredFail) {
    const struct {
        const char* className;
        const char* method;
    } cases[] = {
        {"PlaydockNoSuchClass", "echo"},            // no class of that name
        {"PlaydockReturnKinds", "nope"},            // no such selector
        {"PlaydockReturnKinds", "instanceOnly"},    // an instance method, not a class method
        {"PlaydockReturnKinds", "pair"},            // "pair:" does not exist, "pair:with:" does
        {"PlaydockReturnKinds", "number"},          // takes an int, not a dictionary
        {"PlaydockReturnKinds", "range"},           // returns a structure
        {"PlaydockReturnKinds", "date"},            // returns an object without a JSON form
        {"PlaydockReturnKinds", "dateInside"},      // a list holding such an object
        {"PlaydockReturnKinds", "dateDeepInside"},  // ... inside a dictionary
        {"PlaydockReturnKinds", "numberKey"},       // a dictionary with a number as key
        {"PlaydockReturnKinds", "notANumber"},      // a list holding NaN
        {"PlaydockReturnKinds", "cycle"},           // a list that holds itself
        {"PlaydockReturnKinds", "raise"},           // raises an NSException
        {"PlaydockReturnKinds", "throwText"},       // throws an object of another kind
    };
    for (const auto& [className, method] : cases) {
        SCOPED_TRACE(std::string(className) + " " + method);
        const engine::ObjCCallResult result =
            engine::ObjCBridge::callStaticMethod(className, method, json::object());
        EXPECT_FALSE(result.ok);
    }
    EXPECT_TRUE(call("echo").ok) << "the route still works after the failures";
}

TEST_F(ClassCallTest, MalformedCallsFromOutsideTheBridgeFail) {
    const struct {
        const char* className;
        const char* method;
        const char* dictionary;
    } cases[] = {
        {nullptr, "echo", "{}"},
        {"PlaydockReturnKinds", nullptr, "{}"},
        {"", "echo", "{}"},
        {"Playdock\xffReturnKinds", "echo", "{}"},
        {"PlaydockReturnKinds", "echo", "[1, 2]"},
        {"PlaydockReturnKinds", "echo", "{\"cut\": "},
        {"PlaydockReturnKinds", "echo", "\"text\""},
    };
    for (const auto& [className, method, dictionary] : cases) {
        SCOPED_TRACE(dictionary);
        EXPECT_EQ(playdock_ios_class_call(nullptr, className, method, dictionary, nullptr), 0);
    }
    EXPECT_EQ(playdock_ios_class_call(nullptr, "PlaydockReturnKinds", "echo", "{}", nullptr), 1);
}

}  // namespace
