// SPDX-License-Identifier: MIT
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/app.h"
#include "app/desktop_scale.h"

constexpr double BASE_DPI = 96;
constexpr double DECIMAL_BASE = 10;
// XSETTINGS keeps Xft/DPI in 1024ths.
constexpr double XSETTINGS_DPI_UNIT = 1024;

static bool is_digit(const char c) { return c >= '0' && c <= '9'; }
static bool is_blank(const char c) { return c == ' ' || c == '\t'; }

// The number at the start of text, digits with an optional fraction, whatever follows it;
// 0 where it does not start with a digit.
static double leading_number(const char* text, const char* const end, const bool fraction) {
    while (text < end && is_blank(*text)) ++text;
    if (text == end || !is_digit(*text)) return 0;
    double value = 0;
    while (text < end && is_digit(*text)) value = value * DECIMAL_BASE + (*text++ - '0');
    if (!fraction || text == end || *text != '.') return value;
    double place = 1;
    for (++text; text < end && is_digit(*text); ++text) {
        place /= DECIMAL_BASE;
        value += (*text - '0') * place;
    }
    return value;
}

// How closely a resource name matches the query Xft.dpi, as Xrm ranks them: the full name
// over a loose binding, which over nothing.
enum NameMatch : uint8_t { NO_MATCH, LOOSE_MATCH, FULL_MATCH };

static NameMatch dpi_name_match(const char* const name, const size_t length) {
    const auto is = [&](const char* const want) { return length == strlen(want) && memcmp(name, want, length) == 0; };
    if (is("Xft.dpi")) return FULL_MATCH;
    if (is("Xft*dpi") || is("*dpi")) return LOOSE_MATCH;
    return NO_MATCH;
}

// The resource string holds one "name: value" a line; xrdb has already dropped its comments,
// but a line of the raw form starting with "!" is one still. Of two equal names, the later wins.
double resource_dpi_scale(const char* const resources) {
    if (resources == nullptr) return 0;
    double dpi = 0;
    NameMatch best = NO_MATCH;
    const char* line = resources;
    while (*line != '\0') {
        const char* end = strchr(line, '\n');
        if (end == nullptr) end = line + strlen(line);
        const char* name = line;
        while (name < end && is_blank(*name)) ++name;
        const char* const colon = static_cast<const char*>(memchr(name, ':', static_cast<size_t>(end - name)));
        if (colon != nullptr && *name != '!') {
            const char* name_end = colon;
            while (name_end > name && is_blank(name_end[-1])) --name_end;
            const NameMatch match = dpi_name_match(name, static_cast<size_t>(name_end - name));
            if (match != NO_MATCH && match >= best) {
                best = match;
                dpi = leading_number(colon + 1, end, true);
            }
        }
        line = *end == '\0' ? end : end + 1;
    }
    return dpi / BASE_DPI;
}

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

static size_t padded(const size_t length) { return (length + 3) & ~static_cast<size_t>(3); }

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
    return skip(r, padded(head.name_length)) && skip(r, 4);
}

// Past a value that is not the one looked for; a type of unknown length leaves the rest unreadable.
static bool skip_value(SettingsReader& r, const uint8_t type) {
    uint32_t length = 0;
    switch (type) {
    case SETTING_INT: return skip(r, 4);
    case SETTING_STRING: return card(r, 4, length) && skip(r, padded(length));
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

double xsettings_scale(const uint8_t* const data, const size_t size) {
    int32_t value = 0;
    if (xsettings_int(data, size, "Gdk/WindowScalingFactor", value) && value > 0) return value;
    if (xsettings_int(data, size, "Xft/DPI", value) && value > 0) return value / XSETTINGS_DPI_UNIT / BASE_DPI;
    return 0;
}

double gdk_scale(const char* const text) {
    if (text == nullptr) return 0;
    return leading_number(text, text + strlen(text), false);
}

double desktop_scale(const DesktopScaleSources& sources) {
    double scale = resource_dpi_scale(sources.resources);
    if (scale <= 0) scale = xsettings_scale(sources.xsettings, sources.xsettings_size);
    if (scale <= 0) scale = gdk_scale(sources.gdk_scale);
    if (scale < 1) return 1;
    return scale > MAX_DESKTOP_SCALE ? MAX_DESKTOP_SCALE : scale;
}

static int32_t scaled(const int32_t length, const double scale) {
    return static_cast<int32_t>(lround(static_cast<double>(length) * scale));
}

WindowSize scaled_window_size(const App& app) {
    if (app.desktop_scale <= 1) return WindowSize{app.window_w, app.window_h};
    return WindowSize{scaled(app.window_w, app.desktop_scale), scaled(app.window_h, app.desktop_scale)};
}
