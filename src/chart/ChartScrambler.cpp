/*
 * Turns chart bytes into one line of upper-case hexadecimal pairs and back. ScrambleChart writes
 * the seed pair, then each plain byte XORed with ChartKey of that pair's 1-based character
 * position, then the low byte of the seed plus all plain bytes. DescrambleBytes undoes this and
 * compares the checksum. DescrambleChart decodes the bytes from code page 932 only when the
 * checksum matches. Converter wraps one iconv descriptor, which DecodeShiftJis and EncodeShiftJis
 * each open for a single call.
 */
#include "chart/ChartScrambler.h"

#include <iconv.h>

#include <cerrno>

namespace {

constexpr char UpperHexDigits[] = "0123456789ABCDEF";

void AppendHexPair(std::string& out, unsigned value) {
    out += UpperHexDigits[(value >> 4) & 0xF];
    out += UpperHexDigits[value & 0xF];
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Up to two characters read as a hexadecimal number: a character that is not a digit
// ends the number, and no digit at all reads as 0.
unsigned HexPairValue(std::string_view pair) {
    unsigned value = 0;
    for (char c : pair.substr(0, 2)) {
        const int digit = HexDigitValue(c);
        if (digit < 0) break;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return value;
}

std::string ToUpperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool IsLeadByte(unsigned char b) {
    return (b >= 129 && b <= 160) || b >= 224;
}

const std::string UnmappedCharacter = "\xE3\x83\xBB";  // "・"

// One iconv conversion descriptor for the length of one conversion.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (Ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool Ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts all of `in`, appending to `out`; false when some input cannot be converted.
    bool Convert(std::string_view in, std::string& out) {
        // Resets the descriptor's shift state so nothing carries over from an earlier conversion.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* inPtr = const_cast<char*>(in.data());
        size_t inLeft = in.size();
        char buffer[256];
        while (inLeft > 0) {
            char* outPtr = buffer;
            size_t outLeft = sizeof buffer;
            const size_t done = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
            out.append(buffer, static_cast<size_t>(outPtr - buffer));
            // E2BIG only means the 256-byte buffer filled; its output was appended above and the
            // loop converts the rest. Any other error, such as an unmappable or cut-short
            // sequence, ends with false.
            if (done == static_cast<size_t>(-1) && errno != E2BIG) return false;
        }
        return true;
    }

private:
    iconv_t cd_;
};

}  // namespace

uint8_t ChartKey(uint8_t seed, size_t p) {
    // With seed 16, the pair at position 3 gets (16 + 219) mod 256 = 235, and the pair at 5 gets
    // (16 + 365) mod 256 = 125.
    return static_cast<uint8_t>((seed + (p % 256) * ChartKeyMultiplier) % 256);
}

std::string ScrambleChart(std::string_view plainBytes, uint8_t seed) {
    std::string line;
    line.reserve(plainBytes.size() * 2 + 4);
    AppendHexPair(line, seed);
    unsigned sum = seed;
    // Positions 1 and 2 hold the seed pair, so the first byte's pair starts at 3, and each byte
    // moves the position on by two digits.
    size_t p = 3;
    for (char c : plainBytes) {
        const auto plain = static_cast<unsigned char>(c);
        AppendHexPair(line, plain ^ ChartKey(seed, p));
        sum += plain;
        p += 2;
    }
    AppendHexPair(line, sum % 256);
    return line;
}

DescrambledBytes DescrambleBytes(std::string_view line) {
    DescrambledBytes result;
    const auto seed = static_cast<uint8_t>(HexPairValue(line.substr(0, 2)));
    unsigned sum = seed;
    // Positions are 1-based: the pair at p is characters p..p+1, index p - 1.
    for (size_t p = 3; line.size() >= 2 && p <= line.size() - 2; p += 2) {
        const auto plain = static_cast<uint8_t>(HexPairValue(line.substr(p - 1, 2)) ^ ChartKey(seed, p));
        sum += plain;
        result.bytes += static_cast<char>(plain);
    }
    std::string expected;
    AppendHexPair(expected, sum % 256);
    const std::string_view lastTwo = line.size() >= 2 ? line.substr(line.size() - 2) : line;
    result.checksumMatches = ToUpperAscii(lastTwo) == expected;
    return result;
}

DescrambledChart DescrambleChart(std::string_view line) {
    DescrambledBytes plain = DescrambleBytes(line);
    if (!plain.checksumMatches) return {};
    return {true, DecodeShiftJis(plain.bytes)};
}

std::string DecodeShiftJis(std::string_view bytes) {
    Converter converter("UTF-8", "CP932");
    std::string text;
    text.reserve(bytes.size());
    // Bytes below 0x80 are copied without iconv. Each other character goes to iconv on its own, so
    // one unmappable pair costs one mark and decoding goes on past it.
    for (size_t k = 0; k < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[k]);
        if (b < 0x80) {
            text += static_cast<char>(b);
            ++k;
            continue;
        }
        const size_t length = IsLeadByte(b) ? 2 : 1;
        if (k + length > bytes.size()) {
            text += UnmappedCharacter;
            break;
        }
        std::string character;
        // When the descriptor could not be opened, every non-ASCII character becomes the mark; a
        // conversion that yields no output counts as unmapped too.
        if (converter.Ok() && converter.Convert(bytes.substr(k, length), character) && !character.empty())
            text += character;
        else
            text += UnmappedCharacter;
        k += length;
    }
    return text;
}

std::optional<std::string> EncodeShiftJis(std::string_view text) {
    Converter converter("CP932", "UTF-8");
    std::string bytes;
    // The whole text is one conversion, so a single character the code page lacks gives no result
    // at all, not a mark.
    if (!converter.Ok() || !converter.Convert(text, bytes)) return std::nullopt;
    return bytes;
}
