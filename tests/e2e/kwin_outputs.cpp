// SPDX-License-Identifier: MIT
// KWin's outputs through its output-management protocol, as Plasma's display settings change
// them: `kwin_outputs` prints one line per output, "NAME X Y ENABLED SCALE WIDTH HEIGHT MHZ"
// (the current mode's pixels and refresh), then each mode "  mode WIDTH HEIGHT MHZ";
// `kwin_outputs NAME on|off [SCALE]` turns an output on or off, at a scale, and exits 0 once
// KWin has applied it.
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "kde-output-device-v2-client-protocol.h"
#include "kde-output-management-v2-client-protocol.h"

namespace {

// Mirrors KWin's outputs into a State filled by Wayland listeners, then either prints it or sends
// one configuration and waits for the verdict. The registry callback adds a Device for each
// output, whose own events fill it and add a Mode for each mode. Each listener writes through the
// pointer it was registered with, so these objects must stay in place until the proxies are
// destroyed. main runs its roundtrips before anything reads the State, and disconnects last
// whatever the outcome.
struct Mode {
    kde_output_device_mode_v2* proxy = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t refresh = 0;
};

struct Device {
    kde_output_device_v2* proxy = nullptr;
    std::string name;
    int32_t x = 0;
    int32_t y = 0;
    int32_t enabled = 0;
    double scale = 1;
    // Compared with each Mode's proxy when printing; null until the output names its current mode.
    kde_output_device_mode_v2* current = nullptr;
    std::deque<Mode> modes;  // a deque keeps each listener's address
};

// Shared by the registry and configuration listeners as their user data, so it has to outlive
// both; main keeps it on its stack.
struct State {
    kde_output_management_v2* management = nullptr;
    std::deque<Device> devices;
    int answer = 0;  // 1 applied, -1 failed
};

// Only the events of the versions bound below ever come; a newer release's protocol names more.
void mode_size(void* data, kde_output_device_mode_v2*, int32_t w, int32_t h) {
    static_cast<Mode*>(data)->width = w;
    static_cast<Mode*>(data)->height = h;
}
void mode_refresh(void* data, kde_output_device_mode_v2*, int32_t refresh) {
    static_cast<Mode*>(data)->refresh = refresh;
}
// Also takes the removed event, so a withdrawn mode stays listed and its proxy is still destroyed
// in disconnect.
void mode_nothing(void*, kde_output_device_mode_v2*) {}

// Members are assigned by name, so the code doesn't depend on their order in the generated header.
// Those not named stay null.
kde_output_device_mode_v2_listener mode_listener() {
    kde_output_device_mode_v2_listener l{};
    l.size = mode_size;
    l.refresh = mode_refresh;
    l.preferred = mode_nothing;
    l.removed = mode_nothing;
    return l;
}
const kde_output_device_mode_v2_listener MODE_LISTENER = mode_listener();

void device_geometry(void* data, kde_output_device_v2*, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char*,
                     const char*, int32_t) {
    static_cast<Device*>(data)->x = x;
    static_cast<Device*>(data)->y = y;
}
void device_current_mode(void* data, kde_output_device_v2*, kde_output_device_mode_v2* mode) {
    static_cast<Device*>(data)->current = mode;
}
void device_mode(void* data, kde_output_device_v2*, kde_output_device_mode_v2* proxy) {
    // The listener has to be attached inside this handler: the mode's size and refresh follow as
    // events on the new proxy, and libwayland drops events for a proxy without a listener.
    Mode& mode = static_cast<Device*>(data)->modes.emplace_back();
    mode.proxy = proxy;
    kde_output_device_mode_v2_add_listener(proxy, &MODE_LISTENER, &mode);
}
void device_done(void*, kde_output_device_v2*) {}
void device_scale(void* data, kde_output_device_v2*, wl_fixed_t factor) {
    // Wayland's fixed-point numbers carry 8 fractional bits: a factor of 384 becomes 384 / 256 =
    // 1.5.
    static_cast<Device*>(data)->scale = wl_fixed_to_double(factor);
}
void device_string(void*, kde_output_device_v2*, const char*) {}
void device_enabled(void* data, kde_output_device_v2*, int32_t enabled) {
    static_cast<Device*>(data)->enabled = enabled;
}
// Stands in for the unused events that carry one unsigned value. libwayland aborts when an event
// arrives for a null listener entry, so even ignored events need a function.
void device_uint(void*, kde_output_device_v2*, uint32_t) {}
void device_name(void* data, kde_output_device_v2*, const char* name) { static_cast<Device*>(data)->name = name; }

kde_output_device_v2_listener device_listener() {
    kde_output_device_v2_listener l{};
    l.geometry = device_geometry;
    l.current_mode = device_current_mode;
    l.mode = device_mode;
    l.done = device_done;
    l.scale = device_scale;
    l.edid = device_string;
    l.enabled = device_enabled;
    l.uuid = device_string;
    l.serial_number = device_string;
    l.eisa_id = device_string;
    l.capabilities = device_uint;
    l.overscan = device_uint;
    l.vrr_policy = device_uint;
    l.rgb_range = device_uint;
    l.name = device_name;
    return l;
}
const kde_output_device_v2_listener DEVICE_LISTENER = device_listener();

void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    auto* const state = static_cast<State*>(data);
    // Binding at exactly 2, even where KWin offers more, keeps later events from reaching the null
    // entries of the listener.
    if (std::strcmp(interface, kde_output_device_v2_interface.name) == 0 && version >= 2) {
        Device& device = state->devices.emplace_back();
        device.proxy =
            static_cast<kde_output_device_v2*>(wl_registry_bind(registry, name, &kde_output_device_v2_interface, 2));
        kde_output_device_v2_add_listener(device.proxy, &DEVICE_LISTENER, &device);
    } else if (std::strcmp(interface, kde_output_management_v2_interface.name) == 0) {
        state->management = static_cast<kde_output_management_v2*>(
            wl_registry_bind(registry, name, &kde_output_management_v2_interface, 1));
    }
}
void global_remove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener REGISTRY_LISTENER = {global, global_remove};

// Either handler ends the wait in list_or_change by making answer nonzero.
void applied(void* data, kde_output_configuration_v2*) { static_cast<State*>(data)->answer = 1; }
void failed(void* data, kde_output_configuration_v2*) { static_cast<State*>(data)->answer = -1; }

kde_output_configuration_v2_listener configuration_listener() {
    kde_output_configuration_v2_listener l{};
    l.applied = applied;
    l.failed = failed;
    return l;
}
const kde_output_configuration_v2_listener CONFIGURATION_LISTENER = configuration_listener();

void print(const State& state) {
    for (const Device& device : state.devices) {
        const Device* const d = &device;
        // Stays null when no mode matches, and the line then ends in 0 0 0, keeping its eight
        // fields.
        const Mode* current = nullptr;
        for (const Mode& m : d->modes) {
            if (m.proxy == d->current) current = &m;
        }
        std::printf("%s %d %d %d %g %d %d %d\n",
                    d->name.c_str(),
                    d->x,
                    d->y,
                    d->enabled,
                    d->scale,
                    current != nullptr ? current->width : 0,
                    current != nullptr ? current->height : 0,
                    current != nullptr ? current->refresh : 0);
        for (const Mode& m : d->modes) std::printf("  mode %d %d %d\n", m.width, m.height, m.refresh);
    }
}

// Prints the outputs, or applies the one change asked for; the status to exit with.
int list_or_change(wl_display* display, State& state, int argc, char** argv) {
    if (argc == 1) {
        print(state);
        return 0;
    }
    // Listing has already returned, so only a change needs the management global. A lone NAME,
    // with argc 2, also ends here with status 2.
    if (argc < 3 || state.management == nullptr) {
        std::fprintf(stderr, "usage: kwin_outputs [NAME on|off [SCALE]] (needs KWin's output management)\n");
        return 2;
    }
    Device* target = nullptr;
    for (Device& d : state.devices) {
        if (d.name == argv[1]) target = &d;
    }
    if (target == nullptr) {
        std::fprintf(stderr, "kwin_outputs: no output %s\n", argv[1]);
        return 1;
    }
    // The configuration only collects settings; nothing changes on the outputs until apply is
    // sent, so enabling and scale take effect together.
    kde_output_configuration_v2* const config = kde_output_management_v2_create_configuration(state.management);
    kde_output_configuration_v2_add_listener(config, &CONFIGURATION_LISTENER, &state);
    // Only the exact word "on" gives 1; any other word turns the output off.
    kde_output_configuration_v2_enable(config, target->proxy, std::strcmp(argv[2], "on") == 0 ? 1 : 0);
    // Without a SCALE argument no scale request is sent. "1.5" becomes 1.5 * 256 = 384 on the
    // wire.
    if (argc > 3) kde_output_configuration_v2_scale(config, target->proxy, wl_fixed_from_double(std::atof(argv[3])));
    kde_output_configuration_v2_apply(config);
    // Dispatch flushes the requests and blocks for events, which may be unrelated ones, hence the
    // loop. A lost connection returns -1 with answer still 0, which is reported below as a change
    // not applied.
    while (state.answer == 0 && wl_display_dispatch(display) != -1) {
    }
    // Frees only the client's side and sends no request to KWin.
    wl_proxy_destroy(reinterpret_cast<wl_proxy*>(config));
    if (state.answer != 1) {
        std::fprintf(stderr, "kwin_outputs: KWin did not apply the change\n");
        return 1;
    }
    return 0;
}

// Every proxy before the connection, so that a sanitizer build's leak check passes it.
void disconnect(wl_display* display, wl_registry* registry, State& state) {
    // Modes go before the device that announced them, while the Mode and Device entries holding
    // the proxies still exist.
    for (Device& d : state.devices) {
        for (Mode& m : d.modes) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(m.proxy));
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(d.proxy));
    }
    if (state.management != nullptr) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(state.management));
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
}

}  // namespace

int main(int argc, char** argv) {
    wl_display* const display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "kwin_outputs: no Wayland display\n");
        return 1;
    }
    State state;
    wl_registry* const registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &REGISTRY_LISTENER, &state);
    // The globals, then each output's description, then each mode's.
    for (int i = 0; i < 3; ++i) wl_display_roundtrip(display);
    // The status is held back so that disconnect also runs after a usage error or a refused
    // change.
    const int status = list_or_change(display, state, argc, argv);
    disconnect(display, registry, state);
    return status;
}
