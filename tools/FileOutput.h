// Writing generated files: parent folders are created, and each file is
// written beside its target and renamed over it, so a reader never sees half.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

[[nodiscard]] bool writeFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes,
                                       std::string& error);
