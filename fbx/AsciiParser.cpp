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
// Reading a file: text read at once, and the number lists longer than this,
// whose text is let go as it is read.
constexpr std::size_t readAhead = std::size_t(64) << 10;
constexpr std::uint64_t keptListBytes = std::uint64_t(4) << 10;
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
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

AsciiParser::AsciiParser(const std::uint8_t* data, std::size_t size, Document& document)
    : reader_(data, size), size_(size), document_(document) {}

AsciiParser::AsciiParser(const FileData& file, Document& document)
    : reader_(file, readAhead), size_(file.size()), document_(document) {}

// Past the text read so far: first lets go of the text of a long list up
// to its last number (what follows may be a value the document keeps), then
// reads on. A file that cannot be read ends there, as if it were that short.
char AsciiParser::load(std::size_t i) {
    if (readFailed_ || i >= size_) return '\0';
    if (openRun_ != noRun && !reader_.keepsAll()) {
        Property& run = document_.properties()[openRun_];
        const std::uint64_t end = run.offset + run.length;
        if (!lettingGo_ && run.length > keptListBytes) {
            lettingGo_ = true;
            run.resident = false;
            reader_.letGo(run.offset, end, runStartNewlines_, runEndNewlines_);
            heldFrom_ = end;
        } else if (lettingGo_ && end > heldFrom_) {
            reader_.letGo(heldFrom_, end, runStartNewlines_, runEndNewlines_, true);
            heldFrom_ = end;
        }
    }
    if (!reader_.need(i, 1)) {
        readFailed_ = true;
        readError_ = reader_.error() + " at line " + std::to_string(newlines_ + 1);
        size_ = static_cast<std::size_t>(reader_.loaded());
        return '\0';
    }
    return static_cast<char>(reader_.byte(i));
}

// The list that could grow is over: a long one is let go to its end.
void AsciiParser::closeRun() {
    if (openRun_ == noRun) return;
    Property& run = document_.properties()[openRun_];
    const std::uint64_t end = run.offset + run.length;
    if (!reader_.keepsAll() && (lettingGo_ || run.length > keptListBytes)) {
        if (!lettingGo_) {
            if (reader_.letGo(run.offset, end, runStartNewlines_, runEndNewlines_)) run.resident = false;
        } else if (end > heldFrom_) {
            reader_.letGo(heldFrom_, end, runStartNewlines_, runEndNewlines_, true);
        }
    }
    openRun_ = noRun;
    lettingGo_ = false;
}

void AsciiParser::addProperty(const Property& p) {
    closeRun();
    document_.properties().push_back(p);
}

bool AsciiParser::fail(std::string& error, const std::string& what, std::uint64_t newlines) const {
    error = what + " at line " + std::to_string(newlines + 1);
    return false;
}

void AsciiParser::skipSpace() {
    while (pos_ < size_) {
        const char c = at(pos_);
        if (isBlank(c)) {
            newlines_ += c == '\n';
            ++pos_;
        } else if (c == ';') {
            while (pos_ < size_ && at(pos_) != '\n') ++pos_;
        } else {
            break;
        }
    }
}

// Where the number at `p` ends. From a '(' on ("nan(ind)", "nan(", "-nan(a_b"),
// anything up to the next separator or comment is part of it, as a value
// run's tokens end.
std::size_t AsciiParser::numberEnd(std::size_t p) {
    while (p < size_ && isNumberChar(at(p))) ++p;
    if (p < size_ && at(p) == '(')
        while (p < size_ && !isSeparator(at(p)) && at(p) != ';') ++p;
    return p;
}

// A bare word that spells infinity or NaN ("inf", "nan(ind)") is a number.
bool AsciiParser::atNonFiniteWord() {
    if (pos_ >= size_ || !isNameStart(at(pos_)) || atElementName()) return false;
    const std::size_t end = numberEnd(pos_);
    double value = 0.0;
    return parseAsciiNumber(text(pos_), text(pos_) + (end - pos_), value);
}

// A name followed by ':' starts an element; a name alone is a bare-word value.
bool AsciiParser::atElementName() {
    if (pos_ >= size_ || !isNameStart(at(pos_))) return false;
    std::size_t p = pos_ + 1;
    while (p < size_ && isNameChar(at(p))) ++p;
    while (p < size_ && (at(p) == ' ' || at(p) == '\t')) ++p;
    return p < size_ && at(p) == ':';
}

bool AsciiParser::parse(std::string& error) {
    if (!reader_.start(document_, false, ByteOrder::Little, error)) return false;
    pos_ = 0;
    newlines_ = 0;
    const bool parsed = parseElements(Document::root, 0, false, error);
    closeRun();
    if (readFailed_) {
        error = readError_;
        return false;
    }
    return parsed;
}

bool AsciiParser::parseElements(ElementId parent, int depth, bool inBraces, std::string& error) {
    ElementId previous = noElement;
    for (;;) {
        skipSpace();
        if (pos_ >= size_) {
            if (inBraces) return fail(error, "unexpected end of file inside a \"{\" block", newlines_);
            return true;
        }
        const char c = at(pos_);
        if (c == '}') {
            if (!inBraces) return fail(error, "unmatched \"}\"", newlines_);
            ++pos_;
            return true;
        }
        if (!atElementName())
            return fail(error, std::string("expected an element name, found '") + c + "'", newlines_);

        const std::size_t start = pos_;
        while (isNameChar(at(pos_))) ++pos_;
        const std::string_view name(text(start), pos_ - start);
        while (at(pos_) != ':') ++pos_;
        ++pos_;
        const ElementId id = document_.addElement(parent, previous, name, start);
        previous = id;
        if (!parseValues(id, error)) return false;
        Element& element = document_.mutableElement(id);
        element.propertyCount = static_cast<std::uint32_t>(document_.properties().size() - element.firstProperty);

        skipSpace();
        if (pos_ < size_ && at(pos_) == '{') {
            if (depth + 1 >= maxDepth)
                return fail(error, "blocks nested deeper than " + std::to_string(maxDepth), newlines_);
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
    std::size_t p = pos_;
    std::uint64_t newlines = newlines_;
    char c = 0;
    while (run.count < maxRunValues) {
        while (p < size_ && isBlank(c = at(p))) {
            newlines += c == '\n';
            ++p;
        }
        if (p >= size_ || at(p) != ',') break;
        ++p;
        while (p < size_ && isBlank(c = at(p))) {
            newlines += c == '\n';
            ++p;
        }
        if (p >= size_ || !isNumberStart(at(p))) break;
        p = numberEnd(p);
        ++run.count;
        pos_ = p;
        newlines_ = runEndNewlines_ = newlines;
        run.length = pos_ - run.offset;
    }
}

bool AsciiParser::parseValues(ElementId id, std::string& error) {
    std::vector<Property>& properties = document_.properties();
    const std::size_t firstOfElement = properties.size();
    bool lastWasNumber = false;
    for (;;) {
        skipSpace();
        if (pos_ >= size_) break;
        const char c = at(pos_);
        const std::size_t start = pos_;
        if (c == ',') {
            // An empty value (",", or "Content: ,"): nothing to keep.
            ++pos_;
            lastWasNumber = false;
            closeRun();
            continue;
        }
        if (c == '"') {
            closeRun();
            const std::uint64_t startNewlines = newlines_;
            ++pos_;
            char q = 0;
            while (pos_ < size_ && (q = at(pos_)) != '"') {
                newlines_ += q == '\n';
                ++pos_;
            }
            if (pos_ >= size_) return fail(error, "string without closing quote", startNewlines);
            Property p;
            p.type = 'S';
            p.offset = start + 1;
            p.length = pos_ - start - 1;
            // Exporters write a double quote inside a string as "&quot;".
            const std::string_view text(this->text(p.offset), p.length);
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
            addProperty(p);
            ++pos_;
            lastWasNumber = false;
        } else if (isNumberStart(c) || atNonFiniteWord()) {
            pos_ = numberEnd(pos_);
            if (lastWasNumber && properties.size() > firstOfElement && properties.back().count < maxRunValues) {
                Property& run = properties.back();
                ++run.count;
                run.length = pos_ - run.offset;
                runEndNewlines_ = newlines_;
            } else {
                Property p;
                p.type = 'N';
                p.offset = start;
                p.length = pos_ - start;
                addProperty(p);
                openRun_ = properties.size() - 1;
                runStartNewlines_ = runEndNewlines_ = newlines_;
            }
            lastWasNumber = true;
            scanNumberList(properties.back());
        } else if (c == '*') {
            ++pos_;
            while (pos_ < size_ && at(pos_) >= '0' && at(pos_) <= '9') ++pos_;
            if (pos_ == start + 1) return fail(error, "array marker \"*\" without a length", newlines_);
            Property p;
            p.type = '*';
            p.offset = start + 1;
            p.length = pos_ - start - 1;
            addProperty(p);
            lastWasNumber = false;
        } else if (isNameStart(c) && !atElementName()) {
            while (pos_ < size_ && isNameChar(at(pos_))) ++pos_;
            Property p;
            p.type = 'W';
            p.offset = start;
            p.length = pos_ - start;
            addProperty(p);
            lastWasNumber = false;
        } else {
            // "{", "}", or the next element's name: the list is over.
            (void)id;
            break;
        }
        skipSpace();
        if (pos_ < size_ && at(pos_) == ',') {
            ++pos_;
            continue;
        }
        break;
    }
    closeRun();
    return true;
}

}  // namespace fbx
