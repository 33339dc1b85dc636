// The FBX corpus: files written by real exporters (another project's public
// test data) that lie beside the repository where CI runs, never on a user's
// machine. Tests that read it report themselves skipped without it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fbx_corpus {

inline std::string path(const std::string& fileName) { return std::string(FBX_CORPUS_DIR) + "/" + fileName; }
inline bool available() { return std::filesystem::is_directory(FBX_CORPUS_DIR); }

}  // namespace fbx_corpus

// Ends the test as skipped, with the reason, when the corpus is not there.
#define SKIP_WITHOUT_FBX_CORPUS()                                                                                  \
    if (!fbx_corpus::available())                                                                                 \
    GTEST_SKIP() << "no FBX corpus at " FBX_CORPUS_DIR " (it lies beside the repository only in CI)"
