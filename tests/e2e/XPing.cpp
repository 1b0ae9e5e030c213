// Waits until a program's X window has handled everything sent to it so far: sends it the
// window manager's ping (_NET_WM_PING) and waits for the answer, several times over. The toolkit
// answers a ping while it reads its events; a key it read in the same pass is handled after
// that, and what the handler posts once more after that. So the third answer comes only once
// the program has handled, and acted on, the keys sent before the first ping.
// Usage: XPing WINDOW_ID [ROUNDS]. Exit 0 when every ping is answered, 1 when one is not within
// ten seconds, 2 on a usage error.

#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// Waits for the answer to ping number serial on the root window, up to the deadline.
bool Answered(xcb_connection_t* connection, xcb_atom_t protocols, xcb_atom_t ping,
              std::uint32_t serial, std::chrono::steady_clock::time_point deadline) {
    while (std::chrono::steady_clock::now() < deadline) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            bool match = false;
            if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                match = message->type == protocols && message->data.data32[0] == ping &&
                        message->data.data32[1] == serial;
            }
            std::free(event);
            if (match) {
                return true;
            }
        }
        if (xcb_connection_has_error(connection)) {
            return false;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd watch{xcb_get_file_descriptor(connection), POLLIN, 0};
        ::poll(&watch, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
    }
    return false;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s WINDOW_ID [ROUNDS]\n", argv[0]);
        return 2;
    }
    const auto window = static_cast<xcb_window_t>(std::stoul(argv[1], nullptr, 0));
    const int rounds = argc == 3 ? std::atoi(argv[2]) : 3;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "cannot connect to the X server\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // The answer goes to the root window, to whoever listens there for changes of its structure.
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t protocols = Atom(connection, "WM_PROTOCOLS");
    const xcb_atom_t ping = Atom(connection, "_NET_WM_PING");

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int round = 1; round <= rounds; ++round) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = protocols;
        message.data.data32[0] = ping;
        message.data.data32[1] = static_cast<std::uint32_t>(round);  // stands for the time
        message.data.data32[2] = window;
        xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(connection);
        if (!Answered(connection, protocols, ping, static_cast<std::uint32_t>(round), deadline)) {
            std::fprintf(stderr, "the window did not answer ping %d\n", round);
            xcb_disconnect(connection);
            return 1;
        }
    }
    xcb_disconnect(connection);
    return 0;
}
