// Whether a file is a whole PNG, read the way a viewer walks it: the signature, then chunks of
// length, type, data and CRC, IHDR first, IEND last.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace testsupport {

// A file that cannot be opened reads as an empty string, which pngFacts then reports as having no
// signature (0 bytes). Binary mode keeps line-end bytes as they are; translating them would break
// the signature and the CRCs.
inline std::string readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The CRC-32 of PNG chunks (and of zlib), over `size` bytes at `data`.
inline std::uint32_t pngCrc(const unsigned char* data, std::size_t size) {
    // Built on the first call and kept: each entry is one byte value carried through eight
    // single-bit steps, low bit first, so that the loop below can take a whole byte at a time.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> made{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            made[n] = c;
        }
        return made;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// The sizes stay 0 until IHDR has passed its checks, and keep their values when a later chunk is
// at fault, so look at `fault` first.
struct PngFacts {
    std::string fault;  // what is wrong, or empty for a whole PNG
    std::uint32_t width = 0, height = 0;
};

inline PngFacts pngFacts(const std::string& file) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
    const auto be32 = [bytes](std::size_t at) {
        return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 |
               std::uint32_t(bytes[at + 2]) << 8 | std::uint32_t(bytes[at + 3]);
    };
    PngFacts facts;
    const std::string signature = "\x89PNG\r\n\x1a\n";
    if (file.compare(0, signature.size(), signature) != 0) {
        facts.fault = "no PNG signature (" + std::to_string(file.size()) + " bytes)";
        return facts;
    }
    std::size_t at = signature.size();
    int idats = 0;
    for (int index = 0;; ++index) {
        // 12 bytes are a chunk's length, type and CRC around no data. The check on `length` below
        // keeps `at` within the file, so this subtraction cannot wrap.
        if (file.size() - at < 12) {
            facts.fault = "cut short at byte " + std::to_string(at) + ", before IEND";
            return facts;
        }
        const std::uint32_t length = be32(at);
        const std::string type = file.substr(at + 4, 4);
        if (length > 0x7FFFFFFFu || file.size() - at - 12 < length) {
            facts.fault = "chunk " + type + " at byte " + std::to_string(at) + " runs past the end";
            return facts;
        }
        // The CRC covers type and data, not the length. For IHDR at byte 8 with 13 bytes of data
        // it runs over 17 bytes from 12 and is stored at 29; the next chunk starts at 33.
        if (pngCrc(bytes + at + 4, 4 + std::size_t(length)) != be32(at + 8 + length)) {
            facts.fault = "chunk " + type + " at byte " + std::to_string(at) + " fails its CRC";
            return facts;
        }
        if (index == 0) {
            if (type != "IHDR" || length != 13) {
                facts.fault = "the first chunk is " + type + ", not IHDR";
                return facts;
            }
            facts.width = be32(at + 8);
            facts.height = be32(at + 12);
        }
        idats += type == "IDAT" ? 1 : 0;
        at += 12 + std::size_t(length);
        if (type == "IEND") break;
    }
    if (idats == 0) facts.fault = "no IDAT chunk";
    if (at != file.size()) facts.fault = std::to_string(file.size() - at) + " bytes after IEND";
    return facts;
}

}  // namespace testsupport
