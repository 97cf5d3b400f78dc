// Fuzz target: the field reader and the number rules of its fields. Reading must end,
// each field must obey the delimiting rules, and the numbers read from fields must be
// what they claim (rounding within a half, never outside 16 bits).
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "chart/FieldReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    FieldReader reader(text);
    size_t fields = 0;
    size_t characters = 0;
    while (!reader.AtEnd()) {
        // Every field takes at least its delimiter (or the last character) from the text.
        FUZZ_REQUIRE(++fields <= size);
        const std::string field = reader.Next();
        characters += field.size();
        FUZZ_REQUIRE(characters <= size);
        FUZZ_REQUIRE(field.find_first_of("\r\n") == std::string::npos);

        const double value = LeadingNumber(field);
        if (IsNumericField(field)) FUZZ_REQUIRE(!std::isnan(value));
        if (const std::optional<int16_t> rounded = RoundToInt16(value)) {
            FUZZ_REQUIRE(std::fabs(*rounded - value) <= 0.5);
        } else {
            FUZZ_REQUIRE(!(value > -32768.5 && value < 32767.5));
        }
    }
    FUZZ_REQUIRE(reader.Next().empty());
    return 0;
}
