#include "scene/RenderNode.h"

RenderNode::~RenderNode()
{
    // Unlink before deleting, so a child never sees itself in its parent's list.
    while (!children.empty()) {
        RenderNode* child = children.front();
        children.pop_front();
        delete child;
    }
}

void RenderNode::update()
{
    for (RenderNode* child : children)
        child->update();
}

void RenderNode::render()
{
    for (RenderNode* child : children)
        child->render();
}

void RenderNode::addChild(RenderNode* child)
{
    children.push_back(child);
}
