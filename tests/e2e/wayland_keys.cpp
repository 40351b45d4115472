// SPDX-License-Identifier: MIT
// Presses and releases each evdev key code given, through a virtual keyboard whose keymap is
// the named xkb layouts' own, with the given layout active:
//   wayland_keys LAYOUTS GROUP CODE...
// A keymap such as wtype's, which names no layout, is taken by SDL for a virtual keyboard's
// and read as US whatever it holds. Exits 0 once the compositor has taken every event.
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// The protocol's XML ships in no Debian package: its two interfaces as wayland-scanner would
// write them.
extern const wl_interface VIRTUAL_KEYBOARD;
const wl_interface* CREATE_TYPES[] = {&wl_seat_interface, &VIRTUAL_KEYBOARD};
const wl_interface* NO_TYPES[] = {nullptr, nullptr, nullptr, nullptr};
const wl_message MANAGER_REQUESTS[] = {{"create_virtual_keyboard", "on", CREATE_TYPES}};
const wl_interface VIRTUAL_KEYBOARD_MANAGER = {"zwp_virtual_keyboard_manager_v1", 1, 1, MANAGER_REQUESTS, 0, nullptr};
const wl_message KEYBOARD_REQUESTS[] = {
    {"keymap", "uhu", NO_TYPES},
    {"key", "uuu", NO_TYPES},
    {"modifiers", "uuuu", NO_TYPES},
    {"destroy", "", NO_TYPES},
};
const wl_interface VIRTUAL_KEYBOARD = {"zwp_virtual_keyboard_v1", 1, 4, KEYBOARD_REQUESTS, 0, nullptr};
enum : uint32_t { KEYMAP, KEY, MODIFIERS, DESTROY };

constexpr uint32_t RELEASED = 0;
constexpr uint32_t PRESSED = 1;
constexpr uint32_t KEYMAP_FORMAT_XKB_V1 = 1;

wl_seat* seat = nullptr;
wl_proxy* manager = nullptr;

void on_global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    if (strcmp(interface, wl_seat_interface.name) == 0 && seat == nullptr) {
        seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (strcmp(interface, VIRTUAL_KEYBOARD_MANAGER.name) == 0) {
        manager = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &VIRTUAL_KEYBOARD_MANAGER, 1));
    }
}

void on_global_remove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener REGISTRY_LISTENER = {on_global, on_global_remove};

// The keymap's text in a file of its own, as the protocol passes it.
int keymap_file(const char* layouts, uint32_t& size) {
    xkb_context* const context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names = {nullptr, "pc105", layouts, nullptr, nullptr};
    xkb_keymap* const keymap =
        context != nullptr ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
    char* const text = keymap != nullptr ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
    int fd = -1;
    if (text != nullptr) {
        size = static_cast<uint32_t>(strlen(text) + 1);
        fd = memfd_create("keymap", MFD_CLOEXEC);
        if (fd >= 0 && write(fd, text, size) != static_cast<ssize_t>(size)) {
            close(fd);
            fd = -1;
        }
    }
    free(text);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    return fd;
}

uint32_t now_ms() {
    timespec t = {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint32_t>(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: wayland_keys LAYOUTS GROUP CODE...\n");
        return 2;
    }
    uint32_t size = 0;
    const int keymap = keymap_file(argv[1], size);
    if (keymap < 0) {
        fprintf(stderr, "wayland_keys: no keymap for the layouts %s\n", argv[1]);
        return 1;
    }
    wl_display* const display = wl_display_connect(nullptr);
    if (display == nullptr) {
        fprintf(stderr, "wayland_keys: no Wayland display\n");
        return 1;
    }
    wl_registry* const registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &REGISTRY_LISTENER, nullptr);
    wl_display_roundtrip(display);
    if (seat == nullptr || manager == nullptr) {
        fprintf(stderr, "wayland_keys: the compositor offers no seat or no %s\n", VIRTUAL_KEYBOARD_MANAGER.name);
        wl_display_disconnect(display);
        return 1;
    }
    wl_proxy* const keyboard = wl_proxy_marshal_constructor(manager, 0, &VIRTUAL_KEYBOARD, seat, nullptr);
    wl_proxy_marshal(keyboard, KEYMAP, KEYMAP_FORMAT_XKB_V1, keymap, size);
    close(keymap);
    const auto group = static_cast<uint32_t>(strtoul(argv[2], nullptr, 10));
    wl_proxy_marshal(keyboard, MODIFIERS, 0U, 0U, 0U, group);
    for (int i = 3; i < argc; ++i) {
        const auto code = static_cast<uint32_t>(strtoul(argv[i], nullptr, 10));
        wl_proxy_marshal(keyboard, KEY, now_ms(), code, PRESSED);
        wl_proxy_marshal(keyboard, KEY, now_ms(), code, RELEASED);
    }
    const bool delivered = wl_display_roundtrip(display) >= 0;
    wl_proxy_marshal(keyboard, DESTROY);
    wl_proxy_destroy(keyboard);
    wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return delivered ? 0 : 1;
}
