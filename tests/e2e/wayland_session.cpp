// SPDX-License-Identifier: MIT
#include "wayland_session.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

// A private sway compositor is run for the tests and driven through command-line tools.
// start_wayland_session writes a config into a temporary folder, starts sway, polls until its
// sockets and first output are there, and then starts the wtype that keeps a keymap on the seat.
// The other calls depend on the folder, display and IPC socket it stores in the session. swaymsg's
// answers are parsed into a Json tree, from which outputs, seats and windows are read; screenshots
// are PPM files written by grim and decoded into a Shot.
const milliseconds START_DEADLINE(15000);
const milliseconds COMMAND_DEADLINE(5000);

// SDL 2.26 crashes in its first event poll when the seat's keyboard has no keymap,
// and a virtual keyboard takes its keymap away when it goes. So one wtype stays for
// the whole session: it types a key that nothing binds before any window exists,
// which makes its keymap the seat's, then sleeps for an hour or until killed.
const char* const KEEPER_KEY = "F24";
const char* const KEEPER_SLEEP_MS = "3600000";

// Just enough JSON for swaymsg's answers.
struct Json {
    enum Kind { NUL, BOOLEAN, NUMBER, TEXT, ARRAY, OBJECT } kind = NUL;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<Json> items;        // array elements, or object values
    std::vector<std::string> keys;  // object keys, one per item

    // The first of two equal keys wins. An array has no keys, so nothing is found in it. The
    // pointer leads into `items` and lasts only as long as this value stays alive and unchanged.
    const Json* member(const char* name) const {
        for (size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] == name) return &items[i];
        }
        return nullptr;
    }
    // A missing member and one that is not a number both give 0, so a caller that must tell them
    // from a real 0 has to use member(). Fractions are cut off: 1.5 gives 1.
    int32_t integer(const char* name) const {
        const Json* value = member(name);
        return value != nullptr && value->kind == NUMBER ? static_cast<int32_t>(value->number) : 0;
    }
    // A missing member gives an empty string, so comparing it with a name simply fails.
    std::string string(const char* name) const {
        const Json* value = member(name);
        return value != nullptr && value->kind == TEXT ? value->text : std::string();
    }
};

// A recursive descent over one cursor, `at`. Once set, `failed` is not cleared, so a fault deep in
// the text still reaches parse_json. The text is held by reference and must outlive the reader.
struct JsonReader {
    const std::string& in;
    size_t at = 0;
    bool failed = false;

    void skip_blanks() {
        while (at < in.size() && (in[at] == ' ' || in[at] == '\n' || in[at] == '\r' || in[at] == '\t')) ++at;
    }
    // Blanks are skipped even when the character does not match; the character itself is consumed
    // only on a match.
    bool take(char c) {
        skip_blanks();
        if (at < in.size() && in[at] == c) {
            ++at;
            return true;
        }
        return false;
    }
    // Blanks are not skipped here, and compare throws when `at` lies past the end; read_value has
    // dealt with both before it calls.
    bool take_word(const char* word) {
        const std::string w = word;
        if (in.compare(at, w.size(), w) != 0) return false;
        at += w.size();
        return true;
    }
    // Escapes other than \uXXXX keep their character; the tests read only ASCII names.
    std::string read_string() {
        // The opening quote has already been taken by the caller.
        std::string out;
        while (at < in.size() && in[at] != '"') {
            if (in[at] == '\\' && at + 1 < in.size()) {
                ++at;
                if (in[at] == 'u') {
                    at += 4;
                    out += '?';
                    ++at;
                    continue;
                }
            }
            // An escaped quote is added here, after its backslash was stepped over, so the loop's
            // condition does not take it for the end of the string.
            out += in[at++];
        }
        // Without a closing quote `at` ends up past the end of the text. take and read_value
        // compare it with the size before they read, so nothing is read there.
        if (at >= in.size()) failed = true;
        ++at;
        return out;
    }
    Json read_value() {
        Json value;
        skip_blanks();
        // This is also how an empty answer fails.
        if (at >= in.size()) {
            failed = true;
            return value;
        }
        const char c = in[at];
        if (c == '{') {
            ++at;
            value.kind = Json::OBJECT;
            // An empty object must be settled before the loop, which insists on a key.
            if (take('}')) return value;
            do {
                if (!take('"')) {
                    failed = true;
                    return value;
                }
                value.keys.push_back(read_string());
                // A missing colon still lets the value be read, so each key pushed gets an item
                // and member() can use one index for both lists.
                if (!take(':')) failed = true;
                value.items.push_back(read_value());
            } while (!failed && take(','));
            if (!take('}')) failed = true;
        } else if (c == '[') {
            ++at;
            value.kind = Json::ARRAY;
            if (take(']')) return value;
            do {
                // A trailing comma fails here: in [1,] the next read meets the ], which is no
                // number.
                value.items.push_back(read_value());
            } while (!failed && take(','));
            if (!take(']')) failed = true;
        } else if (c == '"') {
            ++at;
            value.kind = Json::TEXT;
            value.text = read_string();
        } else if (take_word("true")) {
            value.kind = Json::BOOLEAN;
            value.boolean = true;
        } else if (take_word("false")) {
            value.kind = Json::BOOLEAN;
        } else if (take_word("null")) {
            value.kind = Json::NUL;
        } else {
            char* end = nullptr;
            value.kind = Json::NUMBER;
            // Whatever began no other kind of value is tried as a number. strtod leaves `end`
            // where it started if it converts nothing, which marks the text as failed. It expects
            // the decimal point of the current locale.
            value.number = std::strtod(in.c_str() + at, &end);
            if (end == in.c_str() + at) failed = true;
            at = static_cast<size_t>(end - in.c_str());
        }
        return value;
    }
};

// Text after the first value is ignored. On failure `value` may hold the part read so far, so use
// it only when this returns true.
static bool parse_json(const std::string& text, Json& value) {
    JsonReader reader{text};
    value = reader.read_value();
    return !reader.failed;
}

// True only if the command ended in time with status 0. `out` is filled once the command has
// started, even if it then fails or is stopped at the deadline.
static bool capture_command(const std::vector<std::string>& argv, const EnvEdits& edits, const std::string& folder,
                            std::string& out) {
    Child child = start_child(argv, edits, folder, "command");
    if (child.pid <= 0) return false;
    const bool ended = wait_for_exit(child, COMMAND_DEADLINE);
    if (!ended) stop_child(child);
    out = read_file(child.out_path);
    return ended && exit_status(child) == 0;
}

// SWAYSOCK directs swaymsg to this session's sway. A failed command and an unreadable answer both
// give false, which the start-up polls take as "not yet".
static bool sway_query(const WaylandSession& session, const char* type, Json& answer) {
    std::string out;
    if (!capture_command({"swaymsg", "-r", "-t", type}, {{"SWAYSOCK", session.ipc_socket}}, session.folder, out))
        return false;
    return parse_json(out, answer);
}

// swaymsg exits with a status other than 0 when sway rejects the command, so true means that sway
// accepted it.
bool sway_command(const WaylandSession& session, const std::string& command) {
    return run_command({"swaymsg", command}, {{"SWAYSOCK", session.ipc_socket}}, COMMAND_DEADLINE) == 0;
}

// Only root can hand sway to another user, so for others, or where there is no nobody account, the
// Owner goes back as it was constructed. getpwnam's result is storage that later lookups may
// overwrite, hence the ids are copied.
Owner compositor_owner() {
    Owner owner;
    if (geteuid() != 0) return owner;
    const struct passwd* const nobody = getpwnam("nobody");
    if (nobody == nullptr) return owner;
    owner.change = true;
    owner.uid = nobody->pw_uid;
    owner.gid = nobody->pw_gid;
    return owner;
}

// setpriv ends each helper with the test process, even one killed at its deadline.
static std::vector<std::string> compositor_command(const Owner& owner, const std::string& config) {
    std::vector<std::string> argv = {"setpriv", "--pdeathsig", "TERM"};
    if (owner.change) {
        // setpriv wants to be told what becomes of the supplementary groups when the group id
        // changes; clearing them leaves none of root's.
        argv.insert(argv.end(),
                    {"--reuid", std::to_string(owner.uid), "--regid", std::to_string(owner.gid), "--clear-groups"});
    }
    argv.insert(argv.end(), {"sway", "-c", config});
    return argv;
}

static bool write_config(const std::string& path, const std::string& window_rule, const std::string& prefix) {
    std::ofstream out(path);
    // Positions are in layout units and modes in pixels: the first output takes OUTPUT_W units
    // however dense it is, so the second begins at x = OUTPUT_W. This line is written for sessions
    // with one output too, where it matches nothing.
    out << "output " << prefix << "2 mode " << SECOND_OUTPUT_W << "x" << SECOND_OUTPUT_H << " scale 1 position "
        << OUTPUT_W << " 0\n";
    // A buffer of less than the output's density would be scaled up smoothly, so it cannot
    // pass for a sharp one.
    out << "output " << prefix << "1 mode " << OUTPUT_W * OUTPUT_SCALE << "x" << OUTPUT_H * OUTPUT_SCALE << " scale "
        << OUTPUT_SCALE << " scale_filter linear\n"
        << "default_border none\n"
        << "default_floating_border none\n"
        << "xwayland disable\n"
        << window_rule << "\n";
    return static_cast<bool>(out);
}

// The socket names sway picked inside the session's own folder.
static void find_sockets(WaylandSession& session) {
    // With an error code, a folder that cannot be opened gives an empty loop instead of an
    // exception, and the caller's poll looks again.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(session.folder, ignored)) {
        // libwayland puts a lock file beside its socket, such as wayland-1.lock for wayland-1. It
        // has the same prefix, and only this test keeps it from being taken for the display.
        if (!entry.is_socket(ignored)) continue;
        const std::string name = entry.path().filename().string();
        // The bare name is enough for clients, which are given the folder as XDG_RUNTIME_DIR;
        // SWAYSOCK needs the whole path.
        if (name.rfind("wayland-", 0) == 0) session.display = name;
        if (name.rfind("sway-ipc.", 0) == 0) session.ipc_socket = entry.path().string();
    }
}

// The number of outputs must match, but only the first is checked for scale and size. Its rect is
// in layout units, so it is compared with OUTPUT_W and OUTPUT_H without the scale.
static bool output_is_ready(const WaylandSession& session, const int32_t count, const std::string& prefix) {
    Json outputs;
    if (!sway_query(session, "get_outputs", outputs) || outputs.kind != Json::ARRAY ||
        outputs.items.size() != static_cast<size_t>(count))
        return false;
    for (const Json& output : outputs.items) {
        if (output.string("name") != prefix + "1") continue;
        const Json* const rect = output.member("rect");
        const Json* const scale = output.member("scale");
        return rect != nullptr && scale != nullptr && scale->number == OUTPUT_SCALE &&
               rect->integer("width") == OUTPUT_W && rect->integer("height") == OUTPUT_H;
    }
    return false;
}

// A keymap has reached the seat once its keyboard names a layout, even an unnamed one.
static bool seat_has_keymap(const WaylandSession& session) {
    Json seats;
    if (!sway_query(session, "get_seats", seats) || seats.kind != Json::ARRAY) return false;
    for (const Json& seat : seats.items) {
        const Json* const devices = seat.member("devices");
        if (devices == nullptr) continue;
        for (const Json& device : devices->items) {
            const Json* const layouts = device.member("xkb_layout_names");
            if (device.string("type") == "keyboard" && layouts != nullptr && !layouts->items.empty()) return true;
        }
    }
    return false;
}

// A deadline of zero makes the wait a single look, so polls can call this on every turn.
bool still_running(Child& child) { return !wait_for_exit(child, milliseconds(0)); }

// sway's wayland backend makes each output a window of the host's, and the host floats them at
// the size of their modes, larger than its own output, side by side: sway 1.7 draws no output
// whose window the host covers, and tells no client it is on it.
const char* const NESTED_OUTPUTS_RULE =
    "floating_maximum_size -1 x -1\n"
    "for_window [app_id=\"wlroots\"] floating enable\n"
    "for_window [title=\"wlroots - WL-1\"] move position 0 0\n"
    "for_window [title=\"wlroots - WL-2\"] move position 800 0";

// An empty result means the session is ready; any other says what failed. A failed start leaves
// its folder and children in `session`, so stop_wayland_session is needed after it as well. With a
// `host`, sway runs as a client of that session, which must stay up as long as this one.
std::string start_wayland_session(WaylandSession& session, const std::string& window_rule, const int32_t outputs,
                                  const WaylandSession* const host) {
    session.folder = make_temp_folder();
    if (session.folder.empty()) return "no temporary folder";
    const Owner owner = compositor_owner();
    const std::string config = session.folder + "/sway.config";
    // sway names its outputs after the backend, as in WL-1 or HEADLESS-1. The config and the
    // readiness check must use the same prefix, or the check would never find the first output.
    const std::string prefix = host != nullptr ? "WL-" : "HEADLESS-";
    if (!write_config(config, window_rule, prefix)) return "could not write " + config;
    // A runtime folder must belong to its user, mode 0700, which mkdtemp gives.
    if (owner.change && chown(session.folder.c_str(), owner.uid, owner.gid) != 0)
        return "could not hand over the folder";

    // The pixman renderer draws in software, so no GPU is needed, and sway would otherwise refuse
    // to start without input devices. The variables unset here could tie it to a session the tests
    // themselves run in.
    EnvEdits edits = {{"XDG_RUNTIME_DIR", session.folder},
                      {"HOME", session.folder},
                      {"WLR_RENDERER", "pixman"},
                      {"WLR_LIBINPUT_NO_DEVICES", "1"},
                      {"WAYLAND_DEBUG", std::nullopt},
                      {"DISPLAY", std::nullopt},
                      {"SWAYSOCK", std::nullopt}};
    if (host != nullptr) {
        // The host's socket is given as a whole path because XDG_RUNTIME_DIR already names the new
        // session's folder, where a bare name would be looked up.
        edits.insert(edits.end(),
                     {{"WLR_BACKENDS", "wayland"},
                      {"WLR_WL_OUTPUTS", std::to_string(outputs)},
                      {"WAYLAND_DISPLAY", host->folder + "/" + host->display}});
    } else {
        edits.insert(edits.end(),
                     {{"WLR_BACKENDS", "headless"},
                      {"WLR_HEADLESS_OUTPUTS", std::to_string(outputs)},
                      {"WAYLAND_DISPLAY", std::nullopt}});
    }
    session.compositor = start_child(compositor_command(owner, config), edits, session.folder, "sway");
    if (session.compositor.pid <= 0) return "could not start sway";
    // The sockets appear some time after the start, so each turn looks for them again before
    // asking sway anything. A sway that has died ends the wait early, and the check after it tells
    // that from success.
    const bool listening = wait_until(START_DEADLINE, [&] {
        find_sockets(session);
        return !still_running(session.compositor) ||
               (!session.display.empty() && !session.ipc_socket.empty() && output_is_ready(session, outputs, prefix));
    });
    if (!listening || !still_running(session.compositor))
        return "sway did not come up with a " + std::to_string(OUTPUT_W) + " x " + std::to_string(OUTPUT_H) +
               " output at scale " + std::to_string(OUTPUT_SCALE) +
               "; its stderr: " + read_file(session.compositor.err_path);

    // This must come after the wait above: the client environment is built from the display name
    // found there.
    session.keyboard = start_child({"setpriv", "--pdeathsig", "TERM", "wtype", "-k", KEEPER_KEY, "-s", KEEPER_SLEEP_MS},
                                   wayland_client_env(session),
                                   session.folder,
                                   "keyboard");
    if (session.keyboard.pid <= 0) return "could not start wtype";
    // Returning only once the seat has the keymap is what lets callers open a window straight
    // away.
    if (!wait_until(START_DEADLINE, [&] { return !still_running(session.keyboard) || seat_has_keymap(session); }) ||
        !still_running(session.keyboard))
        return "the seat got no keyboard with a keymap; wtype's stderr: " + read_file(session.keyboard.err_path);
    return std::string();
}

// The keeper is a client of the compositor and so goes first; the folder holds the sockets in use
// and goes last.
void stop_wayland_session(WaylandSession& session) {
    stop_child(session.keyboard);
    stop_child(session.compositor);
    remove_folder(session.folder);
    session.folder.clear();
}

// DISPLAY is unset so that a client cannot turn to an X server instead.
EnvEdits wayland_client_env(const WaylandSession& session) {
    return {{"XDG_RUNTIME_DIR", session.folder}, {"WAYLAND_DISPLAY", session.display}, {"DISPLAY", std::nullopt}};
}

// Searches depth first and stops at the first window of the process, leaving `window` untouched if
// there is none. `pid` must not be 0, since a container without a pid also reads as 0.
static bool find_window(const Json& node, pid_t pid, SwayWindow& window) {
    const std::string type = node.string("type");
    if ((type == "con" || type == "floating_con") && node.integer("pid") == pid) {
        const Json* const rect = node.member("rect");
        const Json* const content = node.member("window_rect");
        if (rect == nullptr || content == nullptr) return false;
        window.found = true;
        window.floating = type == "floating_con";
        const Json* const focused = node.member("focused");
        window.focused = focused != nullptr && focused->kind == Json::BOOLEAN && focused->boolean;
        // window_rect is relative to the container's rect: a rect at x 100 with content at x 2
        // puts the window at 102. Taking the size from the content leaves out borders.
        window.x = rect->integer("x") + content->integer("x");
        window.y = rect->integer("y") + content->integer("y");
        window.width = content->integer("width");
        window.height = content->integer("height");
        return true;
    }
    // sway lists floating windows apart from tiled ones, so both lists are followed at every
    // level.
    for (const char* list : {"nodes", "floating_nodes"}) {
        const Json* const children = node.member(list);
        if (children == nullptr) continue;
        for (const Json& child : children->items) {
            if (find_window(child, pid, window)) return true;
        }
    }
    return false;
}

// A window that is not there and a sway that does not answer look the same: `found` is not set.
// The place is that of one moment, so ask again after anything that may move the window.
SwayWindow sway_window_of(const WaylandSession& session, pid_t pid) {
    SwayWindow window;
    Json tree;
    if (sway_query(session, "get_tree", tree)) find_window(tree, pid, window);
    return window;
}

// Binary PPM: "P6", width, height, the largest value, one blank, then RGB bytes.
bool parse_ppm(const std::string& data, Shot& shot) {
    std::istringstream header(data);
    std::string magic;
    int32_t width = 0;
    int32_t height = 0;
    int32_t largest = 0;
    header >> magic >> width >> height >> largest;
    // A largest value of 255 means one byte per colour; above that PPM uses two, which the loop
    // below could not read.
    if (!header || magic != "P6" || largest != 255 || width <= 0 || height <= 0) return false;
    // tellg stands on the one blank after the largest value. In "P6\n2 1\n255\n" that is 10, so
    // the pixels start at 11.
    const size_t start = static_cast<size_t>(header.tellg()) + 1;
    const size_t count = static_cast<size_t>(width) * height;
    // A 2 x 1 picture starting at 11 needs 17 bytes. A file cut short is refused before `shot` is
    // touched; bytes beyond the pixels are ignored.
    if (data.size() < start + count * 3) return false;
    shot.width = width;
    shot.height = height;
    shot.pixels.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const size_t at = start + i * 3;
        // char may be signed, and the casts bring a byte such as 0xFF back to 255 instead of -1.
        shot.pixels[i] =
            Rgb{static_cast<uint8_t>(data[at]), static_cast<uint8_t>(data[at + 1]), static_cast<uint8_t>(data[at + 2])};
    }
    return true;
}

// The region is in layout units while the picture has the output's density, so a window 664 wide
// gives a shot of 664 * OUTPUT_SCALE. Each call writes the same file, so calls for one session
// must not overlap.
bool wayland_screenshot(const WaylandSession& session, const SwayWindow& window, Shot& shot) {
    if (!window.found || window.width <= 0 || window.height <= 0) return false;
    const std::string path = session.folder + "/shot.ppm";
    const std::string region = std::to_string(window.x) + "," + std::to_string(window.y) + " " +
                               std::to_string(window.width) + "x" + std::to_string(window.height);
    if (run_command({"grim", "-t", "ppm", "-g", region, path}, wayland_client_env(session), COMMAND_DEADLINE) != 0 ||
        !parse_ppm(read_file(path), shot))
        return false;
    keep_shot(shot, "grim");
    return true;
}

// Each wtype brings a keymap of its own, which the compositor hands the game before the first
// event from it. SDL before 2.26 reads a new keymap into its key table only on a modifiers event,
// so without one the key would reach the game as the old table's key for its code (wtype's
// first code is Escape's): a Shift tap first makes the modifiers change twice.
bool wayland_press(const WaylandSession& session, const char* key) {
    // wtype acts on its options in order: -M presses Shift and -m releases it, so the key itself
    // arrives unshifted.
    return run_command(
               {"wtype", "-M", "shift", "-m", "shift", "-k", key}, wayland_client_env(session), COMMAND_DEADLINE) == 0;
}
