// SPDX-License-Identifier: MIT
// Presses and releases each evdev key code given, through KWin's fake-input
// protocol: KWin offers no virtual-keyboard protocol, and the same keys reach
// KWin 5 and 6 whatever backend they run on. Exits 0 once KWin has taken every event.
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fake-input-client-protocol.h"

namespace {

// Turns each command-line argument into a press and a release request on KWin's fake-input global.
// The registry callback stores the bound global in one file-wide pointer, so the first roundtrip
// has to finish before main tests that pointer. The second roundtrip sends the queued keys and
// decides the exit status.
constexpr uint32_t KEYBOARD_KEY_SINCE = 4;
constexpr uint32_t RELEASED = 0;
constexpr uint32_t PRESSED = 1;

org_kde_kwin_fake_input* fake_input = nullptr;

// Runs during main's first roundtrip. An older global is skipped because binding above the offered
// version is a protocol error, which would end the connection.
void on_global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) != 0 || version < KEYBOARD_KEY_SINCE) return;
    fake_input = static_cast<org_kde_kwin_fake_input*>(
        wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, KEYBOARD_KEY_SINCE));
}

void on_global_remove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener REGISTRY_LISTENER = {on_global, on_global_remove};

}  // namespace

int main(int argc, char** argv) {
    wl_display* const display = wl_display_connect(nullptr);
    if (display == nullptr) {
        fprintf(stderr, "kwin_keys: no Wayland display\n");
        return 1;
    }
    wl_registry* const registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &REGISTRY_LISTENER, nullptr);
    wl_display_roundtrip(display);
    if (fake_input == nullptr) {
        fprintf(
            stderr, "kwin_keys: the compositor offers this client no org_kde_kwin_fake_input %u\n", KEYBOARD_KEY_SINCE);
        wl_display_disconnect(display);
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(fake_input, "quarantile end-to-end tests", "key presses");
    for (int i = 1; i < argc; ++i) {
        // Decimal evdev codes go out unshifted: "30" sends 30, without the 8 that X adds.
        const auto code = static_cast<uint32_t>(strtoul(argv[i], nullptr, 10));
        org_kde_kwin_fake_input_keyboard_key(fake_input, code, PRESSED);
        org_kde_kwin_fake_input_keyboard_key(fake_input, code, RELEASED);
    }
    // Requests may still sit in the client's buffer here. The roundtrip flushes them and waits for
    // the compositor's reply, and a broken connection gives -1.
    const bool delivered = wl_display_roundtrip(display) >= 0;
    org_kde_kwin_fake_input_destroy(fake_input);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return delivered ? 0 : 1;
}
