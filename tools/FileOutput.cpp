/*
 * Writes the bytes to the path with ".part" appended, closes that file, then renames it onto the
 * path, creating any missing parent folders first. The target is replaced only after the whole
 * write and close succeed; when the write or the rename fails, the partial file is removed and
 * error names the step.
 */
#include "tools/FileOutput.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

bool writeFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target(path);
    if (target.has_parent_path())
        fs::create_directories(target.parent_path(), ec);
    if (ec) {
        error = "cannot create the folder of " + path + ": " + ec.message();
        return false;
    }
    const std::string temporary = path + ".part";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        error = "cannot open " + temporary + " for writing";
        return false;
    }
    // A short write is only noted here, so the file is still closed before failing.
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written) {
        std::remove(temporary.c_str());
        error = "cannot write " + temporary;
        return false;
    }
    fs::rename(temporary, target, ec);
    if (ec) {
        std::remove(temporary.c_str());
        error = "cannot rename " + temporary + " to " + path + ": " + ec.message();
        return false;
    }
    return true;
}
