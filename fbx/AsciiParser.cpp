// ASCII FBX reader.
//
// Syntax:
//   ; comment to the end of the line
//   Name: value, value, ... { children }     (values and braces optional)
//   values: "string" | number | bare word (T, Y, U, ...) | *N (7.x array,
//           whose numbers follow in the child "a: n, n, ...")
// A value list goes on across line breaks as long as a comma follows a value
// (6.x writes long lists over many lines, continuation lines start with ",").
#include "fbx/AsciiParser.h"

#include <string_view>

#include "fbx/FileData.h"

namespace fbx {

namespace {

constexpr int maxDepth = 64;
// A long number list becomes runs of at most this many values, which are
// decoded on different threads.
constexpr std::uint32_t maxRunValues = 1u << 16;
// Text read is let go in steps of this size.
constexpr std::size_t textWindow = std::size_t(4) << 20;
constexpr std::string_view quoteEscape = "&quot;";

bool isNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '|' || c == '-' || c == '.'; }
bool isNumberStart(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.'; }
// Letters and '#' for what exporters print for non-finite values ("1.#IND",
// "inf"); ')' so that a stray one stays inside its token. '(' is numberEnd's.
constexpr bool numberCharByDefinition(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '-' ||
           c == '+' || c == '#' || c == ')';
}
// A table: number lists are most of a large file's text.
struct NumberChars {
    bool table[256] = {};
    constexpr NumberChars() {
        for (int c = 0; c < 256; ++c) table[c] = numberCharByDefinition(static_cast<char>(c));
    }
};
constexpr NumberChars numberChars;
bool isNumberChar(char c) { return numberChars.table[static_cast<unsigned char>(c)]; }

// Where the number at `p` ends. From a '(' on ("nan(ind)", "nan(", "-nan(a_b"),
// anything up to the next separator or comment is part of it, as a value
// run's tokens end.
std::size_t numberEnd(const char* text, std::size_t p, std::size_t size) {
    while (p < size && isNumberChar(text[p])) ++p;
    if (p < size && text[p] == '(')
        while (p < size && !isSeparator(text[p]) && text[p] != ';') ++p;
    return p;
}

}  // namespace

AsciiParser::AsciiParser(const std::uint8_t* data, std::size_t size, Document& document, const FileData* file)
    : text_(reinterpret_cast<const char*>(data)), size_(size), document_(document), file_(file) {}

void AsciiParser::dropReadText() {
    if (file_ && pos_ - dropped_ >= textWindow) {
        file_->dropPages(dropped_, pos_ - dropped_);
        dropped_ = pos_;
    }
}

bool AsciiParser::fail(std::string& error, const std::string& what, std::size_t offset) const {
    error = what + " at " + document_.location(offset);
    return false;
}

void AsciiParser::skipSpace() {
    while (pos_ < size_) {
        const char c = text_[pos_];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++pos_;
        } else if (c == ';') {
            while (pos_ < size_ && text_[pos_] != '\n') ++pos_;
        } else {
            break;
        }
    }
}

// A bare word that spells infinity or NaN ("inf", "nan(ind)") is a number.
bool AsciiParser::atNonFiniteWord() const {
    if (pos_ >= size_ || !isNameStart(text_[pos_]) || atElementName()) return false;
    double value = 0.0;
    return parseAsciiNumber(text_ + pos_, text_ + numberEnd(text_, pos_, size_), value);
}

// A name followed by ':' starts an element; a name alone is a bare-word value.
bool AsciiParser::atElementName() const {
    if (pos_ >= size_ || !isNameStart(text_[pos_])) return false;
    std::size_t p = pos_ + 1;
    while (p < size_ && isNameChar(text_[p])) ++p;
    while (p < size_ && (text_[p] == ' ' || text_[p] == '\t')) ++p;
    return p < size_ && text_[p] == ':';
}

bool AsciiParser::parse(std::string& error) {
    document_.reset(reinterpret_cast<const std::uint8_t*>(text_), size_, false);
    pos_ = 0;
    return parseElements(Document::root, 0, false, error);
}

bool AsciiParser::parseElements(ElementId parent, int depth, bool inBraces, std::string& error) {
    ElementId previous = noElement;
    for (;;) {
        dropReadText();
        skipSpace();
        if (pos_ >= size_) {
            if (inBraces) return fail(error, "unexpected end of file inside a \"{\" block", pos_);
            return true;
        }
        const char c = text_[pos_];
        if (c == '}') {
            if (!inBraces) return fail(error, "unmatched \"}\"", pos_);
            ++pos_;
            return true;
        }
        if (!atElementName()) return fail(error, std::string("expected an element name, found '") + c + "'", pos_);

        const std::size_t start = pos_;
        while (isNameChar(text_[pos_])) ++pos_;
        const std::string_view name(text_ + start, pos_ - start);
        while (text_[pos_] != ':') ++pos_;
        ++pos_;
        const ElementId id = document_.addElement(parent, previous, name, start);
        previous = id;
        if (!parseValues(id, error)) return false;
        Element& element = document_.mutableElement(id);
        element.propertyCount = static_cast<std::uint32_t>(document_.properties().size() - element.firstProperty);

        skipSpace();
        if (pos_ < size_ && text_[pos_] == '{') {
            if (depth + 1 >= maxDepth)
                return fail(error, "blocks nested deeper than " + std::to_string(maxDepth), pos_);
            ++pos_;
            if (!parseElements(id, depth + 1, true, error)) return false;
        }
    }
}

// The rest of a plain list "n, n, n" in one tight loop: each number joins
// the run as the general loop would have it join. Stops before anything
// else (a comment, an empty value, a non-number), which the general loop
// then takes up where this one left off.
void AsciiParser::scanNumberList(Property& run) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    dropReadText();
    const std::uint64_t before = run.count;
    std::size_t p = pos_;
    while (run.count < maxRunValues) {
        while (p < size_ && blank(text_[p])) ++p;
        if (p >= size_ || text_[p] != ',') break;
        ++p;
        while (p < size_ && blank(text_[p])) ++p;
        if (p >= size_ || !isNumberStart(text_[p])) break;
        p = numberEnd(text_, p, size_);
        ++run.count;
        pos_ = p;
    }
    if (run.count != before) run.length = pos_ - run.offset;
}

bool AsciiParser::parseValues(ElementId id, std::string& error) {
    std::vector<Property>& properties = document_.properties();
    const std::size_t firstOfElement = properties.size();
    bool lastWasNumber = false;
    for (;;) {
        skipSpace();
        if (pos_ >= size_) return true;
        const char c = text_[pos_];
        const std::size_t start = pos_;
        if (c == ',') {
            // An empty value (",", or "Content: ,"): nothing to keep.
            ++pos_;
            lastWasNumber = false;
            continue;
        }
        if (c == '"') {
            ++pos_;
            while (pos_ < size_ && text_[pos_] != '"') ++pos_;
            if (pos_ >= size_) return fail(error, "string without closing quote", start);
            Property p;
            p.type = 'S';
            p.offset = start + 1;
            p.length = pos_ - start - 1;
            // Exporters write a double quote inside a string as "&quot;".
            const std::string_view text(text_ + p.offset, p.length);
            if (text.find(quoteEscape) != std::string_view::npos) {
                std::string decoded;
                for (std::size_t i = 0; i < text.size();) {
                    if (text.compare(i, quoteEscape.size(), quoteEscape) == 0) {
                        decoded += '"';
                        i += quoteEscape.size();
                    } else {
                        decoded += text[i++];
                    }
                }
                p.length = decoded.size();
                p.offset = document_.addDecodedString(std::move(decoded));
                p.encoding = 1;
            }
            properties.push_back(p);
            ++pos_;
            lastWasNumber = false;
        } else if (isNumberStart(c) || atNonFiniteWord()) {
            pos_ = numberEnd(text_, pos_, size_);
            if (lastWasNumber && properties.size() > firstOfElement && properties.back().count < maxRunValues) {
                Property& run = properties.back();
                ++run.count;
                run.length = pos_ - run.offset;
            } else {
                Property p;
                p.type = 'N';
                p.offset = start;
                p.length = pos_ - start;
                properties.push_back(p);
            }
            lastWasNumber = true;
            scanNumberList(properties.back());
        } else if (c == '*') {
            ++pos_;
            while (pos_ < size_ && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
            if (pos_ == start + 1) return fail(error, "array marker \"*\" without a length", start);
            Property p;
            p.type = '*';
            p.offset = start + 1;
            p.length = pos_ - start - 1;
            properties.push_back(p);
            lastWasNumber = false;
        } else if (isNameStart(c) && !atElementName()) {
            while (pos_ < size_ && isNameChar(text_[pos_])) ++pos_;
            Property p;
            p.type = 'W';
            p.offset = start;
            p.length = pos_ - start;
            properties.push_back(p);
            lastWasNumber = false;
        } else {
            // "{", "}", or the next element's name: the list is over.
            (void)id;
            return true;
        }
        skipSpace();
        if (pos_ < size_ && text_[pos_] == ',') {
            ++pos_;
            continue;
        }
        return true;
    }
}

}  // namespace fbx
