// Turns the text of an ASCII FBX file into a Document. Values stay text
// until asked for; number lists become one run each (a few for a long one).
#pragma once

#include <cstdint>
#include <string>

#include "fbx/Document.h"
#include "fbx/FileReader.h"

namespace fbx {

class FileData;

class AsciiParser {
public:
    AsciiParser(const std::uint8_t* data, std::size_t size, Document& document);
    // Reading a file, the text of long number lists is let go as it is read
    // (it is read again when decoded).
    AsciiParser(const FileData& file, Document& document);

    // Fills the document; false with what and at which line in `error`.
    [[nodiscard]] bool parse(std::string& error);

private:
    static constexpr std::size_t noRun = static_cast<std::size_t>(-1);

    char at(std::size_t i) { return i < reader_.loaded() ? static_cast<char>(reader_.byte(i)) : load(i); }
    char load(std::size_t i);
    const char* text(std::size_t offset) const { return reinterpret_cast<const char*>(reader_.at(offset)); }
    bool parseElements(ElementId parent, int depth, bool inBraces, std::string& error);
    bool parseValues(ElementId element, std::string& error);
    void scanNumberList(Property& run);
    void addProperty(const Property& p);
    void closeRun();
    void skipSpace();
    bool atElementName();
    bool atNonFiniteWord();
    std::size_t numberEnd(std::size_t p);
    bool fail(std::string& error, const std::string& what, std::uint64_t newlines) const;

    FileReader reader_;
    std::size_t size_;
    std::size_t pos_ = 0;
    std::uint64_t newlines_ = 0;  // before pos_
    Document& document_;
    // The number list that may still grow: its property, the newlines before
    // its start and end, and, once it is long enough to be let go, where its
    // text not let go yet starts.
    std::size_t openRun_ = noRun;
    std::uint64_t runStartNewlines_ = 0;
    std::uint64_t runEndNewlines_ = 0;
    bool lettingGo_ = false;
    std::uint64_t heldFrom_ = 0;
    bool readFailed_ = false;
    std::string readError_;
};

}  // namespace fbx
