// Pictures made for tests: a real PNG of any size that is small to send (black, one bit a
// pixel, compressed), without ever holding its pixels; and a PNG whose header reads but whose
// body does not decode.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

inline std::string blankPng(uint32_t width, uint32_t height) {
    auto be32 = [](std::string& out, uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char((v >> shift) & 0xff));
    };
    auto chunk = [&](std::string& out, const char* type, const std::string& data) {
        be32(out, uint32_t(data.size()));
        std::string body = std::string(type, 4) + data;
        out += body;
        be32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
    };
    std::string ihdr;
    be32(ihdr, width);
    be32(ihdr, height);
    ihdr += std::string("\x01\x00\x00\x00\x00", 5);  // 1 bit, grey, deflate, no filter choice, no interlace
    // Every row: filter byte 0 and (width + 7) / 8 zero bytes.
    std::vector<Bytef> rows(size_t(height) * (1 + (width + 7) / 8), 0);
    uLongf packedSize = compressBound(uLong(rows.size()));
    std::vector<Bytef> packed(packedSize);
    compress2(packed.data(), &packedSize, rows.data(), uLong(rows.size()), Z_BEST_COMPRESSION);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", std::string(reinterpret_cast<const char*>(packed.data()), packedSize));
    chunk(png, "IEND", "");
    return png;
}

// The first half of a PNG: its header is whole, its pixel data cut off.
inline std::string truncatedPng(const std::string& png) { return png.substr(0, png.size() / 2); }

}  // namespace testing_support
