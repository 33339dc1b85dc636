#include "resources/FileReading.h"

#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

// Text mode on this platform delivers the bytes as stored; fold CR LF pairs
// into LF as the descriptions written on other systems expect. Returns the new length.
size_t foldLineEnds(char* text, size_t length)
{
    size_t out = 0;
    for (size_t in = 0; in < length; ++in) {
        if (text[in] == '\r' && in + 1 < length && text[in + 1] == '\n')
            continue;
        text[out++] = text[in];
    }
    return out;
}

}  // namespace

char* readTextFile(const char* path)
{
    if (!path)
        return nullptr;
    std::FILE* file = std::fopen(path, "rt");
    if (!file)
        return nullptr;

    // A directory opens for reading here, and its seek end can be huge.
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode)) {
        std::fclose(file);
        return nullptr;
    }

    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    std::rewind(file);
    if (size < 1 || size == LONG_MAX) {
        std::fclose(file);
        return nullptr;
    }

    char* buffer = static_cast<char*>(std::malloc(static_cast<size_t>(size) + 1));
    if (!buffer) {
        std::fclose(file);
        return nullptr;
    }
    size_t length = std::fread(buffer, 1, static_cast<size_t>(size), file);
    length = foldLineEnds(buffer, length);
    buffer[length] = '\0';
    std::fclose(file);
    return buffer;
}

std::string readFileToString(const std::string& path)
{
    char* text = readTextFile(path.c_str());
    if (!text)
        return std::string();
    std::string result(text);
    std::free(text);
    return result;
}

int toInt(std::string text)
{
    std::istringstream stream(text);
    int value = 0;
    if (!(stream >> value))
        return 0;
    return value;
}
