// Turns the bytes of a binary FBX file into a Document. Checks every length
// and count against the bytes that remain; never reads outside the file.
// Reading a file, array data larger than a few pages is left in the file.
#pragma once

#include <cstdint>
#include <string>

#include "fbx/Document.h"
#include "fbx/FileReader.h"

namespace fbx {

class FileData;

class BinaryParser {
public:
    // "Kaydara FBX Binary  \0\x1a", the byte order, then the 32-bit version.
    static constexpr std::size_t headerSize = 27;
    struct Header {
        std::uint32_t version = 0;
        ByteOrder order = ByteOrder::Little;
    };
    // True when `data` starts with the binary magic, or with as much of it as
    // a file cut inside it holds.
    static bool hasMagic(const std::uint8_t* data, std::size_t size);
    // False with what and where in `error` when the header is cut or broken.
    [[nodiscard]] static bool readHeader(const std::uint8_t* data, std::size_t size, Header& header,
                                         std::string& error);

    BinaryParser(const std::uint8_t* data, std::size_t size, const Header& header, Document& document);
    BinaryParser(const FileData& file, const Header& header, Document& document);

    // Fills the document; false with what and where in `error`.
    [[nodiscard]] bool parse(std::string& error);

private:
    struct RecordHeader {
        std::uint64_t endOffset = 0;
        std::uint64_t propertyCount = 0;
        std::uint64_t propertyBytes = 0;
        std::uint8_t nameLength = 0;
    };

    bool readRecordHeader(std::uint64_t pos, std::uint64_t limit, RecordHeader& header, std::string& error);
    bool parseRecord(std::uint64_t& pos, std::uint64_t limit, ElementId parent, ElementId& previous, int depth,
                     bool& sawEnd, std::string& error);
    bool parseProperties(std::uint64_t pos, std::uint64_t end, std::uint64_t count, std::string& error);
    bool fail(std::string& error, const std::string& what, std::uint64_t offset) const;

    FileReader reader_;
    std::uint64_t size_;
    bool wideRecords_;
    ByteOrder order_;
    Document& document_;
};

}  // namespace fbx
