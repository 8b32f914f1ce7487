// json.h: JSON from outside (web replies, stored files) into a RapidJSON document, safely.
//
// parse() reads with RapidJSON's iterative parser, so no input, however deeply nested, can run
// the stack out. More than maxDepth arrays and objects inside one another are refused as soon as
// the reader gets there (maxDepth 1: only a flat object or array). UTF-8 is checked unless
// Utf8::asIs is asked for (strings then keep whatever bytes they hold, for files that store
// strings as bytes). The whole input must be one JSON value (surrounding white space allowed).
// On failure doc holds nothing useful and error a short reason: "nested deeper than <maxDepth>"
// or "not JSON: <RapidJSON's message> at byte <offset>".
//
// Any thread; the document is the caller's.
#pragma once

#include <rapidjson/document.h>

#include <cstddef>
#include <string>

namespace engine::json {

enum class Utf8 { checked, asIs };
bool parse(const char* data, size_t size, int maxDepth, rapidjson::Document& doc, std::string& error,
           Utf8 utf8 = Utf8::checked);

}  // namespace engine::json
