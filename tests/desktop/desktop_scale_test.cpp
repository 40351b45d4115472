// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/layout.h"
#include "desktop/desktop_scale.h"
#include "desktop/window_fit.h"
#include "desktop/x11_settings.h"

namespace {

// Xft.dpi as xrdb leaves it in the server's resource string, or as a raw resource file holds it.
struct ResourceCase {
    const char* name;
    // Null stands for a server without a resource string and must answer like an empty one.
    const char* resources;
    // 0 means no usable value rather than a density: desktop_scale then goes on to its next
    // source.
    double want;
};

// The closeness of the name decides before the position does: Xft.dpi beats *dpi both before and
// after it, and beats Xft.Dpi. Two lines of the same name go by position, so 192 followed by 144
// gives 144. A value that is not a positive number gives 0.
const ResourceCase ResourceCases[] = {
    {"a whole number", "Xft.dpi:\t192\n", 192},
    {"among the other resources", "Xcursor.size:\t48\nXft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 144},
    {"the last line without its newline", "Xft.antialias:\t1\nXft.dpi: 192", 192},
    {"blanks around the name and the value", "  Xft.dpi \t:  120  \n", 120},
    {"a fraction", "Xft.dpi:\t144.5\n", 144.5},
    {"a fraction of two digits", "Xft.dpi:\t96.25\n", 96.25},
    {"a loose binding", "*dpi:\t192\n", 192},
    {"a loose binding under Xft", "Xft*dpi:\t144\n", 144},
    {"any first component", "?.dpi:\t120\n", 120},
    {"the class", "Xft.Dpi:\t120\n", 120},
    {"the full name over a loose binding after it", "Xft.dpi:\t144\n*dpi:\t192\n", 144},
    {"the full name over a loose binding before it", "*dpi:\t192\nXft.dpi:\t144\n", 144},
    {"the name over the class", "Xft.Dpi:\t192\nXft.dpi:\t144\n", 144},
    {"of the same name twice, the later", "Xft.dpi:\t192\nXft.dpi:\t144\n", 144},
    {"no resources at all", nullptr, 0},
    {"an empty resource string", "", 0},
    {"no Xft.dpi", "Xft.antialias:\t1\nXcursor.size:\t48\n", 0},
    {"another name that ends in dpi", "Xft.dpix:\t192\nXTerm.dpi:\t192\n", 0},
    {"a longer name that ends in Xft.dpi", "XTerm.Xft.dpi:\t192\n", 0},
    {"a comment", "! Xft.dpi:\t192\n", 0},
    {"nonsense: 0", "Xft.dpi:\t0\n", 0},
    {"nonsense: a word", "Xft.dpi:\tabc\n", 0},
    {"nonsense: negative", "Xft.dpi:\t-192\n", 0},
    {"nonsense: no value", "Xft.dpi:\n", 0},
};

TEST(ResourceDpi, IsXftDpiAsXlibsResourceManagerFindsIt) {
    for (const ResourceCase& c : ResourceCases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(resource_dpi(c.resources), c.want);
    }
}

// An XSETTINGS property written as a settings manager writes it.
struct Setting {
    // Decides which of value and text is written. A type past 2 gets its name and serial but no
    // body, so a reader cannot tell where the next setting starts.
    uint8_t type;  // 0 integer, 1 string, 2 colour, anything else unknown
    std::string name;
    int32_t value;
    std::string text;
};

// Builds the property byte by byte in the chosen order: a header of 12 bytes (order, padding,
// serial, count), then for each setting its type, a zero, the name's length, the padded name, a
// serial and a body that depends on the type. Tests below overwrite bytes at fixed offsets, so a
// change of this layout moves those offsets too.
class Property {
public:
    explicit Property(bool msb_first) : msb_first_(msb_first) {}

    std::vector<uint8_t> with(const std::vector<Setting>& settings) {
        // Byte 0 tells the reader the order of all later numbers, and three zeros fill up to four
        // bytes. Assigning instead of appending drops what an earlier call left in bytes_.
        bytes_ = {static_cast<uint8_t>(msb_first_ ? 1 : 0), 0, 0, 0};
        card32(7);  // serial
        // The count lands in bytes 8 to 11.
        card32(static_cast<uint32_t>(settings.size()));
        for (const Setting& s : settings) {
            bytes_.push_back(s.type);
            bytes_.push_back(0);
            // The length leaves out the padding: Net/ThemeName is written as 13 though it takes up
            // 16 bytes. A reader has to round it up to find the serial behind it.
            card16(static_cast<uint16_t>(s.name.size()));
            padded(s.name);
            card32(3);  // the serial of its last change
            if (s.type == 0) card32(static_cast<uint32_t>(s.value));
            if (s.type == 1) {
                card32(static_cast<uint32_t>(s.text.size()));
                padded(s.text);
            }
            if (s.type == 2) {
                // Four channels of two bytes make a body of 8, so the next setting still starts on
                // a multiple of four.
                for (int i = 0; i < 4; ++i) card16(0xffff);
            }
        }
        return bytes_;
    }

private:
    // Writes the low bytes of v in the property's order. For v = 7 and 4 bytes the shifts are 24,
    // 16, 8, 0 with the most significant byte first, giving 00 00 00 07, and 0, 8, 16, 24
    // otherwise, giving 07 00 00 00.
    void card(uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            const int shift = 8 * (msb_first_ ? bytes - 1 - i : i);
            bytes_.push_back(static_cast<uint8_t>(v >> shift));
        }
    }
    void card16(uint16_t v) { card(v, 2); }
    void card32(uint32_t v) { card(v, 4); }
    // Pads by the size of the whole buffer, not of the text. That comes to the same because each
    // text starts on a multiple of four; a field of another width put before it would break this.
    void padded(const std::string& text) {
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        while (bytes_.size() % 4 != 0) bytes_.push_back(0);
    }

    bool msb_first_;
    std::vector<uint8_t> bytes_;
};

const Setting SCALE_2 = {0, "Gdk/WindowScalingFactor", 2, ""};
// A factor of 1 is a valid reading but does not settle the scale: the text density still has its
// say.
const Setting SCALE_1 = {0, "Gdk/WindowScalingFactor", 1, ""};
const Setting SCALE_0 = {0, "Gdk/WindowScalingFactor", 0, ""};
const Setting SCALE_NEGATIVE = {0, "Gdk/WindowScalingFactor", -1, ""};
// The right name and a text that looks like a number, but of type string, so it must not be read
// as a factor of 2.
const Setting SCALE_AS_TEXT = {1, "Gdk/WindowScalingFactor", 0, "2"};
// Xft/DPI counts in 1024ths of a dot per inch: 147456 / 1024 is 144, and 144 / 96 gives a scale of
// 1.5.
const Setting DPI_144 = {0, "Xft/DPI", 144 * 1024, ""};
const Setting DPI_192 = {0, "Xft/DPI", 192 * 1024, ""};
const Setting THEME = {1, "Net/ThemeName", 0, "Adwaita"};
const Setting CURSOR_SIZE = {0, "Gtk/CursorThemeSize", 48, ""};
const Setting COLOUR = {2, "Gtk/ColorScheme", 0, ""};
const Setting UNKNOWN = {9, "Some/FutureType", 0, ""};

// Leaves out the resource dpi and GDK_SCALE, so that the property alone can move the answer away
// from 1. An answer of 1 therefore covers both a factor of 1 and nothing usable found.
double xsettings_scale(const std::vector<uint8_t>& bytes) {
    return desktop_scale(DesktopScaleSources{0, bytes.data(), bytes.size(), nullptr});
}

struct SettingsCase {
    const char* name;
    std::vector<Setting> settings;
    double want;
};

const std::vector<SettingsCase>& settings_cases() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<SettingsCase> cases = {
        {"a scaling factor of 2", {SCALE_2}, 2},
        {"a scaling factor of 1", {SCALE_1}, 1},
        {"after a string, an integer and a colour", {THEME, CURSOR_SIZE, COLOUR, SCALE_2}, 2},
        {"Xft/DPI in 1024ths, without a scaling factor", {THEME, DPI_144}, 1.5},
        {"the scaling factor over Xft/DPI", {DPI_144, SCALE_2}, 2},
        {"a scaling factor of 1 leaves it to Xft/DPI", {DPI_144, SCALE_1}, 1.5},
        {"a scaling factor of 0 passes to Xft/DPI", {SCALE_0, DPI_144}, 1.5},
        {"nonsense: a negative scaling factor", {SCALE_NEGATIVE}, 1},
        {"nonsense: the scaling factor as a string", {SCALE_AS_TEXT}, 1},
        {"neither setting", {THEME, CURSOR_SIZE}, 1},
        {"no settings", {}, 1},
        {"a type of unknown length before it hides it", {UNKNOWN, SCALE_2}, 1},
    };
    return cases;
}

TEST(XsettingsScale, IsTheScalingFactorElseXftDpiInEitherByteOrder) {
    for (const bool msb_first : {false, true}) {
        for (const SettingsCase& c : settings_cases()) {
            SCOPED_TRACE(std::string(c.name) + (msb_first ? ", most significant byte first" : ", least first"));
            EXPECT_DOUBLE_EQ(xsettings_scale(Property(msb_first).with(c.settings)), c.want);
        }
    }
}

// A property cut short anywhere, as a manager that is rewriting it might leave it: never a
// read past its end (AddressSanitizer watches), and never a value taken from a part.
TEST(XsettingsScale, ReadsNothingFromAPropertyCutShort) {
    // The scaling factor comes last, so every cut loses some of it, while the string and the
    // colour before it let cuts fall inside those bodies too. Of the 116 bytes the last four hold
    // the value, least significant first: a cut at 113 already contains the 2 and must still give
    // 1.
    const std::vector<uint8_t> whole = Property(false).with({THEME, COLOUR, SCALE_2});
    // Without this the loop would prove nothing, as a property that is never understood gives 1 at
    // every size.
    ASSERT_DOUBLE_EQ(xsettings_scale(whole), 2);
    for (size_t size = 0; size < whole.size(); ++size) {
        SCOPED_TRACE("the first " + std::to_string(size) + " bytes");
        // A copy of its own, since a shorter size passed with the whole buffer would leave
        // readable bytes behind the end and AddressSanitizer would not notice a read there.
        const std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(size));
        EXPECT_DOUBLE_EQ(xsettings_scale(part), 1);
    }
}

TEST(XsettingsScale, ReadsNothingFromAPropertyThatIsNotOne) {
    std::vector<uint8_t> bad_order = Property(false).with({SCALE_2});
    // The order byte has to be the number 0 or 1; a letter is neither.
    bad_order[0] = 'l';
    EXPECT_DOUBLE_EQ(xsettings_scale(bad_order), 1) << "a byte order of neither kind";

    // A count of settings, a name's length and a string's length each far past the end.
    std::vector<uint8_t> many = Property(false).with({THEME});
    // Bytes 8 and 9 are the low half of the count here, which goes from 1 to 65535. The theme
    // alone gives a scale of 1 anyway, so the point is that the walk ends with the property.
    many[8] = 0xff;
    many[9] = 0xff;
    EXPECT_DOUBLE_EQ(xsettings_scale(many), 1) << "more settings than the property holds";
    std::vector<uint8_t> long_name = Property(false).with({SCALE_2});
    // The first setting starts at 12 with its type and a zero, so its name's length is at 14 and
    // 15 and goes from 23 to 65535.
    long_name[14] = 0xff;
    long_name[15] = 0xff;
    EXPECT_DOUBLE_EQ(xsettings_scale(long_name), 1) << "a name longer than the property";
    std::vector<uint8_t> long_text = Property(false).with({THEME, SCALE_2});
    const size_t length_at = 12 + 4 + 16 + 4;  // past the header, Net/ThemeName and its serial
    for (size_t i = 0; i < 4; ++i) long_text[length_at + i] = 0xff;
    EXPECT_DOUBLE_EQ(xsettings_scale(long_text), 1) << "a string longer than the property";

    EXPECT_DOUBLE_EQ(desktop_scale(DesktopScaleSources{0, nullptr, 0, nullptr}), 1) << "no manager";
}

// A string's length of 2^32 - 3 or more, rounded up to four bytes, wraps to 0 in a 32-bit size:
// read so, the string's own bytes would pass for the next setting, here a forged scaling factor.
// Every machine reads no setting after it.
TEST(XsettingsScale, AStringLengthNearTwoToThe32ReadsNoSettingAfterIt) {
    for (const bool msb_first : {false, true}) {
        // 0xfffffffc is already a multiple of four and does not wrap when rounded up; the other
        // three round up to 2^32. Both sides of that edge must end the walk.
        for (const uint32_t length : {0xfffffffcU, 0xfffffffdU, 0xfffffffeU, 0xffffffffU}) {
            SCOPED_TRACE(std::to_string(length) + (msb_first ? ", most significant byte first" : ", least first"));
            // The text is empty, so SCALE_2 starts right behind the length, exactly where a reader
            // that took the rounded length for 0 would go on.
            std::vector<uint8_t> forged = Property(msb_first).with({{1, "Net/ThemeName", 0, ""}, SCALE_2});
            const size_t length_at = 12 + 4 + 16 + 4;  // past the header, Net/ThemeName and its serial
            for (size_t i = 0; i < 4; ++i) {
                // The same order as in Property::card, since the length is overwritten by hand and
                // has to agree with byte 0.
                const size_t shift = 8 * (msb_first ? 3 - i : i);
                forged[length_at + i] = static_cast<uint8_t>(length >> shift);
            }
            int32_t value = 0;
            EXPECT_FALSE(xsettings_int(forged.data(), forged.size(), "Gdk/WindowScalingFactor", value)) << value;
            EXPECT_DOUBLE_EQ(xsettings_scale(forged), 1);
        }
    }
}

TEST(XsettingsInt, FindsTheSettingByItsWholeName) {
    const std::vector<uint8_t> bytes = Property(true).with({THEME, CURSOR_SIZE, SCALE_2});
    int32_t value = 0;
    ASSERT_TRUE(xsettings_int(bytes.data(), bytes.size(), "Gtk/CursorThemeSize", value));
    EXPECT_EQ(value, 48);
    // Gtk/CursorTheme is the beginning of a name that is present, so comparing only as many
    // characters as were asked for would find 48 here.
    EXPECT_FALSE(xsettings_int(bytes.data(), bytes.size(), "Gtk/CursorTheme", value)) << "a part of a name";
    EXPECT_FALSE(xsettings_int(bytes.data(), bytes.size(), "Net/ThemeName", value)) << "a string";
}

struct GdkCase {
    const char* text;
    // 0 means that GDK_SCALE says nothing, which leaves the scale to the other sources.
    double want;
};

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
        // A std::string cannot be made from a null pointer, so the unset case gets a text of its
        // own.
        SCOPED_TRACE(c.text == nullptr ? "not set" : std::string("GDK_SCALE=") + c.text);
        EXPECT_DOUBLE_EQ(gdk_scale(c.text), c.want);
    }
}

const Setting DPI_100 = {0, "Xft/DPI", 100 * 1024, ""};
const Setting DPI_200 = {0, "Xft/DPI", 200 * 1024, ""};
const Setting DPI_326 = {0, "Xft/DPI", 326 * 1024, ""};

// Each source as a desktop publishes it, and the window the 32 board asks for.
struct ScaleCase {
    const char* name;
    const char* resources;
    std::vector<Setting> settings;  // no manager when empty
    const char* gdk_scale;
    double want;
    // The unscaled 664 x 764 times the scale, rounded to the nearest pixel: 144.5 / 96 is about
    // 1.505, which gives 999.46 and 1149.98, so 999 x 1150.
    WindowSize window;
};

const std::vector<ScaleCase>& scale_cases() {
    // The rows fix the order of the sources. GDK_SCALE goes before the scaling factor, and the
    // first usable one is the answer if it is above 1. Otherwise the text density decides, with
    // Xft.dpi before Xft/DPI. So GDK_SCALE=1 beside a factor of 2 and 144 dpi gives 1.5, not 2.
    // The result is held between 1 and MAX_DESKTOP_SCALE.
    static const std::vector<ScaleCase> cases = {
        {"no setting anywhere", nullptr, {}, nullptr, 1, {664, 764}},
        {"MATE 200 % at 96 dpi", "Xft.dpi:\t192\n", {SCALE_2, DPI_192}, nullptr, 2, {1328, 1528}},
        {"MATE 200 % at 100 dpi", "Xft.dpi:\t200\n", {SCALE_2, DPI_200}, nullptr, 2, {1328, 1528}},
        {"MATE 200 % at 163 dpi", "Xft.dpi:\t326\n", {SCALE_2, DPI_326}, nullptr, 2, {1328, 1528}},
        {"MATE 100 % at 100 dpi", "Xft.dpi:\t100\n", {SCALE_1, DPI_100}, nullptr, 1, {664, 764}},
        {"Xfce 200 %", nullptr, {SCALE_2, DPI_192}, nullptr, 2, {1328, 1528}},
        {"Xfce 150 %: Xft/DPI 144, factor 1", "Xft.dpi:\t144\n", {SCALE_1, DPI_144}, nullptr, 1.5, {996, 1146}},
        {"Plasma 200 %: xrdb and xsettingsd", "Xft.dpi:\t192\n", {SCALE_2}, nullptr, 2, {1328, 1528}},
        {"Plasma 150 %: xrdb alone", "Xft.dpi:\t144\n", {}, nullptr, 1.5, {996, 1146}},
        {"i3 with Xft.dpi 192", "Xft.dpi:\t192\n", {}, nullptr, 2, {1328, 1528}},
        {"GDK_SCALE=2 with Xft.dpi 96", "Xft.dpi:\t96\n", {}, "2", 2, {1328, 1528}},
        {"Xft.dpi 144.5 alone", "Xft.dpi:\t144.5\n", {}, nullptr, 144.5 / 96, {999, 1150}},
        {"XSETTINGS alone", nullptr, {SCALE_2}, nullptr, 2, {1328, 1528}},
        {"GDK_SCALE alone", nullptr, {}, "2", 2, {1328, 1528}},
        {"GDK_SCALE over the scaling factor", nullptr, {SCALE_2}, "3", 3, {1992, 2292}},
        {"GDK_SCALE=1 over the scaling factor leaves it to Xft.dpi",
         "Xft.dpi:\t144\n",
         {SCALE_2},
         "1",
         1.5,
         {996, 1146}},
        {"the resource over Xft/DPI", "Xft.dpi:\t120\n", {DPI_192}, nullptr, 1.25, {830, 955}},
        {"4 % above 2 is 2", "Xft.dpi:\t200\n", {}, nullptr, 2, {1328, 1528}},
        {"4 % below 2 is 2", "Xft.dpi:\t184\n", {}, nullptr, 2, {1328, 1528}},
        {"10 % above 1 is kept", "Xft.dpi:\t105.6\n", {}, nullptr, 1.1, {730, 840}},
        {"a nonsense Xft.dpi passes to Xft/DPI", "Xft.dpi:\t0\n", {DPI_144}, nullptr, 1.5, {996, 1146}},
        {"a nonsense scaling factor passes to GDK_SCALE", nullptr, {SCALE_AS_TEXT}, "2", 2, {1328, 1528}},
        {"a nonsense GDK_SCALE passes to the scaling factor", nullptr, {SCALE_2}, "abc", 2, {1328, 1528}},
        {"nonsense everywhere", "Xft.dpi:\tabc\n", {SCALE_NEGATIVE}, "abc", 1, {664, 764}},
        {"GDK_SCALE=0", nullptr, {}, "0", 1, {664, 764}},
        {"GDK_SCALE=-2", nullptr, {}, "-2", 1, {664, 764}},
        {"below one is held at one", "Xft.dpi:\t72\n", {}, nullptr, 1, {664, 764}},
        {"an absurd Xft.dpi is held at the most", "Xft.dpi:\t96000\n", {}, nullptr, MAX_DESKTOP_SCALE, {6640, 7640}},
        {"an absurd GDK_SCALE is held at the most",
         nullptr,
         {},
         "99999999999999999999999",
         MAX_DESKTOP_SCALE,
         {6640, 7640}},
    };
    return cases;
}

TEST(DesktopScale, IsTheWindowScaleElseTheTextDensity) {
    for (const ScaleCase& c : scale_cases()) {
        SCOPED_TRACE(c.name);
        // DesktopScaleSources takes a bare pointer into this vector, so it has to outlive both
        // calls of desktop_scale. Even an empty list yields a header, which is why the case
        // without a manager passes null and 0 instead.
        const std::vector<uint8_t> bytes = Property(false).with(c.settings);
        const DesktopScaleSources sources = {resource_dpi(c.resources),
                                             c.settings.empty() ? nullptr : bytes.data(),
                                             c.settings.empty() ? 0 : bytes.size(),
                                             c.gdk_scale};
        EXPECT_DOUBLE_EQ(desktop_scale(sources), c.want);
        App app = {};
        app.game.size = 32;
        app.size.desktop_scale = desktop_scale(sources);
        compute_layout(app);
        const WindowSize got = scaled_window_size(app);
        EXPECT_EQ(got.w, c.window.w);
        EXPECT_EQ(got.h, c.window.h);
    }
}

// The band about each whole number is 5 % of it: 96 +- 4.8 dpi about 1, 192 +- 9.6 about 2.
TEST(TextDensityScale, IsAWholeNumberWithinFivePerCentOfItAndNoFurther) {
    // The rows lie 0.1 dpi to either side of the edges at 91.2, 100.8, 182.4 and 201.6. At 91.1
    // the answer stays below 1, because text_density_scale does not hold it at 1; desktop_scale
    // does that.
    const struct {
        const char* name;
        double dpi;
        double want;
    } cases[] = {
        {"5.1 % below 1", 91.1, 91.1 / 96},
        {"4.9 % below 1", 91.3, 1},
        {"1", 96, 1},
        {"4.9 % above 1", 100.7, 1},
        {"5.1 % above 1", 100.9, 100.9 / 96},
        {"5.05 % below 2", 182.3, 182.3 / 96},
        {"4.95 % below 2", 182.5, 2},
        {"2", 192, 2},
        {"4.95 % above 2", 201.5, 2},
        {"5.05 % above 2", 201.7, 201.7 / 96},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(text_density_scale(DesktopScaleSources{c.dpi, nullptr, 0, nullptr}), c.want)
            << c.name << ": Xft.dpi " << c.dpi;
    }
}

struct SizeCase {
    int32_t board;
    double scale;
    WindowSize want;
};

// The sizes do not grow steadily with the board: at scale 1 the 48 board is 744 wide and the 64
// board 728.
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
        // Set before compute_layout, so that a layout which took the scale into its own fields
        // would fail the check of window_w below.
        app.size.desktop_scale = c.scale;
        compute_layout(app);
        const WindowSize got = scaled_window_size(app);
        EXPECT_EQ(got.w, c.want.w);
        EXPECT_EQ(got.h, c.want.h);
        // Stays the unscaled width: the 32 board at scale 2 asks for a window of 1328 while
        // window_w remains 664.
        const int32_t layout_w = app.window_w;
        EXPECT_EQ(layout_w, c.board == 32 ? 664 : c.board == 48 ? 744 : 728);
    }
}

}  // namespace
