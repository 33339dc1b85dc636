// Writes an in-memory FBX node tree as a binary FBX file (any version number;
// 64-bit record offsets from 7500) or as an ASCII FBX 7.x file. Generic: it
// writes whatever tree it is given and checks only what the encoding needs.
// Limits: ASCII writes an array only as a node's sole property, R as base64.
#pragma once

#include "tools/FbxNode.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fbxwriter {

struct BinaryOptions {
    std::uint32_t version = 7400;
    // Arrays left on ArrayEncoding::Auto are deflated (encoding 1) from this many raw bytes.
    std::size_t compressFromBytes = 128;
    // Header byte 22 set to 1 and every number after it big-endian.
    bool bigEndian = false;
};

struct AsciiOptions {
    std::uint32_t version = 7400;
};

enum class FbxFormat { Binary, Ascii };

// `root` is the nameless document node; its children are the top-level nodes.
// On failure `error` says which node could not be encoded and why; `out` is then unspecified.
[[nodiscard]] bool writeBinary(const FbxNode& root, const BinaryOptions& options, std::vector<std::uint8_t>& out,
                               std::string& error);
[[nodiscard]] bool writeAscii(const FbxNode& root, const AsciiOptions& options, std::string& out, std::string& error);

// Encodes the tree and writes the file as writeFileAtomically does.
[[nodiscard]] bool saveFbx(const std::string& path, const FbxNode& root, FbxFormat format, std::uint32_t version,
                           std::string& error);

}  // namespace fbxwriter
