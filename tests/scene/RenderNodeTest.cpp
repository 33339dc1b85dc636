// Traversal and deletion order of the render node tree, watched through a
// node class that writes every call into a shared log.
#include "scene/RenderNode.h"
#include "scene/Scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

class RecordingNode : public RenderNode {
public:
    // Adds itself to `parent` (when given) so that its destructor can look back.
    RecordingNode(Log& log, std::string label, RenderNode* parent) : log(log), label(std::move(label)), parent(parent)
    {
        if (parent)
            parent->addChild(this);
    }
    ~RecordingNode() override
    {
        const bool linked = parent && std::find(parent->children.begin(), parent->children.end(), this) !=
                                          parent->children.end();
        log.push_back("delete " + label + (linked ? " while still linked" : ""));
    }
    void update() override
    {
        log.push_back("update " + label);
        RenderNode::update();
    }
    void render() override
    {
        log.push_back("render " + label);
        RenderNode::render();
    }

    Log& log;
    std::string label;
    RenderNode* parent;
};

// Scene with children A (holding A1 and A2), B and C, added in that order.
Scene* buildTree(Log& log)
{
    auto* scene = new Scene();
    auto* a = new RecordingNode(log, "A", scene);
    new RecordingNode(log, "A1", a);
    new RecordingNode(log, "A2", a);
    new RecordingNode(log, "B", scene);
    new RecordingNode(log, "C", scene);
    return scene;
}

TEST(RenderNodeTest, UpdateAndRenderWalkDepthFirstInOrderOfAdding)
{
    Log log;
    Scene* scene = buildTree(log);

    scene->update();
    EXPECT_EQ(log, (Log{"update A", "update A1", "update A2", "update B", "update C"}));

    log.clear();
    scene->render();
    EXPECT_EQ(log, (Log{"render A", "render A1", "render A2", "render B", "render C"}));

    delete scene;
}

TEST(RenderNodeTest, DeletionGoesFrontToBackUnlinkingEachChildFirst)
{
    Log log;
    RenderNode* root = buildTree(log);

    delete root;  // through the base pointer, as every owner deletes
    EXPECT_EQ(log, (Log{"delete A", "delete A1", "delete A2", "delete B", "delete C"}));
}

}  // namespace
