// SPDX-License-Identifier: MIT
// libFuzzer driver for the parsers of what the desktop hands the game at start-up: each input
// is read as an XSETTINGS property, as the X resource string holding Xft.dpi, and as GDK_SCALE.
// Beyond the sanitizers' watch it checks that a property reads the same in either byte order,
// that every number is one the rest of the game can take, and that the scale stays in range.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "desktop/desktop_scale.h"
#include "desktop/x11_settings.h"

namespace {

[[noreturn]] void broken(const char* what, const double got) {
    fprintf(stderr, "fuzz_scale: %s (%.17g)\n", what, got);
    abort();
}

// The same property in the other byte order: every CARD16 and CARD32 swapped, as far as its
// layout can be followed; past that point its bytes are left as they are.
struct Swapper {
    std::vector<uint8_t>& bytes;
    size_t at;
    bool msb_first;  // the order before the swap

    // The field's value in the order before the swap, then the field swapped; false past the end.
    bool swap(const size_t width, uint32_t& value) {
        if (bytes.size() - at < width) return false;
        value = 0;
        for (size_t i = 0; i < width; ++i) value = value << 8 | bytes[at + (msb_first ? i : width - 1 - i)];
        for (size_t i = 0; i < width / 2; ++i) std::swap(bytes[at + i], bytes[at + width - 1 - i]);
        at += width;
        return true;
    }
    bool swap(const size_t width) {
        uint32_t value = 0;
        return swap(width, value);
    }
    bool skip_padded(const uint64_t count) {
        const uint64_t padded = (count + 3) & ~uint64_t{3};
        if (padded > bytes.size() - at) return false;
        at += static_cast<size_t>(padded);
        return true;
    }
};

// Where the property is not one (no byte order), it is left as it is.
std::vector<uint8_t> in_other_byte_order(const uint8_t* const data, const size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    if (size < 12 || data[0] > 1) return bytes;
    Swapper s{bytes, 4, data[0] == 1};
    bytes[0] = data[0] == 1 ? 0 : 1;
    uint32_t count = 0;
    s.swap(4);
    s.swap(4, count);
    for (uint32_t i = 0; i < count && bytes.size() - s.at >= 4; ++i) {
        const uint8_t type = bytes[s.at];
        s.at += 2;
        uint32_t length = 0;
        if (!s.swap(2, length) || !s.skip_padded(length) || !s.swap(4)) break;
        const bool whole = type == 0   ? s.swap(4)
                           : type == 1 ? s.swap(4, length) && s.skip_padded(length)
                           : type == 2 ? s.swap(2) && s.swap(2) && s.swap(2) && s.swap(2)
                                       : false;
        if (!whole) break;
    }
    return bytes;
}

constexpr const char* NAMES[] = {"Gdk/WindowScalingFactor", "Xft/DPI", "Net/ThemeName"};

void check_property(const uint8_t* const data, const size_t size) {
    const std::vector<uint8_t> swapped = in_other_byte_order(data, size);
    for (const char* const name : NAMES) {
        int32_t value = 0;
        int32_t swapped_value = 0;
        const bool found = xsettings_int(data, size, name, value);
        const bool swapped_found = xsettings_int(swapped.data(), swapped.size(), name, swapped_value);
        if (found != swapped_found || (found && value != swapped_value))
            broken("a setting reads otherwise in the other byte order", value);
    }
}

// The number at the start of text as the C library reads it, where text starts with one of the
// parser's form (blanks, digits, a fraction); -1 where it does not.
double c_library_number(const char* text) {
    while (*text == ' ' || *text == '\t') ++text;
    if (*text < '0' || *text > '9') return -1;
    size_t length = strspn(text, "0123456789");
    if (text[length] == '.') length += 1 + strspn(text + length + 1, "0123456789");
    const std::string number(text, length);
    return strtod(number.c_str(), nullptr);
}

// Returns the resource string's dpi, for the scale's check.
double check_text(const char* const text) {
    const double decimal = leading_decimal(text);
    if (std::isnan(decimal) || decimal < 0) broken("a leading decimal below 0", decimal);
    const double c_library = c_library_number(text);
    if (c_library < 0 ? decimal != 0 : decimal != c_library)
        broken("a leading decimal the C library reads otherwise", decimal);
    const double gdk = gdk_scale(text);
    if (std::isnan(gdk) || gdk < 0 || std::floor(gdk) != gdk) broken("GDK_SCALE not a whole number", gdk);
    const double dpi = resource_dpi(text);
    if (std::isnan(dpi) || dpi < 0) broken("a resource dpi below 0", dpi);
    return dpi;
}

}  // namespace

// Xlib's resource manager compares a name with a stored one over the name's length, which may
// run past a shorter stored name: the comparison stops at the first byte that differs (the
// stored name's terminator at the latest), but AddressSanitizer's strict check counts every
// byte as read. A read past the byte that differs is still caught.
extern "C" const char* __asan_default_options() { return "strict_memcmp=0"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Copies of exactly the input's length, so that AddressSanitizer marks the first byte past it.
    const std::vector<uint8_t> property(data, data + size);
    check_property(property.data(), property.size());
    const std::string text(reinterpret_cast<const char*>(data), size);
    const double dpi = check_text(text.c_str());

    const DesktopScaleSources sources = {dpi, property.data(), property.size(), text.c_str()};
    const double scale = desktop_scale(sources);
    if (!(scale >= 1 && scale <= MAX_DESKTOP_SCALE)) broken("a desktop scale out of range", scale);
    const int32_t window = window_scale(sources);
    if (window > 1 && scale != std::fmin(window, MAX_DESKTOP_SCALE)) broken("a window scale not taken", scale);
    return 0;
}
