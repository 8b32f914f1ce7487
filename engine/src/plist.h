// plist.h (internal): a reader for XML property lists.
//
// Reads the XML form of a property list (<plist> holding one <dict>, <array>, <string>, <real>,
// <integer>, <true/>, <false/>, <data> or <date>) into a tree of Values. Input is untrusted:
// anything that is not well-formed XML, not a plist, nested deeper than kMaxDepth, or holds an
// element of an unknown kind fails as a whole, and nothing is returned. A dict keeps its entries
// in file order; find() answers the last of a repeated key. <data> stays as its base64 text (see
// decodeBase64). The reader does not log; the caller decides what a failure means.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::plist {

inline constexpr int kMaxDepth = 32;

struct Value {
    struct Entry;
    enum class Type { String, Real, Integer, Bool, Data, Date, Dict, Array };
    Type type = Type::String;
    std::string text;    // String, Data (base64 text), Date, and the literal text of Real/Integer
    double number = 0;   // Real, Integer, Bool (1 or 0)
    std::vector<Entry> dict;  // in file order
    std::vector<Value> array;

    // The entry of a dict, or null.
    const Value* find(std::string_view key) const;
    // The value as a number: Real, Integer and Bool as they are, a String when it is wholly a
    // decimal number. Null when it is none of these or not finite.
    std::optional<double> asNumber() const;
};

struct Value::Entry {
    std::string key;
    Value value;
};

// Null when the bytes are not a valid XML property list.
std::optional<Value> parse(const char* data, size_t size);

// Standard base64 (A-Z a-z 0-9 + /, '=' padding); white space is skipped. Null on any other
// character or on a bad length.
std::optional<std::vector<uint8_t>> decodeBase64(std::string_view text);

}  // namespace engine::plist
