// Building trees from scene descriptions: type selection over the components, the common
// properties, children and named access, the root's screen adaption, the description as
// a cached module, and the loader's hold on the latest tree.
#include <filesystem>

#include <gmock/gmock.h>

#include "SceneFixture.h"
#include "engine/Button.h"
#include "engine/Label.h"
#include "engine/Scale9Sprite.h"
#include "engine/Sprite.h"

namespace playdock {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Nothing is added to the fixture here: build(), setVisible() and the resources folder used below
// come from SceneFixture.
class SceneTreeTest : public SceneFixture {};

// The component records of a type-selection row.
Value componentOf(const std::string& kind) {
    // Each kind gives the smallest record its row needs. The short names are used in the rows of
    // the type table, where the order of the names is the order in which the components are
    // attached.
    if (kind == "sprite") {
        return {{"__type__", "cc.Sprite"},
                {"_spriteFrame", DescriptionMaker::asset("bg.png")},
                {"_type", 0}};
    }
    if (kind == "label") {
        return {{"__type__", "cc.Label"},
                {"_Nstring", "hi"},
                {"_NfontFamily", "DejaVu Sans"},
                {"_fontSize", 20}};
    }
    if (kind == "button") {
        return {{"__type__", "cc.Button"}, {"transition", 0}};
    }
    if (kind == "widget") {
        return {{"__type__", "cc.Widget"}, {"_alignFlags", 0}};
    }
    if (kind == "canvas") {
        return {{"__type__", "cc.Canvas"},
                {"_designResolution", {{"width", 750}, {"height", 1334}}}};
    }
    // A name without its own branch becomes the type itself, so "GameScript" gives a record whose
    // `__type__` is "GameScript", and "cc.Camera" one of that type.
    return {{"__type__", kind}};
}

// `components` holds the names passed to componentOf(), in attachment order, and `type` is what
// getType() must then report.
struct TypeRow {
    std::vector<std::string> components;
    std::string type;
};

// A button wins wherever it stands in the list. Without one, the later of sprite and label
// decides: label then sprite gives cc.Sprite, sprite then label gives cc.Label. A widget leaves an
// earlier choice alone, but a script component after a sprite turns the result back into a plain
// cc.Node.
TEST_F(SceneTreeTest, TheComponentsChooseWhatIsBuilt) {
    const std::vector<TypeRow> rows{
        {{}, "cc.Node"},
        {{"sprite"}, "cc.Sprite"},
        {{"sprite", "widget"}, "cc.Sprite"},
        {{"widget"}, "cc.Node"},
        {{"sprite", "button"}, "cc.Button"},
        {{"button", "sprite"}, "cc.Button"},
        {{"button", "label", "sprite"}, "cc.Button"},
        {{"label", "sprite"}, "cc.Sprite"},
        {{"sprite", "label"}, "cc.Label"},
        {{"sprite", "GameScript"}, "cc.Node"},
        {{"canvas"}, "cc.Node"},
        {{"canvas", "widget"}, "cc.Node"},
        {{"cc.Camera"}, "cc.Node"},
    };
    // Every row gets a maker and a tree of its own, so components attached for one row cannot
    // influence the next.
    for (const TypeRow& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.components));
        DescriptionMaker maker;
        const std::size_t node = maker.addChildNode(maker.root, "n");
        for (const std::string& kind : row.components) {
            maker.addComponent(node, componentOf(kind));
        }
        // `root` has to stay in scope for the rest of the pass, because `built` and `engineNode`
        // point into the tree it owns.
        const auto root = build(maker);
        const CreatorNode& built = (*root)["n"];
        EXPECT_EQ(built.getType(), row.type);
        const engine::Node* engineNode = built.getNode().get();
        // The reported type string and the real engine class are checked separately, since one
        // could be right while the other is wrong. For a cc.Node row all three casts must give
        // null.
        EXPECT_EQ(dynamic_cast<const engine::ui::Button*>(engineNode) != nullptr,
                  row.type == "cc.Button");
        EXPECT_EQ(dynamic_cast<const engine::Sprite*>(engineNode) != nullptr,
                  row.type == "cc.Sprite");
        EXPECT_EQ(dynamic_cast<const engine::Label*>(engineNode) != nullptr,
                  row.type == "cc.Label");
        // The widget's record stays reachable on the built node even though it has no part in
        // choosing the type, so the lookup is expected to succeed exactly when the row lists a
        // widget.
        EXPECT_EQ(built.getComponentId("cc.Widget") != nullptr,
                  std::ranges::count(row.components, "widget") > 0);
    }
}

// A child's `_trs` position counts from its parent's anchor point, while the engine counts from
// the parent's lower left corner. The builder therefore adds size times anchor: 10 + 750 * 0.5 =
// 385 and 20 + 1334 * 0.5 = 687.
TEST_F(SceneTreeTest, ChildrenArePlacedAgainstTheirParentsSizeAndAnchor) {
    DescriptionMaker maker;
    const std::size_t centred =
        maker.addChildNode(maker.root, "centred",
                           {{"_contentSize", {{"width", 750}, {"height", 1334}}},
                            {"_anchorPoint", {{"x", 0.5}, {"y", 0.5}}}});
    // The first two arguments are the position and the last two the scale, which must arrive as 2
    // and 3 without being swapped.
    maker.addChildNode(centred, "child", {{"_trs", DescriptionMaker::trs(10, 20, 2, 3)}});
    const std::size_t corner =
        maker.addChildNode(maker.root, "corner",
                           {{"_contentSize", {{"width", 750}, {"height", 1334}}},
                            {"_anchorPoint", {{"x", 0}, {"y", 0}}}});
    // With the parent's anchor at (0, 0) the added offset is zero, so the recorded position comes
    // through unchanged.
    maker.addChildNode(corner, "child", {{"_trs", DescriptionMaker::trs(10, 20)}});
    maker.addChildNode(maker.root, "bare");
    const auto root = build(maker);

    // This is a reference into the tree, usable for as long as `root` is alive.
    const engine::Node& inCentre = *(*root)["centred"]["child"].getNode();
    EXPECT_EQ(inCentre.getPosition(), engine::Vec2(385, 687));
    EXPECT_EQ(inCentre.getScaleX(), 2);
    EXPECT_EQ(inCentre.getScaleY(), 3);
    EXPECT_EQ((*root)["corner"]["child"].getNode()->getPosition(), engine::Vec2(10, 20));
    const engine::Node& bare = *(*root)["bare"].getNode();
    EXPECT_EQ(bare.getPosition(), engine::Vec2(0, 0)) << "no _trs: the engine's defaults";
    EXPECT_EQ(bare.getScaleX(), 1);
    EXPECT_TRUE(bare.isCascadeOpacityEnabled());
    EXPECT_TRUE(bare.isCascadeColorEnabled());
    // The builder switches both cascade flags on for child nodes, as `bare` shows, but leaves the
    // root as the engine made it.
    EXPECT_FALSE(root->getNode()->isCascadeOpacityEnabled()) << "the root gets no flags";
}

// `fields` is merged into the record of a node called "n"; the remaining members are what the
// engine node must then report.
struct PropertyRow {
    const char* what;
    Value fields;
    float rotation;
    std::uint8_t opacity;
    bool visible;
    engine::Color3B color;
};

// Fields that are absent must leave the engine's defaults standing, and numbers outside a byte's
// range are held to its ends instead of wrapping round.
TEST_F(SceneTreeTest, CommonPropertiesComeFromTheRecord) {
    const engine::Color3B white{255, 255, 255};
    // Rotation is stored as 360 - z, because the two sides turn in opposite directions: z = 90
    // gives 270. The result is not reduced, so z = 0 gives 360 and not 0. An `_eulerAngles`
    // without z counts as z = 0, while a record without `_eulerAngles` keeps rotation 0. The alpha
    // of 40 in the colour row does not touch the opacity, which stays 255, and a blue of 30.4
    // becomes 30.
    const std::vector<PropertyRow> rows{
        {"nothing set", Value::object(), 0, 255, true, white},
        {"z 90", {{"_eulerAngles", {{"z", 90}}}}, 270, 255, true, white},
        {"z 0", {{"_eulerAngles", {{"z", 0}}}}, 360, 255, true, white},
        {"z absent", {{"_eulerAngles", Value::object()}}, 360, 255, true, white},
        {"opacity", {{"_opacity", 128}}, 0, 128, true, white},
        {"opacity above", {{"_opacity", 300}}, 0, 255, true, white},
        {"opacity below", {{"_opacity", -4}}, 0, 0, true, white},
        {"inactive", {{"_active", false}}, 0, 255, false, white},
        {"colour",
         {{"_color", {{"r", 10}, {"g", 20}, {"b", 30}, {"a", 40}}}},
         0,
         255,
         true,
         engine::Color3B{10, 20, 30}},
        {"colour held to a byte",
         {{"_color", {{"r", 999}, {"g", -1}, {"b", 30.4}}}},
         0,
         255,
         true,
         engine::Color3B{255, 0, 30}},
    };
    for (const PropertyRow& row : rows) {
        SCOPED_TRACE(row.what);
        DescriptionMaker maker;
        maker.addChildNode(maker.root, "n", row.fields);
        const engine::Node& node = *(*build(maker))["n"].getNode();
        EXPECT_EQ(node.getRotation(), row.rotation);
        EXPECT_EQ(node.getOpacity(), row.opacity);
        EXPECT_EQ(node.isVisible(), row.visible);
        EXPECT_EQ(node.getColor(), row.color);
    }
}

// On a label the recorded colour goes to the text colour, alpha included, and not to the node
// colour as in the table above. The recorded content size is ignored, but the anchor point is
// still applied.
TEST_F(SceneTreeTest, LabelsTakeTheTextColourAndKeepTheirSize) {
    DescriptionMaker maker;
    const std::size_t node =
        maker.addChildNode(maker.root, "label",
                           {{"_color", {{"r", 10}, {"g", 20}, {"b", 30}, {"a", 40}}},
                            {"_contentSize", {{"width", 500}, {"height", 500}}},
                            {"_anchorPoint", {{"x", 0}, {"y", 1}}}});
    maker.addComponent(node, componentOf("label"));
    const auto label = (*build(maker))["label"].getNodeAs<engine::Label>();
    // The typed access is checked first, since the expectations below dereference the pointer.
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getTextColor(), engine::Color4B(10, 20, 30, 40));
    EXPECT_EQ(label->getColor(), (engine::Color3B{255, 255, 255})) << "the node colour stays";
    // Two letters at font size 20 stay far below 100, so a width of 500 taken from the record
    // would fail here.
    EXPECT_LT(label->getContentSize().width, 100) << "the label keeps its text's size";
    EXPECT_EQ(label->getAnchorPoint(), engine::Vec2(0, 1));
}

TEST_F(SceneTreeTest, NamedAccessGivesTheLaterOfTwoNamesAndSkipsComponentReferences) {
    DescriptionMaker maker;
    // The differing opacities tell the twins apart later, where their names cannot.
    const std::size_t first = maker.addChildNode(maker.root, "twin", {{"_opacity", 1}});
    const std::size_t second = maker.addChildNode(maker.root, "twin", {{"_opacity", 2}});
    const std::size_t sprite = maker.addComponent(first, componentOf("sprite"));
    // This puts the index of a component record into the root's `_children`, which then has three
    // entries although just two of them are nodes.
    maker.link(maker.root, "_children", sprite);
    const auto root = build(maker);

    // getKey() is the index of the node's record in the description, so it can be compared with
    // what addChildNode() returned.
    EXPECT_EQ(root->getChild("twin")->getKey(), second);
    EXPECT_EQ(root->getChild("none"), nullptr);
    // The count is asserted before the next line indexes the list. A lookup by name hides the
    // first twin, but both stay in the engine tree in description order.
    ASSERT_EQ(root->getNode()->getChildrenCount(), 2u) << "both twins are drawn";
    EXPECT_EQ(root->getNode()->getChildren()[0]->getOpacity(), 1);
    EXPECT_EQ(root->getChildren().size(), 2u);
    // getChild() answers a missing name with null, whereas the index operator raises an error
    // naming both the parent and the missing child.
    try {
        (*root)["twin"]["none"];
        ADD_FAILURE() << "a missing name raises";
    } catch (const Error& error) {
        EXPECT_THAT(error.what(), HasSubstr("\"twin\" has no child named \"none\""));
    }
}

struct AdaptionRow {
    float visibleWidth;
    engine::Vec2 rootPosition;
};

// The root moves by half the difference between the visible width and the canvas width of 750:
// (1000 - 750) / 2 = 125 and (616 - 750) / 2 = -67. The heights are both 1334, so y stays 0.
TEST_F(SceneTreeTest, TheRootIsCentredOnTheVisibleArea) {
    for (const AdaptionRow& row :
         {AdaptionRow{1000, {125, 0}}, AdaptionRow{616, {-67, 0}}, AdaptionRow{750, {0, 0}}}) {
        SCOPED_TRACE(row.visibleWidth);
        // The visible size has to be set before the build, since that is when the root's position
        // is worked out.
        setVisible(row.visibleWidth, 1334);
        DescriptionMaker maker;
        maker.addCanvas();
        // The recorded position (40, 50) must be replaced by the adaption, while the scale of 2
        // from the same `_trs` must survive.
        maker.records[maker.root]["_trs"] = DescriptionMaker::trs(40, 50, 2, 2);
        const auto root = build(maker);
        EXPECT_EQ(root->getNode()->getPosition(), row.rootPosition);
        EXPECT_EQ(root->getNode()->getScaleX(), 2) << "the root's scale is set";
        EXPECT_EQ((*root)["Canvas"].getNode()->getPosition(), engine::Vec2(375, 667));
    }
}

// A visible width of 1000 moves a root that has a canvas by 125, as shown above. Without a canvas
// there is no 750 to compare with, and the root stays at the origin.
TEST_F(SceneTreeTest, WithoutACanvasTheViewsDesignResolutionServes) {
    setVisible(1000, 1334);
    DescriptionMaker maker;
    const auto root = build(maker);
    EXPECT_EQ(root->getCanvasInfo(), nullptr);
    EXPECT_EQ(root->getNode()->getPosition(), engine::Vec2(0, 0));
}

// Any node of the tree answers with the same canvas and camera records, so a caller deep in the
// tree need not go back to the root for them.
TEST_F(SceneTreeTest, CanvasAndCameraAreFoundOnceForTheWholeDescription) {
    DescriptionMaker maker;
    const std::size_t canvas = maker.addCanvas();
    const std::size_t camera = maker.addChildNode(canvas, "Main Camera");
    maker.addComponent(camera, {{"__type__", "cc.Camera"}});
    const auto root = build(maker);
    const CreatorNode& canvasNode = (*root)["Canvas"];
    EXPECT_EQ(canvasNode.getCanvasInfo(), root->getCanvasInfo());
    ASSERT_NE(root->getCameraInfo(), nullptr);
    // The camera info is the record of the node carrying the cc.Camera component, not the
    // component's record, which is why it has a `_name`.
    EXPECT_EQ(root->getCameraInfo()->at("_name"), "Main Camera");
    EXPECT_EQ(canvasNode["Main Camera"].getCameraInfo(), root->getCameraInfo());
}

// The test follows one description from its first load to its removal: the records are cached
// under the module name, the trees built from them are not.
TEST_F(SceneTreeTest, ADescriptionFileIsAModuleLoadedOnceAndTheCleanUpDropsIt) {
    // The dots of the module name stand for folders, so "TestGame.res.Main" is looked up as
    // TestGame/res/Main.json.
    resources.write("TestGame/res/Main.json", DescriptionMaker().records.dump());
    const auto first = CreatorManager::createScene("TestGame/res", "TestGame.res.Main");
    // Kept from the first call, so that the same handle after the second call shows that the file
    // was not loaded again.
    const SceneDescription records = CreatorManager::getSceneInfo();
    const auto second = CreatorManager::createScene("TestGame/res", "TestGame.res.Main");
    EXPECT_NE(first, second) << "every call builds a new tree";
    EXPECT_EQ(CreatorManager::getSceneInfo(), records) << "from the same cached records";
    EXPECT_EQ(CreatorManager::getRootNode(), second);
    EXPECT_EQ(CreatorManager::getResDir(), "TestGame/res");

    // Cleaning a game manager is what ends the loader's hold: it unloads the module and also drops
    // the latest tree and its records.
    auto manager = GameManager::create<testgames::TestGameManager>(
        std::make_shared<Value>(Value{{"mainScript", "TestManager"}}));
    manager->clean();
    EXPECT_FALSE(engine::ModuleRegistry::getInstance()->isLoaded("TestGame.res.Main"));
    EXPECT_EQ(CreatorManager::getRootNode(), nullptr);
    EXPECT_EQ(CreatorManager::getSceneInfo(), nullptr);
}

TEST_F(SceneTreeTest, AMissingDescriptionNamesThePlacesLooked) {
    // ADD_FAILURE() is reached if no error is raised, and an exception of another type would not
    // be caught here, so the test also fixes the error's type.
    try {
        CreatorManager::createScene("Game/res", "Game.res.Absent");
        ADD_FAILURE() << "a missing description raises";
    } catch (const engine::ModuleNotFound& error) {
        EXPECT_THAT(error.what(),
                    HasSubstr("no file '" + resources.folder() + "Game/res/Absent.json'"));
    }
}

TEST_F(SceneTreeTest, ADescriptionFileOverTheLimitIsRefusedUnread) {
    resources.write("Game/res/Huge.json", "");
    // 16 << 20 is 16777216, so the file is one byte over the limit. Growing an empty file leaves
    // zeros in it, which are no JSON, so the message about the size shows that the check comes
    // before the parsing.
    std::filesystem::resize_file(resources.folder() + "Game/res/Huge.json", (16 << 20) + 1);
    try {
        CreatorManager::createScene("Game/res", "Game.res.Huge");
        ADD_FAILURE() << "a description over the limit raises";
    } catch (const Error& error) {
        EXPECT_THAT(error.what(), HasSubstr("holds 16777217 bytes, more than the 16 MiB"));
    }
}

}  // namespace
}  // namespace playdock
