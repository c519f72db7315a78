#include "shell_window_x11.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <malloc.h>
#include <spawn.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace melvora::x11 {

namespace {

using DisplayPtr = std::unique_ptr<Display, int (*)(Display*)>;

// A window that goes away while it is looked at raises an X error: not a reason to end the test.
int ignore_error(Display*, XErrorEvent*) { return 0; }

DisplayPtr open_display() {
    XSetErrorHandler(ignore_error);
    return DisplayPtr(XOpenDisplay(nullptr), XCloseDisplay);
}

std::optional<std::string> net_wm_name(Display* dpy, Window w) {
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    const Atom net_name = XInternAtom(dpy, "_NET_WM_NAME", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, w, net_name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) != Success ||
        data == nullptr) {
        return std::nullopt;
    }
    std::string out(reinterpret_cast<char*>(data), count);
    XFree(data);
    return out;
}

/// Runs xdotool with these arguments and waits for it; true when it ends with 0.
bool xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Window find(Display* dpy, const std::string& title) {
    Window root = DefaultRootWindow(dpy), parent = 0, *kids = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(dpy, root, &root, &parent, &kids, &n) == 0) return 0;
    for (unsigned i = 0; i < n && found == 0; ++i) {
        if (net_wm_name(dpy, kids[i]) == title) found = kids[i];
    }
    if (kids != nullptr) XFree(kids);
    return found;
}

}  // namespace

std::optional<TopLevel> wait_for_window(const std::string& title, double seconds) {
    DisplayPtr display = open_display();
    if (!display) return std::nullopt;
    Display* dpy = display.get();
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (Window w = find(dpy, title)) {
            XWindowAttributes a{};
            if (XGetWindowAttributes(dpy, w, &a) != 0 && a.map_state == IsViewable) {
                TopLevel t{w, a.width, a.height, 0, 0};
                XSizeHints hints{};
                long supplied = 0;
                if (XGetWMNormalHints(dpy, w, &hints, &supplied) != 0 && (hints.flags & PMinSize) != 0) {
                    t.min_width = hints.min_width;
                    t.min_height = hints.min_height;
                }
                return t;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

std::optional<std::string> window_title(unsigned long id) {
    DisplayPtr dpy = open_display();
    if (!dpy) return std::nullopt;
    return net_wm_name(dpy.get(), id);
}

bool wait_for_title(unsigned long id, const std::string& title, double seconds) {
    DisplayPtr dpy = open_display();
    if (!dpy) return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (net_wm_name(dpy.get(), id) == title) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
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

namespace {

/// Gives the window the keyboard focus, as a window manager does on a click.
bool click_focus(unsigned long id) {
    DisplayPtr dpy = open_display();
    if (!dpy) return false;
    XSetInputFocus(dpy.get(), id, RevertToParent, CurrentTime);
    XSync(dpy.get(), False);
    return true;
}

}  // namespace

bool resize(unsigned long id, int width, int height) {
    DisplayPtr dpy = open_display();
    if (!dpy) return false;
    XResizeWindow(dpy.get(), id, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(dpy.get(), False);
    return true;
}

bool click(unsigned long id, int x, int y, const std::string& held) {
    if (!click_focus(id)) return false;
    const std::string window = std::to_string(id);
    // xdotool's click waits its --delay (100 ms) after the last click too: nothing follows it here.
    if (held.empty())
        return xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "--delay", "0", "1"});
    return xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "keydown", held, "sleep",
                    "0.1", "click", "--delay", "0", "1", "sleep", "0.1", "keyup", held});
}

bool drag(unsigned long id, int x0, int y0, int x1, int y1, int steps) {
    if (!click_focus(id)) return false;
    const std::string window = std::to_string(id);
    std::vector<std::string> args{"mousemove", "--window", window, std::to_string(x0), std::to_string(y0),
                                  "sleep", "0.15", "mousedown", "1", "sleep", "0.15"};
    steps = std::max(steps, 1);
    for (int i = 1; i <= steps; ++i) {
        const int x = x0 + (x1 - x0) * i / steps, y = y0 + (y1 - y0) * i / steps;
        for (std::string a : {std::string("mousemove"), std::string("--window"), window, std::to_string(x),
                              std::to_string(y), std::string("sleep"), std::string("0.08")})
            args.push_back(std::move(a));
    }
    for (const char* a : {"sleep", "0.15", "mouseup", "1"}) args.emplace_back(a);
    return xdotool(std::move(args));
}

bool wheel(unsigned long id, int x, int y, int notches) {
    if (!click_focus(id)) return false;
    const std::string window = std::to_string(id);
    if (notches == 0) return xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y)});
    // The notches 50 ms apart, in one click command: each click of its own waited 100 ms more after it
    // (a scroll of 200 notches took 30 s).
    return xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "sleep", "0.05", "click",
                    "--repeat", std::to_string(std::abs(notches)), "--delay", "50", notches > 0 ? "4" : "5"});
}

namespace {

/// Runs `program` with these arguments and waits for it; true when it ends with 0.
bool run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

KeyboardLayout::KeyboardLayout(const std::string& layout) : display_(XOpenDisplay(nullptr)) {
    if (display_ == nullptr) return;
    // The server's keyboard description (setxkbmap -query), to put back as it was.
    if (FILE* query = popen("setxkbmap -query", "r")) {
        char line[512];
        std::vector<std::string> names(5);
        const char* keys[] = {"rules:", "model:", "layout:", "variant:", "options:"};
        while (std::fgets(line, sizeof line, query) != nullptr) {
            std::string l(line);
            for (std::size_t i = 0; i < names.size(); ++i) {
                if (l.rfind(keys[i], 0) != 0) continue;
                const std::size_t from = l.find_first_not_of(' ', std::string_view(keys[i]).size());
                names[i] = from == std::string::npos ? "" : l.substr(from, l.find_last_not_of("\n ") + 1 - from);
            }
        }
        if (pclose(query) == 0 && !names[2].empty()) {
            saved_ = {"setxkbmap", "-rules", names[0], "-model", names[1], "-layout", names[2], "-variant", names[3],
                      "-option", ""};
            if (!names[4].empty()) saved_.insert(saved_.end(), {"-option", names[4]});
        }
    }
    ok_ = run({"setxkbmap", layout});
}

KeyboardLayout::~KeyboardLayout() {
    if (saved_.empty() || !run(saved_)) (void)run({"setxkbmap", "us"});
    if (display_ != nullptr) XCloseDisplay(static_cast<Display*>(display_));
}

bool type_text(const std::string& text) { return xdotool({"type", "--delay", "15", "--", text}); }

bool press_key(const std::string& keysym) { return xdotool({"key", "--", keysym}); }

namespace {

// Each channel from its mask, scaled to 8 bits.
std::uint8_t channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const unsigned long max = mask >> shift;
    return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255 / max);
}

Image to_rgba(XImage* img) {
    Image out;
    out.width = img->width;
    out.height = img->height;
    out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
    std::uint8_t* p = out.rgba.data();
    // The usual 24-bit visual read straight from the bytes: XGetPixel per pixel costs the window
    // tests more processor time than the program they watch.
    if (img->bits_per_pixel == 32 && img->byte_order == LSBFirst && img->red_mask == 0xff0000 &&
        img->green_mask == 0xff00 && img->blue_mask == 0xff) {
        for (int y = 0; y < img->height; ++y) {
            const auto* row = reinterpret_cast<const std::uint8_t*>(img->data) + static_cast<std::ptrdiff_t>(y) * img->bytes_per_line;
            if constexpr (std::endian::native == std::endian::little) {
                // A pixel a word, blue and red swapped: the compiler does rows of them at once.
                for (int x = 0; x < img->width; ++x, row += 4, p += 4) {
                    std::uint32_t v = 0;
                    std::memcpy(&v, row, 4);
                    const std::uint32_t rgba = ((v >> 16) & 0xffu) | (v & 0xff00u) | ((v & 0xffu) << 16) | 0xff000000u;
                    std::memcpy(p, &rgba, 4);
                }
            } else {
                for (int x = 0; x < img->width; ++x, row += 4) {
                    *p++ = row[2];
                    *p++ = row[1];
                    *p++ = row[0];
                    *p++ = 255;
                }
            }
        }
        return out;
    }
    for (int y = 0; y < img->height; ++y) {
        for (int x = 0; x < img->width; ++x) {
            const unsigned long px = XGetPixel(img, x, y);
            *p++ = channel(px, img->red_mask);
            *p++ = channel(px, img->green_mask);
            *p++ = channel(px, img->blue_mask);
            *p++ = 255;
        }
    }
    return out;
}

/// The tests capture the window many times a second while they wait. One connection is kept, and
/// the server writes the pixels into shared memory (MIT-SHM) instead of sending them through the
/// socket: the copies and page faults of XGetImage were most of a window test's processor time.
class Capturer {
public:
    std::optional<Image> capture(unsigned long id) {
        const std::lock_guard lock(mutex_);
        if (!dpy_) {
            // Window-sized buffers come and go at a high rate: keep them in the heap.
            mallopt(M_MMAP_THRESHOLD, 32 << 20);
            mallopt(M_TRIM_THRESHOLD, 256 << 20);
            dpy_ = open_display();
            if (!dpy_) return std::nullopt;
            shm_ = XShmQueryExtension(dpy_.get()) == True;
        }
        Display* dpy = dpy_.get();
        XWindowAttributes a{};
        if (XGetWindowAttributes(dpy, id, &a) == 0 || a.map_state != IsViewable) return std::nullopt;
        if (shm_ && fit(a)) {
            if (XShmGetImage(dpy, id, image_, 0, 0, AllPlanes) == True) return to_rgba(image_);
            shm_ = false;  // refused (another host, say): the socket from now on
            release();
        }
        XImage* img = XGetImage(dpy, id, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                                AllPlanes, ZPixmap);
        if (img == nullptr) return std::nullopt;
        Image out = to_rgba(img);
        XDestroyImage(img);
        return out;
    }

private:
    /// A shared image of the window's size, visual and depth; false when none could be made.
    bool fit(const XWindowAttributes& a) {
        if (image_ != nullptr && image_->width == a.width && image_->height == a.height && depth_ == a.depth &&
            visual_ == a.visual)
            return true;
        release();
        Display* dpy = dpy_.get();
        image_ = XShmCreateImage(dpy, a.visual, static_cast<unsigned>(a.depth), ZPixmap, nullptr, &info_,
                                 static_cast<unsigned>(a.width), static_cast<unsigned>(a.height));
        if (image_ == nullptr) return false;
        info_.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image_->bytes_per_line) * image_->height, IPC_CREAT | 0600);
        if (info_.shmid < 0) {
            XDestroyImage(image_);
            image_ = nullptr;
            return false;
        }
        info_.shmaddr = image_->data = static_cast<char*>(shmat(info_.shmid, nullptr, 0));
        info_.readOnly = False;
        const bool attached = info_.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(dpy, &info_) == True;
        XSync(dpy, False);
        // Marked for removal now: it goes when both sides have let it go, also if the test is killed.
        shmctl(info_.shmid, IPC_RMID, nullptr);
        if (!attached) {
            if (info_.shmaddr != reinterpret_cast<char*>(-1)) shmdt(info_.shmaddr);
            image_->data = nullptr;
            XDestroyImage(image_);
            image_ = nullptr;
            return false;
        }
        depth_ = a.depth;
        visual_ = a.visual;
        attached_ = true;
        return true;
    }

    void release() {
        if (image_ == nullptr) return;
        if (attached_) XShmDetach(dpy_.get(), &info_);
        XSync(dpy_.get(), False);
        shmdt(info_.shmaddr);
        image_->data = nullptr;
        XDestroyImage(image_);
        image_ = nullptr;
        attached_ = false;
    }

    std::mutex mutex_;
    DisplayPtr dpy_{nullptr, XCloseDisplay};
    bool shm_ = false;
    XShmSegmentInfo info_{};
    XImage* image_ = nullptr;
    bool attached_ = false;
    int depth_ = 0;
    Visual* visual_ = nullptr;
};

}  // namespace

std::optional<Image> capture(unsigned long id) {
    // Kept for the life of the process: the server frees the segment when the connection ends.
    static Capturer* capturer = new Capturer;
    return capturer->capture(id);
}

}  // namespace melvora::x11
