// SPDX-License-Identifier: MIT
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>

#include "desktop/desktop_scale.h"

constexpr double BASE_DPI = 96;
// XSETTINGS keeps Xft/DPI in 1024ths.
constexpr double XSETTINGS_DPI_UNIT = 1024;

static bool is_digit(const char c) { return c >= '0' && c <= '9'; }
static bool is_blank(const char c) { return c == ' ' || c == '\t'; }

// The number at the start of text, digits with an optional fraction, whatever follows it;
// 0 where it does not start with a digit. Beyond a double's range it is infinite, and a
// fraction too small for one is 0.
static double leading_number(const char* text, const bool fraction) {
    while (is_blank(*text)) ++text;
    if (!is_digit(*text)) return 0;
    const char* whole_end = text;
    while (is_digit(*whole_end)) ++whole_end;
    const char* end = whole_end;
    if (fraction && *end == '.') {
        ++end;
        while (is_digit(*end)) ++end;
    }
    double value = 0;
    if (std::from_chars(text, end, value, std::chars_format::fixed).ec != std::errc::result_out_of_range) return value;
    const bool at_least_one = std::any_of(text, whole_end, [](const char c) { return c != '0'; });
    return at_least_one ? std::numeric_limits<double>::infinity() : 0;
}

double leading_decimal(const char* const text) { return text == nullptr ? 0 : leading_number(text, true); }

// The XSETTINGS property: a byte order, three unused bytes, a serial and the number of
// settings, all in the manager's byte order; then each setting: its type, one unused byte,
// the name's length, the name padded to four bytes, a serial, and its value.
enum SettingType : uint8_t { SETTING_INT = 0, SETTING_STRING = 1, SETTING_COLOR = 2 };
constexpr uint8_t LSB_FIRST = 0;
constexpr uint8_t MSB_FIRST = 1;
constexpr size_t COUNT_AT = 8;
constexpr size_t SETTINGS_HEADER = 12;
constexpr size_t COLOR_SIZE = 8;
constexpr uint32_t BYTE_BITS = 8;

struct SettingsReader {
    const uint8_t* data;
    size_t size;
    size_t pos;
    bool msb_first;
};

static bool skip(SettingsReader& r, const size_t count) {
    if (count > r.size - r.pos) return false;
    r.pos += count;
    return true;
}

// Past length bytes and the padding to four after them. Counted in 64 bits: a 32-bit length
// rounded up in a 32-bit size_t would wrap to 0 and read the value's bytes as the next setting.
static bool skip_padded(SettingsReader& r, const uint32_t length) {
    const uint64_t left = r.size - r.pos;
    if (length > left) return false;
    const uint64_t padded = (uint64_t{length} + 3) & ~uint64_t{3};
    if (padded > left) return false;
    r.pos += static_cast<size_t>(padded);
    return true;
}

static bool card(SettingsReader& r, const size_t bytes, uint32_t& value) {
    if (bytes > r.size - r.pos) return false;
    value = 0;
    for (size_t i = 0; i < bytes; ++i) {
        const uint32_t byte = r.data[r.pos + (r.msb_first ? i : bytes - 1 - i)];
        value = value << BYTE_BITS | byte;
    }
    r.pos += bytes;
    return true;
}

struct SettingHead {
    uint8_t type;
    const uint8_t* name;
    uint32_t name_length;
};

// The type and name of the next setting, the reader left at its value.
static bool setting_head(SettingsReader& r, SettingHead& head) {
    if (r.size - r.pos < 4) return false;
    head.type = r.data[r.pos];
    r.pos += 2;
    card(r, 2, head.name_length);
    head.name = r.data + r.pos;
    return skip_padded(r, head.name_length) && skip(r, 4);
}

// Past a value that is not the one looked for; a type of unknown length leaves the rest unreadable.
static bool skip_value(SettingsReader& r, const uint8_t type) {
    uint32_t length = 0;
    switch (type) {
    case SETTING_INT: return skip(r, 4);
    case SETTING_STRING: return card(r, 4, length) && skip_padded(r, length);
    case SETTING_COLOR: return skip(r, COLOR_SIZE);
    default: return false;
    }
}

bool xsettings_int(const uint8_t* const data, const size_t size, const char* const name, int32_t& value) {
    if (data == nullptr || size < SETTINGS_HEADER) return false;
    if (data[0] != LSB_FIRST && data[0] != MSB_FIRST) return false;
    SettingsReader r = {data, size, COUNT_AT, data[0] == MSB_FIRST};
    uint32_t count = 0;
    card(r, 4, count);
    const size_t name_length = strlen(name);
    for (uint32_t i = 0; i < count; ++i) {
        SettingHead head = {};
        if (!setting_head(r, head)) return false;
        if (head.name_length != name_length || memcmp(head.name, name, name_length) != 0) {
            if (!skip_value(r, head.type)) return false;
            continue;
        }
        uint32_t word = 0;
        if (head.type != SETTING_INT || !card(r, 4, word)) return false;
        value = static_cast<int32_t>(word);
        return true;
    }
    return false;
}

double gdk_scale(const char* const text) { return text == nullptr ? 0 : leading_number(text, false); }

int32_t window_scale(const DesktopScaleSources& sources) {
    const double gdk = gdk_scale(sources.gdk_scale);
    if (gdk > 0) return static_cast<int32_t>(std::min(gdk, MAX_DESKTOP_SCALE));
    int32_t factor = 0;
    if (xsettings_int(sources.xsettings, sources.xsettings_size, "Gdk/WindowScalingFactor", factor) && factor > 0)
        return factor;
    return 0;
}

// MATE's 100 dpi for a 100-dpi X server at 100 % is 4 % above 1.
constexpr double WHOLE_SCALE_TOLERANCE = 0.05;

static double snapped_to_whole(const double scale) {
    const double whole = std::round(scale);
    if (whole >= 1 && std::fabs(scale - whole) <= whole * WHOLE_SCALE_TOLERANCE) return whole;
    return scale;
}

double text_density_scale(const DesktopScaleSources& sources) {
    double dpi = sources.resource_dpi;
    int32_t xsettings_dpi = 0;
    if (dpi <= 0 && xsettings_int(sources.xsettings, sources.xsettings_size, "Xft/DPI", xsettings_dpi) &&
        xsettings_dpi > 0)
        dpi = xsettings_dpi / XSETTINGS_DPI_UNIT;
    if (dpi <= 0) return 0;
    return snapped_to_whole(dpi / BASE_DPI);
}

double desktop_scale(const DesktopScaleSources& sources) {
    const int32_t window = window_scale(sources);
    const double scale = window > 1 ? window : text_density_scale(sources);
    return std::clamp(scale, 1.0, MAX_DESKTOP_SCALE);
}
