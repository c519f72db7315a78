#include "shell_window_x11.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <thread>

namespace melvora::x11 {

namespace {

Window find(Display* dpy, const std::string& title) {
    Window root = DefaultRootWindow(dpy), parent = 0, *kids = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(dpy, root, &root, &parent, &kids, &n) == 0) return 0;
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    const Atom net_name = XInternAtom(dpy, "_NET_WM_NAME", False);
    for (unsigned i = 0; i < n && found == 0; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(dpy, kids[i], net_name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
                Success &&
            data != nullptr) {
            if (std::string(reinterpret_cast<char*>(data), count) == title) found = kids[i];
            XFree(data);
        }
    }
    if (kids != nullptr) XFree(kids);
    return found;
}

}  // namespace

std::optional<TopLevel> wait_for_window(const std::string& title, double seconds) {
    Display* dpy = XOpenDisplay(nullptr);
    if (dpy == nullptr) return std::nullopt;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::optional<TopLevel> out;
    while (!out && std::chrono::steady_clock::now() < end) {
        if (Window w = find(dpy, title)) {
            XWindowAttributes a{};
            XGetWindowAttributes(dpy, w, &a);
            if (a.map_state == IsViewable) {
                TopLevel t{w, a.width, a.height, 0, 0};
                XSizeHints hints{};
                long supplied = 0;
                if (XGetWMNormalHints(dpy, w, &hints, &supplied) != 0 && (hints.flags & PMinSize) != 0) {
                    t.min_width = hints.min_width;
                    t.min_height = hints.min_height;
                }
                out = t;
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    XCloseDisplay(dpy);
    return out;
}

bool request_close(unsigned long id) {
    Display* dpy = XOpenDisplay(nullptr);
    if (dpy == nullptr) return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = id;
    e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(dpy, id, False, NoEventMask, &e) != 0;
    XFlush(dpy);
    XCloseDisplay(dpy);
    return sent;
}

}  // namespace melvora::x11
