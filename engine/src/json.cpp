/*
 * Parses JSON text into a rapidjson document while capping how deep arrays and objects may nest.
 * parse hands a Generator to doc.Populate, which calls it back; the Generator runs a rapidjson
 * Reader whose events pass through DepthLimitedHandler on their way into the document. The failure
 * text travels back in the Generator, because Populate itself returns no error.
 */
#include <engine/json.h>

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <cstdint>

namespace engine::json {
namespace {

using rapidjson::SizeType;

// Hands the reader's events to the document, refusing to nest deeper than maxDepth.
struct DepthLimitedHandler {
    rapidjson::Document& doc;
    int maxDepth;
    int depth = 0;
    bool tooDeep = false;

    // Counts the container being opened. With maxDepth 2, [[1]] passes and [[[1]]] stops at the
    // third bracket: returning false ends the parse, and tooDeep records why.
    bool enter() {
        if (++depth <= maxDepth) return true;
        tooDeep = true;
        return false;
    }
    bool Null() { return doc.Null(); }
    bool Bool(bool b) { return doc.Bool(b); }
    bool Int(int i) { return doc.Int(i); }
    bool Uint(unsigned u) { return doc.Uint(u); }
    bool Int64(int64_t i) { return doc.Int64(i); }
    bool Uint64(uint64_t u) { return doc.Uint64(u); }
    bool Double(double d) { return doc.Double(d); }
    bool RawNumber(const char* s, SizeType n, bool copy) { return doc.RawNumber(s, n, copy); }
    bool String(const char* s, SizeType n, bool copy) { return doc.String(s, n, copy); }
    bool Key(const char* s, SizeType n, bool copy) { return doc.Key(s, n, copy); }
    bool StartObject() { return enter() && doc.StartObject(); }
    bool EndObject(SizeType n) {
        --depth;
        return doc.EndObject(n);
    }
    bool StartArray() { return enter() && doc.StartArray(); }
    bool EndArray(SizeType n) {
        --depth;
        return doc.EndArray(n);
    }
};

// Feeds the input to the document through the depth limit (GenericDocument::Populate).
struct Generator {
    const char* data;
    size_t size;
    int maxDepth;
    Utf8 utf8;
    std::string error;

    bool operator()(rapidjson::Document& doc) {
        DepthLimitedHandler handler{doc, maxDepth};
        rapidjson::MemoryStream stream(data, size);
        rapidjson::Reader reader;
        // Iterative parsing keeps its state on the reader's own stack, so deep input does not use
        // up the call stack.
        constexpr unsigned kFlags = rapidjson::kParseIterativeFlag;
        const rapidjson::ParseResult result =
            utf8 == Utf8::checked ? reader.Parse<kFlags | rapidjson::kParseValidateEncodingFlag>(stream, handler)
                                  : reader.Parse<kFlags>(stream, handler);
        if (!result.IsError()) return true;
        // A refusal by the handler reaches the reader only as a general termination error, so
        // tooDeep selects the more useful message.
        error = handler.tooDeep ? "nested deeper than " + std::to_string(maxDepth)
                                : std::string("not JSON: ") + rapidjson::GetParseError_En(result.Code()) +
                                      " at byte " + std::to_string(result.Offset());
        return false;
    }
};

}  // namespace

bool parse(const char* data, size_t size, int maxDepth, rapidjson::Document& doc, std::string& error,
           Utf8 utf8) {
    Generator generator{data, size, maxDepth, utf8, {}};
    // Populate replaces the value of doc only if the generator returns true, so a failed parse
    // leaves the earlier value in place.
    doc.Populate(generator);
    if (generator.error.empty()) return true;
    error = std::move(generator.error);
    return false;
}

}  // namespace engine::json
