// Descriptions in the shapes the editor really writes: null for "none", its own `_N$`
// spelling of component fields, the older transform layout without `_trs`, all of them
// mixed in one file, and warnings that say what is built in place of a missing file.
#include <gmock/gmock.h>

#include "SceneFixture.h"
#include "engine/Button.h"
#include "engine/Label.h"
#include "engine/Sprite.h"

namespace playdock {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using Maker = DescriptionMaker;

// Fixture for tests that describe a scene with Maker, build it, and then read back the engine
// nodes and the warnings. The member tree holds the last scene made by buildOne, and host and the
// warnings come from the base fixture.
class SceneEditorFilesTest : public SceneFixture {
protected:
    // Builds one node "n" under a full-screen parent anchored at its centre (so a child's
    // position is its record's position plus (375, 667)); the node object of "n".
    const CreatorNode& buildOne(Value fields, const std::vector<Value>& components = {}) {
        // A fresh Maker for each call keeps the fields and components of one case out of the next.
        Maker maker;
        const std::size_t parent =
            maker.addChildNode(maker.root, "parent",
                               {{"_contentSize", {{"width", 750}, {"height", 1334}}},
                                {"_anchorPoint", {{"x", 0.5}, {"y", 0.5}}}});
        const std::size_t node = maker.addChildNode(parent, "n", std::move(fields));
        for (const Value& component : components) {
            maker.addComponent(node, component);
        }
        // Storing the new tree drops this fixture's hold on the previous one. The reference
        // returned below points into tree, so use it before calling buildOne again.
        tree = build(maker);
        return (*tree)["parent"]["n"];
    }

    // Keeps the nodes behind buildOne's returned reference alive after the call ends.
    std::shared_ptr<CreatorNode> tree;
};

// One case for the null test: fields go on node "n", components are attached to it in order, and
// the build must yield exactly the type built.
struct NullRow {
    const char* what;
    Value fields;
    std::vector<Value> components;
    // A type_info cannot be copied, so the row holds a reference; the objects that typeid yields
    // last until the program ends.
    const std::type_info& built;
    std::string warned;  // "" for no warning at all
};

// Null must act as if the field had not been written, both on the node itself and inside its
// components. The last row shows the other side of that rule: a sprite whose required image is
// null loses its sprite, becomes a plain Node and warns, just as with no image field.
TEST_F(SceneEditorFilesTest, NullStandsForAnAbsentField) {
    const Value nothing;
    const std::vector<NullRow> rows{
        {"node fields",
         {{"_components", nothing},
          {"_children", nothing},
          {"_eulerAngles", nothing},
          {"_contentSize", nothing},
          {"_anchorPoint", nothing},
          {"_color", nothing},
          {"_opacity", nothing},
          {"_active", nothing},
          {"_trs", nothing}},
         {},
         typeid(engine::Node),
         ""},
        {"sprite without atlas",
         Value::object(),
         {{{"__type__", "cc.Sprite"},
           {"_atlas", nothing},
           {"_spriteFrame", {{"__uuid__", "bg.png"}, {"scale9Config", nothing}}},
           {"_type", 0}}},
         typeid(engine::Sprite),
         ""},
        {"label without font file",
         Value::object(),
         {{{"__type__", "cc.Label"},
           {"_N$string", "hi"},
           {"_N$file", nothing},
           {"_N$fontFamily", "DejaVu Sans"},
           {"_fontSize", 20}}},
         typeid(engine::Label),
         ""},
        {"required image null is the same as missing",
         Value::object(),
         {{{"__type__", "cc.Sprite"}, {"_atlas", nothing}, {"_spriteFrame", nothing}}},
         typeid(engine::Node),
         "no image named in record"},
    };
    for (const NullRow& row : rows) {
        SCOPED_TRACE(row.what);
        // Cleared before the build so that the warnings counted below belong to this row alone.
        host.clear();
        const CreatorNode& node = buildOne(row.fields, row.components);
        // typeid of the dereferenced node compares the exact dynamic type, so a Sprite or Label
        // where a plain Node is due fails here, which a cast to the base class would not notice.
        EXPECT_EQ(typeid(*node.getNode()), row.built);
        if (row.warned.empty()) {
            EXPECT_THAT(warnings(""), IsEmpty());
        } else {
            // Counts only the warnings that match the row's text, so another, unrelated warning
            // would not fail this row.
            EXPECT_THAT(warnings(row.warned), SizeIs(1));
        }
    }
    EXPECT_EQ(buildOne({{"_eulerAngles", nothing}}).getNode()->getRotation(), 0)
        << "a null angle leaves the rotation alone";

    Maker broken;
    // Null may replace a whole field, but not the target of a reference. Here the list is present
    // and its entry has a null __id__, so the build must throw instead of skipping the child.
    broken.records[1]["_children"] = Value::array({Value{{"__id__", nothing}}});
    try {
        build(broken, "Game.res.Broken");
        // Reached only when build returns normally; without it a build that accepts the broken
        // record would pass unnoticed.
        ADD_FAILURE() << "no error raised";
    } catch (const Error& error) {
        EXPECT_THAT(error.what(), HasSubstr("field _children holds an entry that is no reference"));
    }
}

// Covers the order of lookup: the `_N$` spelling is tried first, and the other spelling counts
// only when the first is null.
TEST_F(SceneEditorFilesTest, ComponentFieldsAreReadInTheEditorsOwnSpellingFirst) {
    // Both spellings are present with different texts, so the string that comes back shows which
    // one was read.
    const auto label = buildOne(Value::object(), {{{"__type__", "cc.Label"},
                                                   {"_N$string", "editor"},
                                                   {"_Nstring", "plain"},
                                                   {"_N$file", Maker::asset("sans.ttf")},
                                                   {"_fontSize", 24}}})
                           .getNodeAs<engine::Label>();
    // ASSERT leaves the test at once, since the checks below dereference the pointer.
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "editor");
    EXPECT_EQ(label->getTTFConfig().fontFilePath, "Game/res/sans.ttf");

    // With a null `_N$string` and no font file named, the text comes from `_Nstring` and the font
    // from the family name.
    const auto system = buildOne(Value::object(), {{{"__type__", "cc.Label"},
                                                    {"_N$string", nullptr},
                                                    {"_Nstring", "plain"},
                                                    {"_N$fontFamily", "DejaVu Sans"},
                                                    {"_fontSize", 24}}})
                            .getNodeAs<engine::Label>();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getString(), "plain") << "a null editor field falls back to the other";
    EXPECT_EQ(system->getSystemFontName(), "DejaVu Sans");

    const auto button = buildOne(Value::object(), {{{"__type__", "cc.Button"},
                                                    {"transition", 2},
                                                    {"_N$normalSprite", Maker::asset("bg.png")},
                                                    {"_N$pressedSprite", Maker::asset("panel.png")},
                                                    {"_N$disabledSprite", Maker::asset("bg.png")},
                                                    {"_N$interactable", false}}})
                            .getNodeAs<engine::ui::Button>();
    ASSERT_NE(button, nullptr);
    // The pressed picture is checked through the size of the clicked renderer, where panel.png is
    // expected to give 100 by 80.
    EXPECT_EQ(button->getRendererClicked()->getContentSize(), engine::Size(100, 80));
    EXPECT_FALSE(button->isEnabled());

    Maker broken;
    // A value of the wrong type is an error, unlike null: the number 12 must not fall back to
    // another spelling or be turned into text.
    broken.addComponent(broken.root, {{"__type__", "cc.Label"}, {"_N$string", 12}});
    try {
        build(broken, "Game.res.Broken");
        ADD_FAILURE() << "no error raised";
    } catch (const Error& error) {
        EXPECT_THAT(error.what(), HasSubstr("field _N$string is number, not a text"))
            << "the error names the spelling the file uses";
    }
}

// One case for the placement test, with the values that the engine node must report after the
// build.
struct LayoutRow {
    const char* what;
    Value fields;
    engine::Vec2 position;  // relative to the parent's centre
    // Compared for exact equality, which works because values such as 1.5 and 0.5 have exact float
    // forms.
    float scaleX, scaleY, rotation;
};

// Each row gives one older field or a conflict between layouts. `_rotationX` and `_rotation` pass
// through unchanged, so -45 stays -45, while the euler z turns the other way and is wrapped: 90
// becomes -90, reported as 270. When `_trs` is present the older fields are ignored: position (1,
// 1), scaleX 5 and rotation 30 leave no trace.
TEST_F(SceneEditorFilesTest, NodesWithoutTrsArePlacedFromTheOlderLayout) {
    const std::vector<LayoutRow> rows{
        {"position x, y",
         {{"_position", {{"__type__", "cc.Vec2"}, {"x", 10}, {"y", -20}}}},
         engine::Vec2(10, -20),
         1,
         1,
         0},
        {"position x, y, z",
         {{"_position", {{"x", 3}, {"y", 4}, {"z", 9}}}},
         engine::Vec2(3, 4),
         1,
         1,
         0},
        {"scale x, y, z",
         {{"_scale", {{"__type__", "cc.Vec3"}, {"x", 2}, {"y", 3}, {"z", 1}}}},
         engine::Vec2(0, 0),
         2,
         3,
         0},
        {"scale one number", {{"_scale", 1.5}}, engine::Vec2(0, 0), 1.5f, 1.5f, 0},
        {"scaleX and scaleY", {{"_scaleX", -1}, {"_scaleY", 0.5}}, engine::Vec2(0, 0), -1, 0.5f, 0},
        {"rotationX clockwise",
         {{"_rotationX", 30}, {"_rotationY", 30}},
         engine::Vec2(0, 0),
         1,
         1,
         30},
        {"rotation", {{"_rotation", -45}}, engine::Vec2(0, 0), 1, 1, -45},
        {"euler angles win",
         {{"_rotationX", 30}, {"_eulerAngles", {{"z", 90}}}},
         engine::Vec2(0, 0),
         1,
         1,
         270},
        {"trs wins",
         {{"_trs", Maker::trs(7, 8, 2, 2)},
          {"_position", {{"x", 1}, {"y", 1}}},
          {"_scaleX", 5},
          {"_rotationX", 30}},
         engine::Vec2(7, 8),
         2,
         2,
         0},
        {"neither: engine defaults", Value::object(), engine::Vec2(0, 0), 1, 1, 0},
    };
    for (const LayoutRow& row : rows) {
        SCOPED_TRACE(row.what);
        const engine::Node& node = *buildOne(row.fields).getNode();
        // The row's position is shifted by half the parent's size: (10, -20) is expected at (385,
        // 647).
        EXPECT_EQ(node.getPosition(), row.position + engine::Vec2(375, 667));
        EXPECT_EQ(node.getScaleX(), row.scaleX);
        EXPECT_EQ(node.getScaleY(), row.scaleY);
        EXPECT_EQ(node.getRotation(), row.rotation);
    }

    // The wider area is set before the node is built, so that the stretch is worked out from it:
    // 1000 - 20 - 30 leaves 950, and a node scaled by 2 needs a content width of 950 / 2 = 475 to
    // fill that. If `_scaleX` were ignored, the width would be 950.
    setVisible(1000, 1334);
    const engine::Node& stretched =
        *buildOne({{"_contentSize", {{"width", 200}, {"height", 50}}},
                   {"_anchorPoint", {{"x", 0.5}, {"y", 0.5}}},
                   {"_scaleX", 2}},
                  {{{"__type__", "cc.Widget"}, {"_alignFlags", 40}, {"_left", 20}, {"_right", 30}}})
             .getNode();
    EXPECT_EQ(stretched.getContentSize().width, 475) << "the older layout's scale stretches";
}

// Puts into one scene the shapes that the other tests take singly, to show that the layout is
// chosen per node: title uses `_trs` while its parent Canvas and its sibling apple use
// `_position`.
TEST_F(SceneEditorFilesTest, OneFileMixingTheEditorsShapesBuildsWhole) {
    const Value nothing;
    Maker maker;
    maker.records[maker.root]["_position"] = {{"x", 0}, {"y", 0}};
    maker.records[maker.root]["_eulerAngles"] = nothing;
    const std::size_t canvas =
        maker.addChildNode(maker.root, "Canvas",
                           {{"_contentSize", {{"width", 750}, {"height", 1334}}},
                            {"_anchorPoint", {{"x", 0.5}, {"y", 0.5}}},
                            {"_position", {{"x", 375}, {"y", 667}}}});
    maker.addComponent(canvas, {{"__type__", "cc.Canvas"},
                                {"_designResolution", {{"width", 750}, {"height", 1334}}},
                                {"_fitWidth", false}});
    const std::size_t title = maker.addChildNode(
        canvas, "title", {{"_trs", Maker::trs(0, 500)}, {"_children", Value::array()}});
    maker.addComponent(title, {{"__type__", "cc.Label"},
                               {"_N$string", "How many apples?"},
                               {"_N$file", nothing},
                               {"_N$fontFamily", "DejaVu Sans"},
                               {"_fontSize", 40},
                               {"_N$horizontalAlign", 1}});
    const std::size_t apple = maker.addChildNode(
        canvas, "apple", {{"_position", {{"x", -100}, {"y", 0}, {"z", 0}}}, {"_scaleX", 2}});
    // A null inside the `_materials` list is accepted without a warning, unlike the null reference
    // in a `_children` list.
    maker.addComponent(apple, {{"__type__", "cc.Sprite"},
                               {"_atlas", nothing},
                               {"_spriteFrame", Maker::asset("bg.png")},
                               {"_type", 0},
                               {"_materials", Value::array({nothing})}});
    // With no flags set and a null target this widget must leave apple where its own record puts
    // it, which the position check below confirms.
    maker.addComponent(apple,
                       {{"__type__", "cc.Widget"}, {"_alignFlags", 0}, {"_target", nothing}});
    const auto root = build(maker);

    const auto label = (*root)["Canvas"]["title"].getNodeAs<engine::Label>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "How many apples?");
    // Measured within Canvas, as in buildOne: half its size plus the record's (0, 500) gives (375,
    // 667 + 500). In the same way apple's (-100, 0) becomes (275, 667).
    EXPECT_EQ(label->getPosition(), engine::Vec2(375, 1167));
    const auto sprite = (*root)["Canvas"]["apple"].getNodeAs<engine::Sprite>();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getPosition(), engine::Vec2(275, 667));
    EXPECT_EQ(sprite->getScaleX(), 2);
    EXPECT_EQ((*root)["Canvas"].getNode()->getPosition(), engine::Vec2(375, 667));
    // None of the nulls spread through the scene may raise a warning.
    EXPECT_THAT(warnings(""), IsEmpty());
}

// One case for the warning test; the node's own fields stay empty, so whatever is reported comes
// from its component.
struct WarningRow {
    const char* what;
    std::vector<Value> components;
    const std::type_info& built;
    std::string says;
};

// A missing or unreadable file must not cost the whole component: the label or button is still
// built, and the warning names the replacement. The font rows differ in cause: absent.ttf cannot
// be found, while bg.png is found but is no font. In the last row the expected text starts at the
// semicolon, so the first part of that message is not checked.
TEST_F(SceneEditorFilesTest, WarningsSayWhatIsBuiltInstead) {
    const std::vector<WarningRow> rows{
        {"missing font file",
         {{{"__type__", "cc.Label"},
           {"_N$string", "hi"},
           {"_N$file", Maker::asset("absent.ttf")},
           {"_N$fontFamily", "DejaVu Sans"}}},
         typeid(engine::Label),
         "missing font file 'Game/res/absent.ttf'; a system-font label instead"},
        {"unreadable font file",
         {{{"__type__", "cc.Label"},
           {"_N$string", "hi"},
           {"_N$file", Maker::asset("bg.png")},
           {"_N$fontFamily", "DejaVu Sans"}}},
         typeid(engine::Label),
         "unreadable font file 'Game/res/bg.png'; a system-font label instead"},
        {"missing pressed image",
         {{{"__type__", "cc.Button"},
           {"transition", 2},
           {"_N$normalSprite", Maker::asset("bg.png")},
           {"_N$pressedSprite", Maker::asset("absent.png")},
           {"_N$disabledSprite", Maker::asset("bg.png")}}},
         typeid(engine::ui::Button),
         "missing image file 'Game/res/absent.png'; the button shows its normal image when "
         "pressed"},
        {"no disabled image",
         {{{"__type__", "cc.Button"},
           {"transition", 2},
           {"_N$normalSprite", Maker::asset("bg.png")},
           {"_N$pressedSprite", Maker::asset("panel.png")},
           {"_N$disabledSprite", nullptr}}},
         typeid(engine::ui::Button),
         "; the button shows its normal image when disabled"},
    };
    for (const WarningRow& row : rows) {
        SCOPED_TRACE(row.what);
        host.clear();
        const CreatorNode& node = buildOne(Value::object(), row.components);
        EXPECT_EQ(typeid(*node.getNode()), row.built);
        // This and the next check work as a pair: one warning in all, and that one carries the
        // row's text, so a second message about the same problem fails.
        EXPECT_THAT(warnings(""), SizeIs(1));
        EXPECT_THAT(warnings(row.says), SizeIs(1));
        // The wording for a component that was dropped must not appear, since here the component
        // survives.
        EXPECT_THAT(warnings("a plain node"), IsEmpty());
    }
}

}  // namespace
}  // namespace playdock
