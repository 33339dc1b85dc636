/*
 * Builds FBX node trees in place: add appends a child and returns it, with appends a property and
 * returns the node itself for chaining, and find returns the first child of a name.
 */
#include "tools/FbxNode.h"

#include <utility>

namespace fbxwriter {

FbxNode::FbxNode(std::string nodeName) : name(std::move(nodeName)) {}

FbxNode& FbxNode::add(std::string childName)
{
    children.emplace_back(std::move(childName));
    return children.back();
}

FbxNode& FbxNode::with(FbxProperty property)
{
    properties.push_back(std::move(property));
    return *this;
}

const FbxNode* FbxNode::find(std::string_view childName) const
{
    for (const FbxNode& child : children)
        if (child.name == childName)
            return &child;
    return nullptr;
}

FbxNode* FbxNode::find(std::string_view childName)
{
    return const_cast<FbxNode*>(static_cast<const FbxNode*>(this)->find(childName));
}

bool FbxNode::hasBlock() const
{
    // A childless node that has properties gets no child list unless keepBlock is set.
    return keepBlock || !children.empty() || properties.empty();
}

}  // namespace fbxwriter
