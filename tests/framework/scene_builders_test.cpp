// The component builders (sprites, labels, buttons, skeletons), the widget alignment rule
// and its application to nodes, the checks on broken descriptions, missing and refused
// files, and a description built end to end through a scene class.
#include <gmock/gmock.h>

#include <fstream>
#include <iterator>

#include "SceneFixture.h"
#include "engine/Button.h"
#include "engine/Label.h"
#include "engine/Scale9Sprite.h"
#include "engine/SkeletonAnimation.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "scene/WidgetAlignment.h"

namespace playdock {
namespace {

using ::testing::HasSubstr;
using Maker = DescriptionMaker;

class SceneBuildersTest : public SceneFixture {
protected:
    // Builds a description with one node "n" holding the components; its node object.
    const CreatorNode& buildOne(const std::vector<Value>& components,
                                Value fields = Value::object()) {
        // The node hangs directly under the description's root, and its components keep the order
        // of the list. The result is a reference into the tree held by the fixture, and the next
        // call replaces that tree, so use the reference before building again or keep the engine
        // node from getNodeAs().
        Maker maker;
        const std::size_t node = maker.addChildNode(maker.root, "n", std::move(fields));
        for (const Value& component : components) {
            maker.addComponent(node, component);
        }
        tree = build(maker);
        return (*tree)["n"];
    }

    // The record is taken by value, so the type is added to a copy and a row's own record stays as
    // written.
    static Value sprite(Value fields) {
        fields["__type__"] = "cc.Sprite";
        return fields;
    }

    // Holds the latest tree so that the reference returned by buildOne() stays valid after the
    // call.
    std::shared_ptr<CreatorNode> tree;
};

TEST_F(SceneBuildersTest, SpritesComeFromFilesOrAtlasFramesWithTheirSlicing) {
    const auto plain = buildOne({sprite({{"_spriteFrame", Maker::asset("bg.png")}, {"_type", 0}})})
                           .getNodeAs<engine::Sprite>();
    ASSERT_NE(plain, nullptr);
    // A Scale9Sprite would pass the check above as well if it derives from Sprite, so its absence
    // is checked separately.
    EXPECT_EQ(dynamic_cast<engine::ui::Scale9Sprite*>(plain.get()), nullptr);
    EXPECT_EQ(plain->getContentSize(), engine::Size(40, 30));

    const auto framed = buildOne({sprite({{"_atlas", Maker::asset("atlas.plist")},
                                          {"_spriteFrame", Maker::asset("red.png")},
                                          {"_type", 0}})})
                            .getNodeAs<engine::Sprite>();
    ASSERT_NE(framed, nullptr);
    // Comparing with the cached frame shows that the image was taken from the atlas and not loaded
    // as a file of the same name.
    EXPECT_TRUE(framed->isFrameDisplayed(
        engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("red.png")));

    // The borders are distances from the image's edges, and the expected rectangle is what remains
    // between them: x 10, y 12, width 100 - 10 - 14 = 76 and height 80 - 12 - 16 = 52.
    const Value insets{{"borderLeft", 10},   {"borderTop", 12}, {"borderRight", 14},
                       {"borderBottom", 16}, {"width", 100},    {"height", 80}};
    struct Row {
        Value record;
        bool sliced;
        engine::Rect capInsets;
    };
    // Types 1 and 2 both give a Scale9Sprite, but only type 1 slices it. Type 2 drops the insets
    // even when the record has them, and type 1 without a scale9Config slices with an empty
    // rectangle.
    const std::vector<Row> rows{
        {{{"_spriteFrame", {{"__uuid__", "panel.png"}, {"scale9Config", insets}}}, {"_type", 1}},
         true,
         engine::Rect(10, 12, 76, 52)},
        {{{"_spriteFrame", Maker::asset("panel.png")}, {"_type", 1}}, true, engine::Rect()},
        {{{"_spriteFrame", {{"__uuid__", "panel.png"}, {"scale9Config", insets}}}, {"_type", 2}},
         false,
         engine::Rect()},
        {{{"_atlas", Maker::asset("atlas.plist")},
          {"_spriteFrame", {{"__uuid__", "green.png"}, {"scale9Config", insets}}},
          {"_type", 1}},
         true,
         engine::Rect(10, 12, 76, 52)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.record.dump());
        const auto sliced = buildOne({sprite(row.record)}).getNodeAs<engine::ui::Scale9Sprite>();
        ASSERT_NE(sliced, nullptr);
        EXPECT_EQ(sliced->isScale9Enabled(), row.sliced);
        EXPECT_EQ(sliced->getCapInsets(), row.capInsets);
    }
}

TEST_F(SceneBuildersTest, LabelsUseTheTrueTypeFileOrTheSystemFont) {
    // This record names no font file, so by itself it takes the system font. The two variants
    // below add _Nfile to copies of it.
    const Value text{{"__type__", "cc.Label"},
                     {"_Nstring", "Hello"},
                     {"_fontSize", 30},
                     {"_NfontFamily", "DejaVu Sans"}};
    Value withFile = text;
    withFile["_Nfile"] = Maker::asset("sans.ttf");
    const auto fromFile = buildOne({withFile}).getNodeAs<engine::Label>();
    ASSERT_NE(fromFile, nullptr);
    // The path shows that the asset name is resolved against the description's resource folder,
    // Game/res.
    EXPECT_EQ(fromFile->getTTFConfig().fontFilePath, "Game/res/sans.ttf");
    EXPECT_EQ(fromFile->getTTFConfig().fontSize, 30);
    EXPECT_EQ(fromFile->getString(), "Hello");

    const auto system = buildOne({text}).getNodeAs<engine::Label>();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getSystemFontName(), "DejaVu Sans");
    EXPECT_EQ(system->getSystemFontSize(), 30);
    EXPECT_EQ(system->getString(), "Hello");

    // A font file that cannot be found does not cost the label its node: the family name from the
    // same record is used, and a single warning names the file.
    Value missingFile = text;
    missingFile["_Nfile"] = Maker::asset("absent.ttf");
    const auto fallback = buildOne({missingFile}).getNodeAs<engine::Label>();
    ASSERT_NE(fallback, nullptr) << "a missing font file falls back to the system font";
    EXPECT_EQ(fallback->getSystemFontName(), "DejaVu Sans");
    EXPECT_THAT(warnings("Game/res/absent.ttf"), ::testing::SizeIs(1));
}

TEST_F(SceneBuildersTest, ButtonsTakeOneImageOrThreeOfTheirOwn) {
    const Value atlasSprite = sprite(
        {{"_atlas", Maker::asset("atlas.plist")}, {"_spriteFrame", Maker::asset("red.png")}});
    // With transition 3 the button has no images of its own, so the sprite component beside it
    // supplies one frame for all three states.
    const auto oneImage = buildOne({{{"__type__", "cc.Button"}, {"transition", 3}}, atlasSprite})
                              .getNodeAs<engine::ui::Button>();
    ASSERT_NE(oneImage, nullptr);
    // The frame can be looked up only now, because building the button is what loaded the atlas
    // into the cache.
    const auto red = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("red.png");
    EXPECT_TRUE(oneImage->getRendererNormal()->isFrameDisplayed(red));
    EXPECT_TRUE(oneImage->getRendererClicked()->isFrameDisplayed(red));
    EXPECT_TRUE(oneImage->getRendererDisabled()->isFrameDisplayed(red));
    EXPECT_TRUE(oneImage->isEnabled()) << "_Ninteractable absent";

    // The first button left its atlas frames in the cache. Without this removal, the count of 0
    // below could not show that the second build leaves the atlas alone.
    engine::SpriteFrameCache::getInstance()->removeSpriteFrames();
    // Transition 2 takes the three images named in the button record. They differ in size, so the
    // sizes checked below tell which image went to which state: bg.png is 40 × 30 and panel.png is
    // 100 × 80.
    const Value swap{{"__type__", "cc.Button"},
                     {"transition", 2},
                     {"_NnormalSprite", Maker::asset("bg.png")},
                     {"_NpressedSprite", Maker::asset("panel.png")},
                     {"_NdisabledSprite", Maker::asset("bg.png")},
                     {"_Ninteractable", false}};
    const auto swapped = buildOne({swap, atlasSprite}).getNodeAs<engine::ui::Button>();
    ASSERT_NE(swapped, nullptr);
    EXPECT_EQ(engine::SpriteFrameCache::getInstance()->getSpriteFrameCount(), 0u)
        << "sprite swap does not load the sprite's atlas";
    EXPECT_EQ(swapped->getRendererNormal()->getContentSize(), engine::Size(40, 30));
    EXPECT_EQ(swapped->getRendererClicked()->getContentSize(), engine::Size(100, 80));
    EXPECT_FALSE(swapped->isEnabled());
}

// Only the exact lower-case ending .skel selects the binary reader; other names, with or without
// an extension, are read as JSON.
TEST_F(SceneBuildersTest, SkeletonsPickTheirDataKindByExtension) {
    // The engine tests' arm skeleton: skins "default" and "gold", a looping "wave".
    const auto armFile = [](const std::string& name) {
        // Binary mode keeps the bytes of the image and of the binary skeleton unchanged on every
        // platform. The stream iterators below read whitespace too, which formatted input would
        // skip.
        std::ifstream file(std::string(PLAYDOCK_TEST_DATA_DIR) + "/skeleton/" + name,
                           std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    };
    const std::string atlas = armFile("arm.atlas");
    const std::string json = armFile("arm-v3.json");
    const std::string binary = armFile("arm.skel");
    resources.write("Game/res/arm.png", armFile("arm.png"));
    // Each skeleton file has an atlas with the same stem beside it, so hero, HERO and bare each
    // need their own copy.
    resources.write("Game/res/hero.atlas", atlas);
    resources.write("Game/res/hero.json", json);
    resources.write("Game/res/hero.skel", binary);
    // The content is JSON on purpose: the upper-case ending does not count as binary, so the JSON
    // reader gets this file and must be able to read it.
    resources.write("Game/res/HERO.SKEL", json);
    resources.write("Game/res/HERO.atlas", atlas);
    resources.write("Game/res/bare", json);
    resources.write("Game/res/bare.atlas", atlas);
    struct Row {
        std::string file;
        bool binaryData;
    };
    for (const Row& row : {Row{"hero.skel", true}, Row{"hero.json", false}, Row{"HERO.SKEL", false},
                           Row{"bare", false}}) {
        SCOPED_TRACE(row.file);
        const Value skeleton{{"__type__", "sp.Skeleton"},
                             {"_NskeletonData", Maker::asset(row.file)},
                             {"defaultSkin", "gold"},
                             {"defaultAnimation", "wave"},
                             {"loop", true}};
        // Both an anchor and a content size are given because they are treated differently: the
        // size reaches the skeleton node, while the anchor stays as the builder set it.
        const auto node = buildOne({skeleton}, {{"_anchorPoint", {{"x", 0.1}, {"y", 0.2}}},
                                                {"_contentSize", {{"width", 5}, {"height", 6}}}})
                              .getNodeAs<engine::SkeletonAnimation>();
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->getSkeletonData()->isBinary(), row.binaryData);
        EXPECT_EQ(node->getCurrentSkin(), "gold");
        EXPECT_EQ(node->getCurrentAnimationName(0), "wave");
        EXPECT_TRUE(node->isLooping(0));
        EXPECT_NE(node->getAnchorPoint(), engine::Vec2(0.1f, 0.2f)) << "the builder's anchor";
        EXPECT_EQ(node->getContentSize(), engine::Size(5, 6));
    }
    // Naming the skin "default" sets no skin by name, so the current skin name stays empty.
    const auto quiet = buildOne({{{"__type__", "sp.Skeleton"},
                                  {"_NskeletonData", Maker::asset("hero.json")},
                                  {"defaultSkin", "default"},
                                  {"defaultAnimation", ""}}})
                           .getNodeAs<engine::SkeletonAnimation>();
    ASSERT_NE(quiet, nullptr);
    EXPECT_EQ(quiet->getCurrentSkin(), "");
    EXPECT_EQ(quiet->getCurrentAnimationName(0), "");
}

// warned is a piece of the warning that is particular to the row: the path, the frame name or the
// reason.
struct MissingRow {
    const char* what;
    std::vector<Value> components;
    std::string warned;
};

TEST_F(SceneBuildersTest, MissingOrRefusedFilesLeaveAPlainNodeAndOneWarning) {
    // The last three names are refused for their form alone. "../res/bg.png" leads back to an
    // image that exists, and "./bg.png" stays in the folder, yet both are turned down like an
    // absolute path.
    const std::vector<MissingRow> rows{
        {"image", {sprite({{"_spriteFrame", Maker::asset("absent.png")}})}, "Game/res/absent.png"},
        {"atlas",
         {sprite({{"_atlas", Maker::asset("absent.plist")}, {"_spriteFrame", Maker::asset("x")}})},
         "Game/res/absent.plist"},
        {"atlas frame",
         {sprite({{"_atlas", Maker::asset("atlas.plist")}, {"_spriteFrame", Maker::asset("x")}})},
         "no frame \"x\""},
        {"skeleton",
         {{{"__type__", "sp.Skeleton"}, {"_NskeletonData", Maker::asset("absent.json")}}},
         "Game/res/absent.json"},
        {"one-image button without sprite", {{{"__type__", "cc.Button"}}}, "without a sprite"},
        {"sprite-swap button", {{{"__type__", "cc.Button"}, {"transition", 2}}}, "no image named"},
        {"parent folder",
         {sprite({{"_spriteFrame", Maker::asset("../res/bg.png")}})},
         "'../res/bg.png' outside"},
        {"absolute",
         {sprite({{"_spriteFrame", Maker::asset("/etc/passwd")}})},
         "'/etc/passwd' outside"},
        {"dot component",
         {sprite({{"_spriteFrame", Maker::asset("./bg.png")}})},
         "'./bg.png' outside"},
    };
    for (const MissingRow& row : rows) {
        SCOPED_TRACE(row.what);
        // Warnings gather in the host, so without this the counts of 1 below would include those
        // of earlier rows.
        host.clear();
        const CreatorNode& node = buildOne(row.components);
        // The exact type is compared because a sprite or button is a Node too, and a cast would
        // not tell them apart.
        EXPECT_EQ(typeid(*node.getNode()), typeid(engine::Node));
        // This text is common to all rows and the next one is the row's own. Each must occur in
        // exactly one warning.
        EXPECT_THAT(warnings("a plain node instead"), ::testing::SizeIs(1));
        EXPECT_THAT(warnings(row.warned), ::testing::SizeIs(1));
        EXPECT_EQ(tree->getChild("n").get(), &node) << "the name is kept";
    }
}

// flags is a sum of bits: 1 top, 2 vertical centre, 4 bottom, 8 left, 16 horizontal centre, 32
// right. So 40 is left and right together, which stretches the width, and 18 is both centres.
struct AlignRow {
    const char* what;
    unsigned flags;
    float anchorX, scaleX;
    engine::Vec2 position;
    engine::Size size;
};

// dw is half the extra width, (1000 - 750) / 2 = 125, so left gives x = 100 - 125 = -25 and right
// gives 225. Stretching makes the width on screen 1000 - 20 - 30 = 950 and keeps the node's middle
// in place. With a left anchor the middle was at 100 + 100 = 200, so x becomes 200 - 475 = -275.
TEST_F(SceneBuildersTest, WidgetsFollowTheEdgesOfAWiderScreen) {
    // Visible 1000 × 1334, design 750 × 1334: dw = 125, dh = 0. A node of 200 × 100 at
    // (100, 500), margins left 20 and right 30.
    const std::vector<AlignRow> rows{
        {"none", 0, 0.5f, 1, {100, 500}, {200, 100}},
        {"left keeps its gap to the left edge", 8, 0.5f, 1, {-25, 500}, {200, 100}},
        {"right keeps its gap to the right edge", 32, 0.5f, 1, {225, 500}, {200, 100}},
        {"top with dh 0", 1, 0.5f, 1, {100, 500}, {200, 100}},
        {"bottom with dh 0", 4, 0.5f, 1, {100, 500}, {200, 100}},
        {"stretched, centred anchor", 40, 0.5f, 1, {100, 500}, {950, 100}},
        {"stretched, left anchor", 40, 0, 1, {-275, 500}, {950, 100}},
        {"stretched at scale 2", 40, 0, 2, {-175, 500}, {475, 100}},
        {"stretched at scale 0", 40, 0, 0, {100, 500}, {200, 100}},
        {"both centres", 18, 0, 1, {100, 500}, {200, 100}},
        {"x centre switches the edges off", 16 | 8 | 32, 0, 1, {100, 500}, {200, 100}},
        {"higher bits ignored", 64 | 8, 0.5f, 1, {-25, 500}, {200, 100}},
    };
    for (const AlignRow& row : rows) {
        SCOPED_TRACE(row.what);
        WidgetLayout layout;
        // The mask keeps the six alignment bits: 64 | 8 is 72, and 72 & 63 is 8, so that row is
        // laid out as left alone.
        layout.flags = row.flags & 63;
        layout.left = 20;
        layout.right = 30;
        layout.contentSize = {200, 100};
        layout.anchor = {row.anchorX, 0.5f};
        // The content size is measured before scaling, so a stretch to 950 at scale 2 needs a
        // width of 475. At scale 0 no width could fill the gap, and the row expects size and
        // position unchanged.
        layout.scale = {row.scaleX, 1};
        layout.position = {100, 500};
        layout.design = {750, 1334};
        layout.visible = {1000, 1334};
        const WidgetPlacement placement = alignWidget(layout);
        EXPECT_EQ(placement.position, row.position);
        EXPECT_EQ(placement.contentSize, row.size);
    }
}

// Vertically the rule is the same: dh = (1434 - 1334) / 2 = 50, so top gives 550 and bottom 450.
// Stretched, the height is 1434 - 10 - 40 = 1384. With the anchor at the top edge the middle was
// at 500 - 50 = 450, so y becomes 450 + 692 = 1142.
TEST_F(SceneBuildersTest, WidgetsFollowTheEdgesOfATallerScreen) {
    // Visible 750 × 1434, design 750 × 1334: dh = 50. Margins top 10, bottom 40.
    struct Row {
        unsigned flags;
        float anchorY;
        engine::Vec2 position;
        float height;
    };
    // Flags 7 adds the centre bit to top and bottom, which switches both edges off, so nothing
    // moves. Flags 65 is cut to 1 by the mask and acts as top.
    for (const Row& row : {Row{1, 0.5f, {100, 550}, 100}, Row{4, 0.5f, {100, 450}, 100},
                           Row{5, 0.5f, {100, 500}, 1384}, Row{5, 1, {100, 1142}, 1384},
                           Row{7, 1, {100, 500}, 100}, Row{65, 0.5f, {100, 550}, 100}}) {
        SCOPED_TRACE(row.flags);
        WidgetLayout layout;
        layout.flags = row.flags & 63;
        layout.top = 10;
        layout.bottom = 40;
        layout.contentSize = {200, 100};
        layout.anchor = {0.5f, row.anchorY};
        layout.position = {100, 500};
        layout.design = {750, 1334};
        layout.visible = {750, 1434};
        const WidgetPlacement placement = alignWidget(layout);
        EXPECT_EQ(placement.position, row.position);
        EXPECT_EQ(placement.contentSize.height, row.height);
    }
}

// Unlike the two tests above, this one goes through the whole build, so it also covers reading the
// widget's fields from the record and the order of the steps: first the node is placed, then
// aligned, and then its children are placed.
TEST_F(SceneBuildersTest, TheWidgetStepReadsTheRecordAndSizesEveryKindOfNode) {
    setVisible(1000, 1334);
    Maker maker;
    const std::size_t canvas = maker.addCanvas();
    const std::size_t bar = maker.addChildNode(canvas, "bar",
                                               {{"_contentSize", {{"width", 200}, {"height", 40}}},
                                                {"_anchorPoint", {{"x", 0.5}, {"y", 0.5}}},
                                                {"_trs", Maker::trs(0, 600)}});
    // Flags 40 stretch the bar to 1000 - 20 - 30 = 950. Its anchor is centred, so the position
    // does not change.
    maker.addComponent(
        bar, {{"__type__", "cc.Widget"}, {"_alignFlags", 40}, {"_left", 20}, {"_right", 30}});
    // A position of (0, 0) means the middle of the parent, so the tip's place reveals which width
    // of the bar was used.
    maker.addChildNode(bar, "tip", {{"_trs", Maker::trs(0, 0)}});
    // The offset of -275 puts the label at 375 - 275 = 100 before alignment, from where the left
    // flag moves it by 125 to -25.
    const std::size_t label = maker.addChildNode(
        canvas, "label",
        {{"_contentSize", {{"width", 300}, {"height", 50}}}, {"_trs", Maker::trs(-275, 0)}});
    maker.addComponent(
        label, {{"__type__", "cc.Label"}, {"_Nstring", "x"}, {"_NfontFamily", "DejaVu Sans"}});
    maker.addComponent(label, {{"__type__", "cc.Widget"}, {"_alignFlags", 8}});
    const auto root = build(maker);
    const CreatorNode& barNode = (*root)["Canvas"]["bar"];
    EXPECT_EQ(barNode.getNode()->getContentSize(), engine::Size(950, 40));
    // The canvas is laid out at the design size of 750 × 1334, whose middle is (375, 667). The
    // bar's offset of (0, 600) then gives (375, 1267).
    EXPECT_EQ(barNode.getNode()->getPosition(), engine::Vec2(375, 1267));
    // Half of the stretched 950 × 40 is (475, 20). Placed before the stretch, the tip would have
    // been at x = 100.
    EXPECT_EQ(barNode["tip"].getNode()->getPosition(), engine::Vec2(475, 20))
        << "children are placed against the stretched size";
    const engine::Node& labelNode = *(*root)["Canvas"]["label"].getNode();
    EXPECT_EQ(labelNode.getContentSize(), engine::Size(300, 50)) << "a label is sized too";
    EXPECT_EQ(labelNode.getPosition(), engine::Vec2(-25, 667));
}

// breakIt damages one thing in a description that is otherwise intact, and message is the part of
// the error that names the record and field at fault.
struct BrokenRow {
    const char* what;
    std::function<void(Maker&)> breakIt;
    std::string message;
};

// A new maker holds two records, 0 and the root at 1, and added nodes or components are appended
// from 2 on. The record numbers in the messages follow from that.
TEST_F(SceneBuildersTest, BrokenDescriptionsRaiseAnErrorNamingTheRecord) {
    // The records are changed directly where the maker's own functions could only write
    // well-formed ones. The opacity of 1e300 is a valid double but far above the largest float,
    // about 3.4e38, so it is refused rather than turned into infinity.
    const std::vector<BrokenRow> rows{
        {"child outside the list",
         [](Maker& m) { m.records[1]["_children"] = Value::array({Maker::reference(99)}); },
         "record 1: field _children refers to record 99, outside the list of 2"},
        {"negative reference",
         [](Maker& m) {
             m.records[1]["_children"] = Value::array({Value{{"__id__", -1}}});
         },
         "record 1: field _children refers to record -1"},
        {"reference of another kind",
         [](Maker& m) {
             // The id is a text here, so although record 2 does not exist either, the error is
             // about the kind of the entry and not about its range.
             m.records[1]["_components"] = Value::array({Value{{"__id__", "2"}}});
         },
         "record 1: field _components holds an entry that is no reference"},
        {"a cycle",
         [](Maker& m) {
             // The root becomes a child of its own child. Without the check for a second visit,
             // the walk through the children would not end.
             const std::size_t child = m.addChildNode(m.root, "loop");
             m.link(child, "_children", m.root);
         },
         "record 1: the node record is reached a second time"},
        {"one record listed twice",
         [](Maker& m) {
             // addChildNode() has already listed the child under the root, so this link lists it a
             // second time.
             const std::size_t child = m.addChildNode(m.root, "twice");
             m.link(m.root, "_children", child);
         },
         "record 2: the node record is reached a second time"},
        {"two parents",
         [](Maker& m) {
             // The three nodes become records 2, 3 and 4. The shared one is first reached through
             // a, so the error comes when b leads to record 4 again.
             const std::size_t a = m.addChildNode(m.root, "a");
             const std::size_t b = m.addChildNode(m.root, "b");
             const std::size_t shared = m.addChildNode(a, "shared");
             m.link(b, "_children", shared);
         },
         "record 4: the node record is reached a second time"},
        {"short _trs",
         [](Maker& m) {
             m.records[1]["_trs"] = {{"array", {1, 2, 3}}};
         },
         "record 1: field _trs.array needs a list of at least 9 numbers"},
        {"_trs of texts",
         [](Maker& m) {
             // Nine entries satisfy the length check, so it is the kind of the entries that fails.
             m.records[1]["_trs"] = {{"array", Value(std::vector<std::string>(9, "1"))}};
         },
         "record 1: field _trs.array is string, not a number"},
        {"name of another kind", [](Maker& m) { m.records[1]["_name"] = 5; },
         "record 1: field _name is number, not a text"},
        {"children not a list", [](Maker& m) { m.records[1]["_children"] = Value::object(); },
         "record 1: field _children is object, not a list"},
        {"content size a text", [](Maker& m) { m.records[1]["_contentSize"] = "big"; },
         "record 1: field _contentSize is string, not an object"},
        {"width a text",
         [](Maker& m) {
             // The object itself is well formed, so the error must name the inner field as
             // _contentSize.width.
             m.records[1]["_contentSize"] = {{"width", "big"}};
         },
         "record 1: field _contentSize.width is string, not a number"},
        {"number beyond a float", [](Maker& m) { m.records[1]["_opacity"] = 1e300; },
         "record 1: field _opacity holds a number out of range"},
        {"active a number", [](Maker& m) { m.records[1]["_active"] = 1; },
         "record 1: field _active is number, not a boolean"},
        {"no root record", [](Maker& m) { m.records.erase(1); },
         "record 1: no root record: the description holds 1 records"},
        {"root record no object", [](Maker& m) { m.records[1] = 7; },
         "record 1: the record is number, not an object"},
        {"component fields checked",
         [](Maker& m) {
             // The component is appended as record 2, and the error names that record and not the
             // node that holds it.
             m.addComponent(m.root, {{"__type__", "cc.Label"}, {"_Nstring", 12}});
         },
         "record 2: field _Nstring is number, not a text"},
        {"asset name of another kind",
         [](Maker& m) {
             m.addComponent(m.root,
                            {{"__type__", "cc.Sprite"}, {"_spriteFrame", {{"__uuid__", 1}}}});
         },
         "record 2: field _spriteFrame.__uuid__ is number, not a text"},
        {"nested too deep",
         [](Maker& m) {
             // Each node is the only child of the one before, so the chain is free of other errors
             // and fails only for its 300 levels, above the limit of 256.
             std::size_t parent = m.root;
             for (int level = 0; level < 300; ++level) {
                 parent = m.addChildNode(parent, "deep");
             }
         },
         "nodes nested deeper than 256"},
    };
    for (const BrokenRow& row : rows) {
        SCOPED_TRACE(row.what);
        Maker maker;
        row.breakIt(maker);
        // Reaching the line after build() means that no error was raised. An exception of another
        // type is not caught here and fails the test as well.
        try {
            build(maker, "Game.res.Broken");
            ADD_FAILURE() << "no error raised";
        } catch (const Error& error) {
            // The error has to name the description too, since the record number alone would not
            // tell which file to open.
            EXPECT_THAT(error.what(), HasSubstr("scene description 'Game.res.Broken'"));
            EXPECT_THAT(error.what(), HasSubstr(row.message));
        }
    }
}

// The first text is not JSON at all. The other two are valid JSON but hold an object and a number
// where the list of records belongs.
TEST_F(SceneBuildersTest, DescriptionFilesMustHoldAListOfRecords) {
    for (const char* text : {"{not json", "{\"__type__\": \"cc.Node\"}", "7"}) {
        SCOPED_TRACE(text);
        resources.write("Game/res/Bad.json", text);
        // All three texts use one module name, so it is unloaded to have each round read the file
        // just written.
        engine::ModuleRegistry::getInstance()->unload("Game.res.Bad");
        EXPECT_THROW(CreatorManager::createScene("Game/res", "Game.res.Bad"), Error);
        // A failed load must not leave the module registered, or a later request could be given
        // the broken one.
        EXPECT_FALSE(engine::ModuleRegistry::getInstance()->isLoaded("Game.res.Bad"));
    }
}

// A scene whose class names its description, and one derived from it.
class DescribedScene : public BaseScene {
public:
    using BaseScene::BaseScene;
    // The class passes itself as the template argument, which lets the naming apply to scenes of
    // exactly this class.
    void setCsbPathName() override { useDescription<DescribedScene>("Game", "Game.res.Main"); }
};

// It inherits setCsbPathName(), so the call still runs, but it names DescribedScene and therefore
// has no effect for this class.
class DerivedScene : public DescribedScene {
public:
    using DescribedScene::DescribedScene;
};

TEST_F(SceneBuildersTest, ASceneBuildsTheDescriptionItsOwnClassNames) {
    Maker maker;
    const std::size_t canvas = maker.addCanvas();
    const std::size_t start = maker.addChildNode(canvas, "start", {{"_trs", Maker::trs(0, -300)}});
    maker.addComponent(start, sprite({{"_spriteFrame", Maker::asset("bg.png")}}));
    // No transition is given, so the button takes its one image from the sprite component added
    // above, and with it the 40 × 30 size of bg.png.
    maker.addComponent(start, {{"__type__", "cc.Button"}});
    resources.write("Game/res/Main.json", maker.records.dump());
    auto manager = GameManager::create<testgames::TestGameManager>(
        std::make_shared<Value>(Value{{"mainScript", "TestManager"}}));

    const auto scene = BaseScene::create<DescribedScene>(manager, manager->getConfigJson());
    ASSERT_NE(scene->getResourceNode(), nullptr);
    EXPECT_EQ(scene->getChildren().front(), scene->getResourceNode()) << "the tree comes first";
    // The scene's map is the root that CreatorManager holds after the build, not a copy of it.
    EXPECT_EQ(scene->getResMap(), CreatorManager::getRootNode());
    const auto button = (*scene)["Canvas"]["start"].getNodeAs<engine::ui::Button>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getContentSize(), engine::Size(40, 30));
    // The anchor's place in world coordinates is the middle of the canvas, (375, 667), plus the
    // offset (0, -300), which gives (375, 367).
    EXPECT_EQ(button->convertToWorldSpaceAR(engine::Vec2()), engine::Vec2(375, 367));
    EXPECT_EQ(scene->getResourceDir(), "Game");

    // Without a description there is no tree, so looking up a node by name must raise an error and
    // not return an empty node.
    const auto derived = BaseScene::create<DerivedScene>(manager, manager->getConfigJson());
    EXPECT_EQ(derived->getResourceNode(), nullptr) << "a parent class's naming does not count";
    EXPECT_EQ(derived->getResourceFilename(), "");
    EXPECT_THROW((*derived)["Canvas"], Error);

    // The root now lists itself as its child, a cycle of one record. The first scene loaded the
    // module under this name, so it has to be unloaded before the new text is read.
    resources.write("Game/res/Main.json",
                    R"([{}, {"__type__": "cc.Node", "_children": [{"__id__": 1}]}])");
    engine::ModuleRegistry::getInstance()->unload("Game.res.Main");
    try {
        // The error must come out of create() itself, so that the caller gets no half-built scene.
        BaseScene::create<DescribedScene>(manager, manager->getConfigJson());
        ADD_FAILURE() << "the broken description fails the scene's creation";
    } catch (const Error& error) {
        EXPECT_THAT(error.what(), HasSubstr("'Game.res.Main', record 1"));
    }
}

}  // namespace
}  // namespace playdock
