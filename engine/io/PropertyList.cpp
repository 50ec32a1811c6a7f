/*
 * Turns the text of an XML property list into a tree of Values. pugixml parses the caller's buffer
 * in place, parsePropertyList steps past the plist wrapper, and a Reader walks the elements from
 * there. Its read picks a conversion by element name, and the array and dict readers call read
 * again one level deeper. An unknown element costs just itself, while nesting that is too deep
 * sets a flag that ends the walk and drops the whole list. Text is copied into the Values, so the
 * result does not depend on the buffer.
 */
#include "engine/io/PropertyList.h"

#include <pugixml.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "engine/base/Log.h"

namespace engine {

namespace {

// Whitespace-only text is kept when it is an element's only content, so <string> </string>
// stays a space while the indentation between elements is dropped.
constexpr unsigned kParseOptions =
    pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol | pugi::parse_ws_pcdata_single;

bool isText(const pugi::xml_node& node) {
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

// The text content of a scalar element. Most elements hold one text node, whose characters are
// used where the parser left them; mixed text and CDATA sections are joined.
std::string textOf(const pugi::xml_node& element) {
    // An element without content, such as <string/>, gives an empty string.
    pugi::xml_node first = element.first_child();
    if (!first)
        return {};
    if (isText(first) && !first.next_sibling())
        return first.value();
    std::string joined;
    // Child elements are passed over together with their text: a<b>x</b>c gives "ac".
    for (pugi::xml_node child = first; child; child = child.next_sibling()) {
        if (isText(child))
            joined += child.value();
    }
    return joined;
}

// Returns a pointer into the parsed document, so it must be used while the document and its buffer
// live. It gives "" rather than null, so the number and base64 parsers can read it unchecked. Text
// after the first node is not seen.
const char* rawTextOf(const pugi::xml_node& element) {
    pugi::xml_node first = element.first_child();
    return first && isText(first) ? first.value() : "";
}

// Takes leading whitespace, a sign and decimal or 0x digits: "-0x10" gives -16 and "12abc" gives
// 12. Text without digits gives 0.
int parseInteger(const char* text) {
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r')
        ++text;
    // The sign is split off first so that a hex prefix after it can be recognised.
    bool negative = *text == '-';
    const char* digits = (*text == '-' || *text == '+') ? text + 1 : text;
    int base = 10;
    if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits += 2;
    }
    // strtoull sets errno on overflow but does not clear it, so an old ERANGE would be taken for a
    // new one.
    errno = 0;
    unsigned long long magnitude = std::strtoull(digits, nullptr, base);
    // Values outside 32 bits saturate; the game stores nothing that large.
    constexpr long long kMax = std::numeric_limits<int>::max();
    constexpr long long kMin = std::numeric_limits<int>::min();
    long long value = kMax;
    // The limit is one above the largest int because -2147483648 needs that magnitude.
    // "2147483648" without a sign also passes and is cut to 2147483647 below; "3000000000" fails
    // the test and keeps kMax, and with a minus sign it gives kMin.
    if (errno != ERANGE && magnitude <= static_cast<unsigned long long>(kMax) + 1) {
        value = static_cast<long long>(magnitude);
    } else if (negative) {
        return static_cast<int>(kMin);
    }
    if (negative)
        value = -value;
    if (value > kMax)
        value = kMax;
    return static_cast<int>(value < kMin ? kMin : value);
}

// Gives the 6-bit value of a digit, or -1 for a foreign character. Both the standard pair "+" "/"
// and the URL form "-" "_" are taken for 62 and 63.
int base64Digit(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+' || c == '-')
        return 62;
    if (c == '/' || c == '_')
        return 63;
    return -1;
}

// Walks one property list. The flags are not reset, so each parse needs its own Reader, and the
// origin string must outlive it because it is held by reference.
class Reader {
public:
    explicit Reader(const std::string& origin) : mOrigin(origin) {}

    // Fills out from element; false when the element is not a property-list value or the
    // nesting is too deep (then mFailed is set and the whole list is dropped).
    bool read(const pugi::xml_node& element, Value& out, int depth) {
        // The root is read at depth 1, so 256 levels are accepted and the 257th fails.
        if (depth > kPropertyListMaxDepth) {
            if (!mFailed) {
                log("property list %s: nesting deeper than %d levels, ignored", mOrigin.c_str(),
                    kPropertyListMaxDepth);
            }
            mFailed = true;
            return false;
        }
        const char* name = element.name();
        // The first letter narrows the choice to a few full comparisons. The names are
        // case-sensitive, and one that matches just the letter falls through to the unknown case.
        switch (name[0]) {
            case 'a':
                if (std::strcmp(name, "array") == 0)
                    return readArray(element, out, depth);
                break;
            case 'd':
                if (std::strcmp(name, "dict") == 0)
                    return readDict(element, out, depth);
                // The comma expression stores the text and then yields true. A date is kept as
                // written, without being checked.
                if (std::strcmp(name, "date") == 0)
                    return (out = textOf(element), true);
                if (std::strcmp(name, "data") == 0) {
                    return (out = decodeBase64(rawTextOf(element)), true);
                }
                break;
            case 's':
                if (std::strcmp(name, "string") == 0)
                    return (out = textOf(element), true);
                break;
            case 'i':
                if (std::strcmp(name, "integer") == 0) {
                    return (out = parseInteger(rawTextOf(element)), true);
                }
                break;
            case 'r':
                if (std::strcmp(name, "real") == 0) {
                    // Text that does not start with a number gives 0.
                    return (out = std::strtod(rawTextOf(element), nullptr), true);
                }
                break;
            case 't':
                if (std::strcmp(name, "true") == 0)
                    return (out = true, true);
                break;
            case 'f':
                if (std::strcmp(name, "false") == 0)
                    return (out = false, true);
                break;
        }
        unknown(name);
        return false;
    }

    bool failed() const { return mFailed; }

private:
    // Each slot is added first and filled in place, then removed when its element is unreadable.
    // An integer 1, an unknown element and an integer 3 thus give two items, 1 and 3, with no gap
    // between them.
    bool readArray(const pugi::xml_node& element, Value& out, int depth) {
        ValueVector& items = out.asValueVector();
        for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element)
                continue;
            items.emplace_back();
            if (!read(child, items.back(), depth + 1))
                items.pop_back();
            // Tells a skipped element from a fatal failure: the first lets the loop go on, the
            // second must unwind every level.
            if (mFailed)
                return false;
        }
        return true;
    }

    bool readDict(const pugi::xml_node& element, Value& out, int depth) {
        ValueMap& entries = out.asValueMap();
        pugi::xml_node child = element.first_child();
        while (child) {
            // Skips text and any value that has no key in front of it.
            if (child.type() != pugi::node_element || std::strcmp(child.name(), "key") != 0) {
                child = child.next_sibling();
                continue;
            }
            pugi::xml_node value = child.next_sibling();
            while (value && value.type() != pugi::node_element)
                value = value.next_sibling();
            // A key followed by another key has no value. The walk resumes at the second key, so
            // <key>a</key><key>b</key><true/> yields just b. When no element follows, value is
            // null and the loop ends.
            if (!value || std::strcmp(value.name(), "key") == 0) {
                child = value;
                continue;
            }
            // The entry is made before its value is read, so the value is built in place; it is
            // erased when the value cannot be read.
            auto [slot, inserted] = entries.try_emplace(textOf(child));
            if (!read(value, slot->second, depth + 1))
                entries.erase(slot);
            if (mFailed)
                return false;
            // Continues behind the value, so it is not examined a second time.
            child = value.next_sibling();
        }
        return true;
    }

    // Logs the first unknown element of a list; later ones are skipped silently so that a foreign
    // file does not flood the log.
    void unknown(const char* name) {
        if (mReportedUnknown)
            return;
        mReportedUnknown = true;
        log("property list %s: unknown element <%s> skipped", mOrigin.c_str(), name);
    }

    const std::string& mOrigin;
    bool mFailed = false;
    bool mReportedUnknown = false;
};

}  // namespace

// Each digit adds 6 bits and a byte is taken out as soon as 8 are waiting, so four digits make
// three bytes: "TWFu" gives "Man". For "TQ==" the 12 bits give "M", and the 4 left over are
// dropped.
std::string decodeBase64(const char* text) {
    std::string bytes;
    unsigned accumulator = 0;
    int bits = 0;
    for (const char* p = text; *p && *p != '='; ++p) {
        if (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
            continue;
        int digit = base64Digit(*p);
        if (digit < 0)
            break;
        // Bits already taken out are shifted off the top over time; the type is unsigned, so that
        // is well defined.
        accumulator = (accumulator << 6) | static_cast<unsigned>(digit);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char>((accumulator >> bits) & 0xFF));
        }
    }
    return bytes;
}

// The caller keeps ownership of the buffer, which must stay alive until this returns because the
// document's text points into it.
Value parsePropertyList(char* buffer, std::size_t size, const std::string& origin) {
    pugi::xml_document document;
    pugi::xml_parse_result result =
        document.load_buffer_inplace(buffer, size, kParseOptions, pugi::encoding_auto);
    if (!result) {
        log("property list %s: %s at offset %lld", origin.c_str(), result.description(),
            static_cast<long long>(result.offset));
        return {};
    }
    pugi::xml_node root = document.document_element();
    // The wrapper is optional: a bare dict or array as the document element is read too. Inside a
    // plist, the first element is the value and later ones are ignored.
    if (root && std::strcmp(root.name(), "plist") == 0) {
        root =
            root.find_child([](const pugi::xml_node& n) { return n.type() == pugi::node_element; });
    }
    if (!root) {
        log("property list %s: no value", origin.c_str());
        return {};
    }
    Reader reader(origin);
    Value value;
    // On failure the partly filled value is dropped and a null one returned, so callers do not get
    // half a list.
    if (!reader.read(root, value, 1) || reader.failed())
        return {};
    return value;
}

}  // namespace engine
