// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/desktop_scale.h"
#include "app/layout.h"

namespace {

// Xft.dpi as xrdb leaves it in the server's resource string.
struct ResourceCase {
    const char* name;
    // A null pointer stands for a server with no resource string, a case apart from the empty
    // string; both must give 0.
    const char* resources;
    // 0 means that this source gives no scale, so that desktop_scale can pass on to the next one;
    // it is never a scale itself.
    double want;
};

// Each want is the dpi over 96: 120 gives 1.25 and 144 gives 1.5. The rows with two matching lines
// fix the precedence: the full name beats a loose binding whichever comes first, and between equal
// names the later line wins.
const ResourceCase ResourceCases[] = {
    {"192 is twice 96", "Xft.dpi:\t192\n", 2},
    {"144 is one and a half", "Xft.dpi:\t144\n", 1.5},
    {"96 is one", "Xft.dpi:\t96\n", 1},
    {"among the other resources", "Xcursor.size:\t48\nXft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", 2},
    {"the last line without its newline", "Xft.antialias:\t1\nXft.dpi: 192", 2},
    {"blanks around the name and the value", "  Xft.dpi \t:  120  \n", 1.25},
    {"a fraction", "Xft.dpi:\t144.0\n", 1.5},
    {"a loose binding", "*dpi:\t192\n", 2},
    {"a loose binding under Xft", "Xft*dpi:\t144\n", 1.5},
    {"the full name over a loose binding after it", "Xft.dpi:\t144\n*dpi:\t192\n", 1.5},
    {"the full name over a loose binding before it", "*dpi:\t192\nXft.dpi:\t144\n", 1.5},
    {"of the same name twice, the later", "Xft.dpi:\t192\nXft.dpi:\t144\n", 1.5},
    {"no resources at all", nullptr, 0},
    {"an empty resource string", "", 0},
    {"no Xft.dpi", "Xft.antialias:\t1\nXcursor.size:\t48\n", 0},
    {"another name that ends in dpi", "Xft.dpix:\t192\nXTerm.dpi:\t192\n", 0},
    {"a comment", "! Xft.dpi:\t192\n", 0},
    {"a line with no colon", "Xft.dpi 192\n", 0},
    {"nonsense: 0", "Xft.dpi:\t0\n", 0},
    {"nonsense: a word", "Xft.dpi:\tabc\n", 0},
    {"nonsense: negative", "Xft.dpi:\t-192\n", 0},
    {"nonsense: no value", "Xft.dpi:\n", 0},
};

TEST(ResourceDpiScale, IsXftDpiOver96) {
    for (const ResourceCase& c : ResourceCases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(resource_dpi_scale(c.resources), c.want);
    }
}

// An XSETTINGS property written as a settings manager writes it.
struct Setting {
    uint8_t type;  // 0 integer, 1 string, 2 colour, anything else unknown
    std::string name;
    // Written only for type 0; the other types leave it out of the bytes.
    int32_t value;
    // Written only for type 1, after its length.
    std::string text;
};

// Builds the bytes of a whole property: a 12-byte header of byte order, serial and count, then
// each setting as type, name length, padded name, serial and value. Every number goes through
// card, so the one flag given to the constructor decides the byte order throughout.
class Property {
public:
    explicit Property(bool msb_first) : msb_first_(msb_first) {}

    // Starts bytes_ afresh, so one Property can build several in turn. A type other than 0, 1 or 2
    // gets no value at all: the next setting follows its serial directly, and a reader has no way
    // to tell how far to skip.
    std::vector<uint8_t> with(const std::vector<Setting>& settings) {
        bytes_ = {static_cast<uint8_t>(msb_first_ ? 1 : 0), 0, 0, 0};
        card32(7);  // serial
        card32(static_cast<uint32_t>(settings.size()));
        for (const Setting& s : settings) {
            bytes_.push_back(s.type);
            bytes_.push_back(0);
            card16(static_cast<uint16_t>(s.name.size()));
            padded(s.name);
            card32(3);  // the serial of its last change
            if (s.type == 0) card32(static_cast<uint32_t>(s.value));
            if (s.type == 1) {
                card32(static_cast<uint32_t>(s.text.size()));
                padded(s.text);
            }
            if (s.type == 2) {
                // A colour's value is four 16-bit channels, 8 bytes in all, which a reader must
                // step over to reach the setting after it.
                for (int i = 0; i < 4; ++i) card16(0xffff);
            }
        }
        return bytes_;
    }

private:
    void card(uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            // The shift picks which byte goes out next. For the 16-bit length 23, most significant
            // first shifts by 8 and then 0 and writes 0, 23; least first shifts by 0 and then 8
            // and writes 23, 0.
            const int shift = 8 * (msb_first_ ? bytes - 1 - i : i);
            bytes_.push_back(static_cast<uint8_t>(v >> shift));
        }
    }
    void card16(uint16_t v) { card(v, 2); }
    void card32(uint32_t v) { card(v, 4); }
    // Pads the whole buffer to a multiple of 4, not the text by itself. The two agree because each
    // text starts on such a multiple: the 23 bytes of Gdk/WindowScalingFactor take 24. The length
    // written before the text is the unpadded one.
    void padded(const std::string& text) {
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        while (bytes_.size() % 4 != 0) bytes_.push_back(0);
    }

    bool msb_first_;
    std::vector<uint8_t> bytes_;
};

const Setting SCALE_2 = {0, "Gdk/WindowScalingFactor", 2, ""};
const Setting SCALE_1 = {0, "Gdk/WindowScalingFactor", 1, ""};
const Setting SCALE_0 = {0, "Gdk/WindowScalingFactor", 0, ""};
const Setting SCALE_NEGATIVE = {0, "Gdk/WindowScalingFactor", -1, ""};
// The type is 1, so the text "2" is what gets written and the 0 is ignored: a right name with the
// wrong type.
const Setting SCALE_AS_TEXT = {1, "Gdk/WindowScalingFactor", 0, "2"};
// Xft/DPI counts in 1024ths of a dot per inch: 147456 / 1024 is 144, and 144 / 96 is a scale of
// 1.5.
const Setting DPI_144 = {0, "Xft/DPI", 144 * 1024, ""};
const Setting DPI_192 = {0, "Xft/DPI", 192 * 1024, ""};
const Setting THEME = {1, "Net/ThemeName", 0, "Adwaita"};
const Setting CURSOR_SIZE = {0, "Gtk/CursorThemeSize", 48, ""};
const Setting COLOUR = {2, "Gtk/ColorScheme", 0, ""};
const Setting UNKNOWN = {9, "Some/FutureType", 0, ""};

struct SettingsCase {
    const char* name;
    // In the order they are written to the property, which matters where one setting must be
    // stepped over to reach another.
    std::vector<Setting> settings;
    double want;
};

// The table is built at the first call and then shared, so both byte orders run over the same
// rows.
const std::vector<SettingsCase>& settings_cases() {
    static const std::vector<SettingsCase> cases = {
        {"a scaling factor of 2", {SCALE_2}, 2},
        {"a scaling factor of 1", {SCALE_1}, 1},
        {"after a string, an integer and a colour", {THEME, CURSOR_SIZE, COLOUR, SCALE_2}, 2},
        {"Xft/DPI in 1024ths, without a scaling factor", {THEME, DPI_144}, 1.5},
        {"the scaling factor before Xft/DPI", {DPI_144, SCALE_2}, 2},
        {"a scaling factor of 1 before Xft/DPI", {DPI_192, SCALE_1}, 1},
        {"a scaling factor of 0 passes to Xft/DPI", {SCALE_0, DPI_144}, 1.5},
        {"nonsense: a negative scaling factor", {SCALE_NEGATIVE}, 0},
        {"nonsense: the scaling factor as a string", {SCALE_AS_TEXT}, 0},
        {"neither setting", {THEME, CURSOR_SIZE}, 0},
        {"no settings", {}, 0},
        {"a type of unknown length before it hides it", {UNKNOWN, SCALE_2}, 0},
    };
    return cases;
}

// The same rows must give the same scales in both orders, so a reader that ignores the order byte
// fails half of them.
TEST(XsettingsScale, IsTheScalingFactorElseXftDpiInEitherByteOrder) {
    for (const bool msb_first : {false, true}) {
        for (const SettingsCase& c : settings_cases()) {
            SCOPED_TRACE(std::string(c.name) + (msb_first ? ", most significant byte first" : ", least first"));
            const std::vector<uint8_t> bytes = Property(msb_first).with(c.settings);
            EXPECT_DOUBLE_EQ(xsettings_scale(bytes.data(), bytes.size()), c.want);
        }
    }
}

// A property cut short anywhere, as a manager that is rewriting it might leave it: never a
// read past its end (AddressSanitizer watches), and never a value taken from a part.
TEST(XsettingsScale, ReadsNothingFromAPropertyCutShort) {
    // The scale comes last, so every shorter prefix lacks some of it. The whole is 116 bytes with
    // the value in the last four; least significant first, the prefix of 113 bytes already holds
    // the 2 and must still give 0.
    const std::vector<uint8_t> whole = Property(false).with({THEME, COLOUR, SCALE_2});
    ASSERT_DOUBLE_EQ(xsettings_scale(whole.data(), whole.size()), 2);
    for (size_t size = 0; size < whole.size(); ++size) {
        SCOPED_TRACE("the first " + std::to_string(size) + " bytes");
        // A copy of exactly this size: a read past the end of the part would otherwise land inside
        // the whole and go unnoticed.
        const std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(size));
        EXPECT_DOUBLE_EQ(xsettings_scale(part.data(), part.size()), 0);
    }
}

TEST(XsettingsScale, ReadsNothingFromAPropertyThatIsNotOne) {
    std::vector<uint8_t> bad_order = Property(false).with({SCALE_2});
    // The first byte must be 0 or 1; every other byte of this property is still valid.
    bad_order[0] = 'l';
    EXPECT_DOUBLE_EQ(xsettings_scale(bad_order.data(), bad_order.size()), 0) << "a byte order of neither kind";

    // A count of settings, a name's length and a string's length each far past the end.
    std::vector<uint8_t> many = Property(false).with({THEME});
    // Bytes 8 to 11 hold the count, least significant first, so a count of 1 becomes 65535.
    many[8] = 0xff;
    many[9] = 0xff;
    EXPECT_DOUBLE_EQ(xsettings_scale(many.data(), many.size()), 0) << "more settings than the property holds";
    std::vector<uint8_t> long_name = Property(false).with({SCALE_2});
    // The first setting starts at byte 12 with its type and a pad byte, so its name length is at
    // 14 and 15 and becomes 65535.
    long_name[14] = 0xff;
    long_name[15] = 0xff;
    EXPECT_DOUBLE_EQ(xsettings_scale(long_name.data(), long_name.size()), 0) << "a name longer than the property";
    std::vector<uint8_t> long_text = Property(false).with({THEME, SCALE_2});
    const size_t length_at = 12 + 4 + 16 + 4;  // past the header, Net/ThemeName and its serial
    // The length becomes 4294967295. Rounded up to a multiple of 4 in 32 bits it would wrap to 0
    // and pass a check made after the rounding.
    for (size_t i = 0; i < 4; ++i) long_text[length_at + i] = 0xff;
    EXPECT_DOUBLE_EQ(xsettings_scale(long_text.data(), long_text.size()), 0) << "a string longer than the property";

    EXPECT_DOUBLE_EQ(xsettings_scale(nullptr, 0), 0) << "no manager";
}

TEST(XsettingsInt, FindsTheSettingByItsWholeName) {
    const std::vector<uint8_t> bytes = Property(true).with({THEME, CURSOR_SIZE, SCALE_2});
    int32_t value = 0;
    // An assertion, since the value compared next means nothing if the setting was not found.
    ASSERT_TRUE(xsettings_int(bytes.data(), bytes.size(), "Gtk/CursorThemeSize", value));
    EXPECT_EQ(value, 48);
    EXPECT_FALSE(xsettings_int(bytes.data(), bytes.size(), "Gtk/CursorTheme", value)) << "a part of a name";
    EXPECT_FALSE(xsettings_int(bytes.data(), bytes.size(), "Net/ThemeName", value)) << "a string";
}

struct GdkCase {
    const char* text;
    double want;
};

// Here too 0 means no scale from this source, whether the variable is unset, empty, zero, negative
// or not a number.
const GdkCase GdkCases[] = {
    {"2", 2},
    {"1", 1},
    {"3", 3},
    {" 2", 2},
    {"2abc", 2},  // GTK reads the leading digits
    {"1.5", 1},   // and only a whole number
    {"abc", 0},
    {"", 0},
    {"0", 0},
    {"-2", 0},
    {nullptr, 0},
};

TEST(GdkScale, IsTheLeadingWholeNumber) {
    for (const GdkCase& c : GdkCases) {
        // The null check comes first because appending a null pointer to a std::string is
        // undefined.
        SCOPED_TRACE(c.text == nullptr ? "not set" : std::string("GDK_SCALE=") + c.text);
        EXPECT_DOUBLE_EQ(gdk_scale(c.text), c.want);
    }
}

// Another test file has its own ScaleCase; the unnamed namespace keeps the two types apart if they
// are linked into one program.
struct ScaleCase {
    const char* name;
    const char* resources;
    std::vector<Setting> settings;  // no manager when empty
    const char* gdk_scale;
    double want;
};

// Unlike the tables of single sources, no row wants 0: with nothing usable the scale is 1. The
// result is also held in range: 72 / 96 is 0.75 and becomes 1, and 96000 / 96 is 1000 and becomes
// MAX_DESKTOP_SCALE.
const std::vector<ScaleCase>& scale_cases() {
    static const std::vector<ScaleCase> cases = {
        {"no setting anywhere", nullptr, {}, nullptr, 1},
        {"Xft.dpi alone", "Xft.dpi:\t192\n", {}, nullptr, 2},
        {"XSETTINGS alone", nullptr, {SCALE_2}, nullptr, 2},
        {"GDK_SCALE alone", nullptr, {}, "2", 2},
        {"Xft.dpi first", "Xft.dpi:\t144\n", {SCALE_2}, "3", 1.5},
        {"Xft.dpi first, at 1 too", "Xft.dpi:\t96\n", {SCALE_2}, "3", 1},
        {"XSETTINGS before GDK_SCALE", nullptr, {SCALE_2}, "3", 2},
        {"a nonsense Xft.dpi passes to XSETTINGS", "Xft.dpi:\t0\n", {SCALE_2}, nullptr, 2},
        {"a nonsense XSETTINGS passes to GDK_SCALE", nullptr, {SCALE_AS_TEXT}, "2", 2},
        {"nonsense everywhere", "Xft.dpi:\tabc\n", {SCALE_NEGATIVE}, "abc", 1},
        {"below one is held at one", "Xft.dpi:\t72\n", {}, nullptr, 1},
        {"an absurd Xft.dpi is held at the most", "Xft.dpi:\t96000\n", {}, nullptr, MAX_DESKTOP_SCALE},
        {"an absurd GDK_SCALE is held at the most", nullptr, {}, "99999999999999999999999", MAX_DESKTOP_SCALE},
    };
    return cases;
}

TEST(DesktopScale, IsTheFirstSourceThatGivesOneInSdl3sOrder) {
    for (const ScaleCase& c : scale_cases()) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = Property(false).with(c.settings);
        // With no settings, bytes still holds a valid 12-byte header, so a null pointer and size 0
        // are passed instead to stand for no manager. bytes must stay alive until desktop_scale
        // has returned.
        const DesktopScaleSources sources = {c.resources,
                                             c.settings.empty() ? nullptr : bytes.data(),
                                             c.settings.empty() ? 0 : bytes.size(),
                                             c.gdk_scale};
        EXPECT_DOUBLE_EQ(desktop_scale(sources), c.want);
    }
}

struct SizeCase {
    int32_t board;
    double scale;
    WindowSize want;
};

// The rows at scale 1 and 0 give the plain layout, so a scale never read counts as 1. The others
// multiply it: 764 * 1.25 is 955. Each product is whole, so no row settles how a fraction is
// rounded.
const SizeCase SizeCases[] = {
    {32, 0, {664, 764}},  // never read
    {32, 1, {664, 764}},
    {32, 2, {1328, 1528}},
    {32, 1.5, {996, 1146}},
    {32, 1.25, {830, 955}},
    {48, 2, {1488, 1688}},
    {48, 1.5, {1116, 1266}},
    {64, 2, {1456, 1656}},
    {64, 1.5, {1092, 1242}},
};

// The layout keeps its own fields; only the window asked for is scaled.
TEST(ScaledWindowSize, IsTheLayoutTimesTheScale) {
    for (const SizeCase& c : SizeCases) {
        SCOPED_TRACE("board " + std::to_string(c.board) + " at " + std::to_string(c.scale));
        App app = {};
        app.game.size = c.board;
        app.desktop_scale = c.scale;
        // Takes the board size set above and fills in the layout, so it has to come before the
        // scaled size is asked for.
        compute_layout(app);
        const WindowSize got = scaled_window_size(app);
        EXPECT_EQ(got.w, c.want.w);
        EXPECT_EQ(got.h, c.want.h);
        // Read after scaled_window_size, so that a scale written back into the layout would show:
        // for board 32 at 2 it must still be 664, not 1328.
        const int32_t layout_w = app.window_w;
        EXPECT_EQ(layout_w, c.board == 32 ? 664 : c.board == 48 ? 744 : 728);
    }
}

}  // namespace
