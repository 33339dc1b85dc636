// Base of everything that is advanced and drawn once per frame. A node owns
// its children: update and render walk them depth first in the order they
// were added, and deleting a node deletes its whole subtree front to back.
#pragma once

#include <list>
#include <string>

class RenderNode {
public:
    RenderNode() = default;
    RenderNode(const RenderNode&) = delete;
    RenderNode& operator=(const RenderNode&) = delete;

    virtual ~RenderNode();
    virtual void update();
    virtual void render();
    // Takes ownership. No check for null, duplicates or cycles.
    virtual void addChild(RenderNode* child);

    std::list<RenderNode*> children;
    std::string name;
};
