// Turns the text of an ASCII FBX file into a Document. Values stay text
// until asked for; number lists become one run each.
#pragma once

#include <cstdint>
#include <string>

#include "fbx/Document.h"

namespace fbx {

class FileData;

class AsciiParser {
public:
    // `file`, when given, holds `data` and lets the text already read go
    // (array text is read again when decoded).
    AsciiParser(const std::uint8_t* data, std::size_t size, Document& document, const FileData* file = nullptr);

    // Fills the document; false with what and at which line in `error`.
    [[nodiscard]] bool parse(std::string& error);

private:
    bool parseElements(ElementId parent, int depth, bool inBraces, std::string& error);
    bool parseValues(ElementId element, std::string& error);
    void scanNumberList(Property& run);
    void skipSpace();
    void dropReadText();
    bool atElementName() const;
    bool atNonFiniteWord() const;
    bool fail(std::string& error, const std::string& what, std::size_t offset) const;

    const char* text_;
    std::size_t size_;
    std::size_t pos_ = 0;
    Document& document_;
    const FileData* file_;
    std::size_t dropped_ = 0;  // text before this has been let go
};

}  // namespace fbx
