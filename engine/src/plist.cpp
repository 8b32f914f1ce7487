/*
 * Turns the bytes of an XML property list into a tree of Values and answers lookups on that tree.
 * parse() lets tinyxml2 build the document, checks the outer element and hands its single child to
 * the recursive read(), where a failure at any depth travels back up so that no partial tree is
 * returned. parseNumber() serves both read() and asNumber(), so numeric elements and strings
 * follow one syntax. read() keeps data text undecoded and does not check it; decodeBase64() is a
 * separate step.
 */
#include "plist.h"

#include <tinyxml2.h>

#include <charconv>
#include <cmath>
#include <cstring>

namespace engine::plist {

namespace {

std::string_view trim(std::string_view s) {
    const char* ws = " \t\r\n";
    size_t a = s.find_first_not_of(ws);
    if (a == std::string_view::npos) return {};
    size_t b = s.find_last_not_of(ws);
    return s.substr(a, b - a + 1);
}

// Succeeds only when the whole trimmed text is one number, so "12px" fails because conversion
// stops at the p. A leading plus is removed first because from_chars does not accept one. A value
// too large for a double fails through ec.
bool parseNumber(std::string_view s, double& out) {
    s = trim(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

const char* textOf(const tinyxml2::XMLElement* e) {
    // GetText() gives null for an element without text, such as <string/>, and a std::string must
    // not be built from null.
    const char* t = e->GetText();
    return t ? t : "";
}

bool read(const tinyxml2::XMLElement* e, int depth, Value& out) {
    // The top element has depth 0 and each array or dict adds one. The limit bounds the recursion,
    // and so the stack, whatever the input holds.
    if (depth > kMaxDepth) return false;
    const char* name = e->Name();
    if (std::strcmp(name, "string") == 0) {
        out.type = Value::Type::String;
        out.text = textOf(e);
    } else if (std::strcmp(name, "real") == 0 || std::strcmp(name, "integer") == 0) {
        // Only two names reach this line, so the first letter is enough to tell them apart.
        out.type = name[0] == 'r' ? Value::Type::Real : Value::Type::Integer;
        out.text = textOf(e);
        // An empty or malformed number fails the whole read instead of becoming 0.
        if (!parseNumber(out.text, out.number)) return false;
    } else if (std::strcmp(name, "true") == 0 || std::strcmp(name, "false") == 0) {
        out.type = Value::Type::Bool;
        out.number = name[0] == 't' ? 1 : 0;
    } else if (std::strcmp(name, "data") == 0) {
        out.type = Value::Type::Data;
        out.text = textOf(e);
    } else if (std::strcmp(name, "date") == 0) {
        out.type = Value::Type::Date;
        out.text = textOf(e);
    } else if (std::strcmp(name, "array") == 0) {
        out.type = Value::Type::Array;
        for (auto* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
            Value v;
            if (!read(c, depth + 1, v)) return false;
            out.array.push_back(std::move(v));
        }
    } else if (std::strcmp(name, "dict") == 0) {
        out.type = Value::Type::Dict;
        // Children are taken in pairs, a key and then its value. Setting k to the value at the end
        // makes the loop's own step land on the next key. A key without a value, or a value
        // without a key, fails.
        for (auto* k = e->FirstChildElement(); k; k = k->NextSiblingElement()) {
            if (std::strcmp(k->Name(), "key") != 0) return false;
            auto* v = k->NextSiblingElement();
            if (!v) return false;
            Value value;
            if (!read(v, depth + 1, value)) return false;
            out.dict.push_back({textOf(k), std::move(value)});
            k = v;
        }
    } else {
        return false;
    }
    return true;
}

int base64Digit(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

const Value* Value::find(std::string_view key) const {
    for (auto it = dict.rbegin(); it != dict.rend(); ++it)  // the last of repeated keys counts
        if (it->key == key) return &it->value;
    return nullptr;
}

std::optional<double> Value::asNumber() const {
    double n = 0;
    switch (type) {
        case Type::Real:
        case Type::Integer:
        case Type::Bool: n = number; break;
        case Type::String:
            if (!parseNumber(text, n)) return std::nullopt;
            break;
        default: return std::nullopt;
    }
    // from_chars also reads "inf" and "nan", so either can arrive here from a string or a real
    // element.
    if (!std::isfinite(n)) return std::nullopt;
    return n;
}

std::optional<Value> parse(const char* data, size_t size) {
    if (!data || size == 0) return std::nullopt;
    tinyxml2::XMLDocument doc;
    if (doc.Parse(data, size) != tinyxml2::XML_SUCCESS) return std::nullopt;
    const tinyxml2::XMLElement* root = doc.RootElement();
    if (!root || std::strcmp(root->Name(), "plist") != 0) return std::nullopt;
    const tinyxml2::XMLElement* top = root->FirstChildElement();
    // Exactly one child is accepted, so an empty plist and one with two top values both fail.
    if (!top || top->NextSiblingElement()) return std::nullopt;
    Value v;
    if (!read(top, 0, v)) return std::nullopt;
    return v;
}

std::optional<std::vector<uint8_t>> decodeBase64(std::string_view text) {
    std::vector<uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    uint32_t acc = 0;
    int bits = 0, digits = 0, padding = 0;
    for (unsigned char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        if (c == '=') {
            ++padding;
            ++digits;
            continue;
        }
        int d = base64Digit(c);
        if (d < 0 || padding > 0) return std::nullopt;  // a digit after padding is malformed
        // acc holds the bits not yet written out. For "TWE=", T (19) and W (22) give 1238 in 12
        // bits; the top 8 are 77, and the low 4 leave 6. E (4) then makes 388 in 10 bits, whose
        // top 8 are 97. The mask below keeps acc from growing with the length of the text.
        acc = (acc << 6) | uint32_t(d);
        bits += 6;
        ++digits;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(uint8_t(acc >> bits));
            acc &= (1u << bits) - 1;
        }
    }
    // Padding counts as digits, so "TQ==" passes and "TQ" does not, while "====" fails on the
    // padding limit. Empty text gives an empty vector, not null.
    if (digits % 4 != 0 || padding > 2) return std::nullopt;
    return out;
}

}  // namespace engine::plist
