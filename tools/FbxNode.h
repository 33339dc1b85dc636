// A node of an in-memory FBX document: name, properties, children. The root
// of a document is a nameless node whose children are the top-level nodes.
// Building helpers only; the writers turn a tree into bytes.
#pragma once

#include "tools/FbxProperty.h"

#include <string>
#include <string_view>
#include <vector>

namespace fbxwriter {

struct FbxNode {
    std::string name;
    std::vector<FbxProperty> properties;
    std::vector<FbxNode> children;
    // Writes the child list (the null record, or braces in ASCII) even when it is
    // empty. Nodes with children or without properties always get one, as
    // exporters write them.
    bool keepBlock = false;
    // Binary only: the record's end offset is written as 0, as some exporters
    // do on records without children.
    bool zeroEndOffset = false;

    FbxNode() = default;
    explicit FbxNode(std::string nodeName);

    // Appends a child and returns it. NOTE: the reference is valid only until the
    // next child is added to this node.
    FbxNode& add(std::string childName);
    FbxNode& with(FbxProperty property);

    // First child of that name, or null.
    const FbxNode* find(std::string_view childName) const;
    FbxNode* find(std::string_view childName);

    // Whether the writers emit a child list for this node.
    bool hasBlock() const;
};

}  // namespace fbxwriter
