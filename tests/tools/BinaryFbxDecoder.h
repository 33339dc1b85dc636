// A small, strict decoder of binary FBX records back into FbxNode trees, for
// checking the writer against itself and against exporters' files. Test-only:
// it throws on anything malformed and inflates zlib arrays.
#pragma once

#include "tools/FbxNode.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fbxtest {

struct DecodedFile {
    std::uint32_t version = 0;
    fbxwriter::FbxNode root;
    // Byte offset just past the top-level null record, where the footer begins.
    std::size_t footerStart = 0;
};

// Throws std::runtime_error with the offset of the first fault.
DecodedFile decodeBinaryFbx(const std::vector<std::uint8_t>& bytes);

std::vector<std::uint8_t> readFileBytes(const std::string& path);

}  // namespace fbxtest
