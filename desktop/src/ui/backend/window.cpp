/*
 * Opens a GLFW window with an OpenGL context and draws the toolkit's frames in it through ImGui.
 * GLFW's callbacks, run while `wait` handles events, queue toolkit events in `events_`;
 * `take_events` empties the queue, and `draw` passes the events it is given to the Context and
 * renders the result to the back buffer, which `present` shows. `draw` can skip a frame whose
 * digest equals the last one drawn, unless `must_draw_` was set by something the digest may miss.
 * Logical pixels become device pixels by the content scale times the application's scale. The
 * OpenGL work needs this window's context current.
 */
#include "ui/backend/window.hpp"

#include "ui/backend/keys.hpp"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl2.h>
#include <backends/imgui_impl_opengl3.h>

#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>

#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F  // OpenGL 1.2; Windows' own header stops at 1.1
#endif

namespace melvora::ui::backend {

namespace {

// Valid because `open` stores the Window's address before it installs a callback, and moving the
// unique_ptr does not move the Window.
Window* self(GLFWwindow* w) { return static_cast<Window*>(glfwGetWindowUserPointer(w)); }


// 16×16 hands: '#' outline, '.' fill, anything else transparent.
constexpr const char* kOpenHand[16] = {
    "      ##        ", "   ## #..###    ", "  #..##..#..#   ", "  #..##..#..# # ",
    "   #..#..#..##.#", "   #..#..#..#..#", " ## #.......#..#", "#..##..........#",
    "#...#.........# ", " #............# ", "  #...........# ", "  #..........#  ",
    "   #.........#  ", "    #........#  ", "     #......#   ", "     #......#   ",
};
constexpr const char* kClosedHand[16] = {
    "                ", "                ", "                ", "    ## ## ##    ",
    "   #..#..#..##  ", "   #.........#.#", "    #..........#", "   ##..........#",
    "  #...........# ", "  #...........# ", "  #..........#  ", "   #.........#  ",
    "    #........#  ", "     #......#   ", "     #......#   ", "                ",
};

// Reads exactly 16 rows of 16 characters without checking, so a changed drawing must keep that
// size. The hot spot (8, 8) is the middle of the hand. GLFW copies the pixels, so the local array
// may go; the result is null when the cursor cannot be made.
GLFWcursor* make_cursor(const char* const rows[16]) {
    unsigned char pixels[16 * 16 * 4];
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            unsigned char* p = pixels + (y * 16 + x) * 4;
            const char c = rows[y][x];
            const unsigned char v = c == '#' ? 0 : 255;
            p[0] = p[1] = p[2] = v;
            p[3] = (c == '#' || c == '.') ? 255 : 0;
        }
    }
    GLFWimage img{16, 16, pixels};
    return glfwCreateCursor(&img, 8, 8);
}

/// A digest of what a frame draws: its draw lists (vertices, indices, commands), the framebuffer's
/// size and the background it is cleared to. Two frames of the same digest draw the same pixels.
std::uint64_t drawing_of(const ImDrawData& d, int fw, int fh, const Color& background) {
    std::uint64_t h = 1469598103934665603ull;
    // Multiplying after each xor makes the result depend on the order of the values, not just on
    // which ones occur.
    const auto mix = [&h](std::size_t v) { h = (h ^ static_cast<std::uint64_t>(v)) * 1099511628211ull; };
    const auto bytes = [&mix](const void* p, std::size_t n) {
        mix(std::hash<std::string_view>{}(std::string_view(static_cast<const char*>(p), n)));
        // The length goes in as well, so that moving bytes from one buffer to the next changes the
        // digest.
        mix(n);
    };
    // Copied into a plain float array, so no padding between members gets into the hash.
    const float fields[] = {background.r, background.g,        background.b,        background.a,
                            d.DisplayPos.x, d.DisplayPos.y,    d.DisplaySize.x,     d.DisplaySize.y,
                            d.FramebufferScale.x, d.FramebufferScale.y};
    bytes(fields, sizeof fields);
    mix(static_cast<std::size_t>(fw));
    mix(static_cast<std::size_t>(fh));
    for (int i = 0; i < d.CmdListsCount; ++i) {
        const ImDrawList& list = *d.CmdLists[i];
        bytes(list.VtxBuffer.Data, static_cast<std::size_t>(list.VtxBuffer.Size) * sizeof(ImDrawVert));
        bytes(list.IdxBuffer.Data, static_cast<std::size_t>(list.IdxBuffer.Size) * sizeof(ImDrawIdx));
        for (const ImDrawCmd& c : list.CmdBuffer) {
            const float clip[] = {c.ClipRect.x, c.ClipRect.y, c.ClipRect.z, c.ClipRect.w};
            bytes(clip, sizeof clip);
            // A texture counts by its id, not its contents. New contents under an id seen before
            // would go unnoticed, which is why upload_fonts and texture_for set `must_draw_`.
            mix(reinterpret_cast<std::uintptr_t>(c.TextureId));
            mix(c.VtxOffset);
            mix(c.IdxOffset);
            mix(c.ElemCount);
            mix(reinterpret_cast<std::uintptr_t>(c.UserCallback));
        }
    }
    return h;
}

}  // namespace

// OpenGL textures by image id, kept until the window goes. The destructor needs the window's
// context current.
struct Window::Textures {
    std::unordered_map<std::uint64_t, unsigned> ids;
    ~Textures() {
        for (auto& [k, id] : ids) glDeleteTextures(1, &id);
    }
};

// Cursors by the integer value of MouseInteraction. A null entry stands for the default arrow.
struct Window::Cursors {
    std::unordered_map<int, GLFWcursor*> by_kind;
    ~Cursors() {
        for (auto& [k, c] : by_kind) {
            if (c != nullptr) glfwDestroyCursor(c);
        }
    }
};

// Returns null and sets `error` on failure; what was built by then is released by the destructor.
// The order matters: the OpenGL context comes first, then the ImGui context, its OpenGL backend,
// the fonts and last the callbacks, which use all of these.
std::unique_ptr<Window> Window::open(const WindowOptions& o, std::string& error) {
    if (glfwInit() == GLFW_FALSE) {
        error = "the windowing system is not available";
        return nullptr;
    }
    std::unique_ptr<Window> w(new Window());
    w->app_scale_ = o.scale;
    glfwWindowHint(GLFW_VISIBLE, o.visible ? GLFW_TRUE : GLFW_FALSE);
    // Has GLFW enlarge the requested size by the monitor's content scale.
    glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    const int width = static_cast<int>(o.size.width), height = static_cast<int>(o.size.height);
    w->window_ = glfwCreateWindow(width, height, o.title.c_str(), nullptr, nullptr);
    if (w->window_ == nullptr) {  // no 3.3 core profile: the software fallback with OpenGL 2.1
        // Drops the core profile and forward compatibility, which do not go with OpenGL 2.1. It
        // resets every hint, so the visibility has to be given again.
        glfwDefaultWindowHints();
        glfwWindowHint(GLFW_VISIBLE, o.visible ? GLFW_TRUE : GLFW_FALSE);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
        w->window_ = glfwCreateWindow(width, height, o.title.c_str(), nullptr, nullptr);
        // From here on this flag chooses ImGui's OpenGL 2 backend at start, font upload, drawing
        // and shutdown.
        w->gl3_ = false;
    }
    if (w->window_ == nullptr) {
        error = "the window or its OpenGL context cannot be created";
        return nullptr;
    }
    glfwMakeContextCurrent(w->window_);
    // Buffer swaps wait for the screen's refresh.
    glfwSwapInterval(1);
    glfwSetWindowSizeLimits(w->window_, static_cast<int>(o.min_size.width), static_cast<int>(o.min_size.height),
                            GLFW_DONT_CARE, GLFW_DONT_CARE);
    if (o.icon != nullptr && !o.icon->rgba.empty()) {
        // GLFWimage has no const pixel pointer, hence the cast; GLFW only reads the pixels and
        // copies them.
        GLFWimage icon{o.icon->width, o.icon->height, const_cast<unsigned char*>(o.icon->rgba.data())};
        glfwSetWindowIcon(w->window_, 1, &icon);
    }
    glfwSetWindowUserPointer(w->window_, w.get());
    float sx = 1, sy = 1;
    glfwGetWindowContentScale(w->window_, &sx, &sy);
    w->content_scale_ = sx;

    w->ctx_ = std::make_unique<Context>(w->content_scale_ * w->app_scale_);
    w->textures_ = std::make_unique<Textures>();
    w->cursors_ = std::make_unique<Cursors>();
    ImGui::SetCurrentContext(w->ctx_->imgui());
    ImGuiIO& io = ImGui::GetIO();
    // The clipboard functions below get this pointer back as their first argument. They capture
    // nothing, since ImGui takes plain function pointers.
    io.ClipboardUserData = w->window_;
    io.SetClipboardTextFn = [](void* u, const char* t) { glfwSetClipboardString(static_cast<GLFWwindow*>(u), t); };
    io.GetClipboardTextFn = [](void* u) { return glfwGetClipboardString(static_cast<GLFWwindow*>(u)); };
    const bool ok = w->gl3_ ? ImGui_ImplOpenGL3_Init("#version 330 core") : ImGui_ImplOpenGL2_Init();
    if (!ok) {
        error = "the OpenGL renderer cannot start";
        return nullptr;
    }
    w->upload_fonts();
    // The raw pointer is good for as long as the renderer lives: the window owns the Context and
    // resets it in its destructor.
    w->ctx_->renderer().set_texture_provider([win = w.get()](const ImageHandle& h) { return win->texture_for(h); });

    auto push = [](GLFWwindow* g, Event e) { self(g)->events_.push_back(std::move(e)); };
    // GLFW reports screen coordinates, which need not be framebuffer pixels, so they are converted
    // to device pixels first and then to logical ones. With a framebuffer twice the window's width
    // and a scale of 2, x = 300 stays 300; with equal widths and a scale of 1.5 it becomes 200. A
    // window of width 0 counts as 1:1 to avoid dividing by zero.
    glfwSetCursorPosCallback(w->window_, [](GLFWwindow* g, double x, double y) {
        Window* me = self(g);
        const float k = me->app_scale_ * me->content_scale_;
        int fw = 0, ww = 0, fh = 0, wh = 0;
        glfwGetFramebufferSize(g, &fw, &fh);
        glfwGetWindowSize(g, &ww, &wh);
        const float px = ww > 0 ? static_cast<float>(fw) / static_cast<float>(ww) : 1.0f;
        me->events_.push_back(event::CursorMoved{{static_cast<float>(x) * px / k, static_cast<float>(y) * px / k}});
    });
    glfwSetCursorEnterCallback(w->window_, [](GLFWwindow* g, int entered) {
        if (entered == 0) self(g)->events_.push_back(event::CursorLeft{});
    });
    glfwSetMouseButtonCallback(w->window_, [](GLFWwindow* g, int button, int action, int) {
        MouseButton b = MouseButton::Other;
        if (button == GLFW_MOUSE_BUTTON_LEFT) b = MouseButton::Left;
        if (button == GLFW_MOUSE_BUTTON_RIGHT) b = MouseButton::Right;
        if (button == GLFW_MOUSE_BUTTON_MIDDLE) b = MouseButton::Middle;
        if (action == GLFW_PRESS) {
            self(g)->events_.push_back(event::ButtonPressed{b});
        } else {
            self(g)->events_.push_back(event::ButtonReleased{b});
        }
    });
    glfwSetScrollCallback(w->window_, [](GLFWwindow* g, double dx, double dy) {
        self(g)->events_.push_back(wheel_from_offsets(dx, dy));
    });
    // One key event can give two toolkit events, the key itself and then the changed modifiers;
    // both are queued in that order.
    glfwSetKeyCallback(w->window_, [](GLFWwindow* g, int key, int scancode, int action, int mods) {
        const KeyboardReader keyboard{active_layout_character, active_typed_character,
                                      [g](int other) { return glfwGetKey(g, other) == GLFW_PRESS; }};
        for (Event& e : key_events(key, scancode, action, mods, keyboard)) self(g)->events_.push_back(std::move(e));
    });
    // Keys held when the focus goes are let go (GLFW releases them), the modifiers with them.
    glfwSetWindowFocusCallback(w->window_, [](GLFWwindow* g, int focused) {
        if (focused == 0) self(g)->events_.push_back(event::ModifiersChanged{});
    });
    // Typed text arrives apart from the key events, one code point at a time, with the layout and
    // dead keys already applied.
    glfwSetCharCallback(w->window_, [](GLFWwindow* g, unsigned cp) { self(g)->events_.push_back(event::TextTyped{utf8_of(cp)}); });
    glfwSetWindowSizeCallback(w->window_, [](GLFWwindow* g, int, int) {
        self(g)->must_draw_ = true;
        // The size is computed anew from the framebuffer; the callback's arguments are in screen
        // coordinates.
        self(g)->events_.push_back(event::WindowResized{self(g)->logical_size()});
    });
    glfwSetWindowContentScaleCallback(w->window_, [](GLFWwindow* g, float x, float) {
        // The new scale must reach the Context through update_scale before logical_size divides by
        // it, or the event would carry a size in the old scale.
        self(g)->content_scale_ = x;
        self(g)->must_draw_ = true;
        self(g)->update_scale();
        self(g)->events_.push_back(event::WindowResized{self(g)->logical_size()});
    });
    // Shown again after being covered: what it showed is gone.
    glfwSetWindowRefreshCallback(w->window_, [](GLFWwindow* g) {
        self(g)->must_draw_ = true;
        self(g)->events_.push_back(event::WindowResized{self(g)->logical_size()});
    });
    (void)push;
    return w;
}

// Textures and ImGui's backend are released while the OpenGL context is current, the backend
// before the ImGui context it belongs to, and the GLFW window last because it holds the OpenGL
// context. After a failed `open`, `window_` or `ctx_` may still be null.
Window::~Window() {
    if (window_ != nullptr) {
        glfwMakeContextCurrent(window_);
        textures_.reset();
        cursors_.reset();
        if (ctx_) {
            ImGui::SetCurrentContext(ctx_->imgui());
            if (gl3_) {
                ImGui_ImplOpenGL3_Shutdown();
            } else {
                ImGui_ImplOpenGL2_Shutdown();
            }
        }
        ctx_.reset();
        glfwDestroyWindow(window_);
    }
}

bool Window::should_close() const { return glfwWindowShouldClose(window_) != 0; }
// GLFW keeps the close flag set until it is cleared, so refusing to close takes this call.
void Window::cancel_close() { glfwSetWindowShouldClose(window_, GLFW_FALSE); }

// No timeout sleeps until an event comes, zero or less only handles what is pending, and a
// positive one sleeps for at most that many seconds. The input callbacks run inside these calls.
void Window::wait(std::optional<double> timeout) {
    if (!timeout) {
        glfwWaitEvents();
    } else if (*timeout <= 0) {
        glfwPollEvents();
    } else {
        glfwWaitEventsTimeout(*timeout);
    }
}

// Wakes a sleeping `wait`; GLFW allows this call from other threads.
void Window::post_empty_event() { glfwPostEmptyEvent(); }

// Leaves an empty queue behind, so an event is handed out once.
std::vector<Event> Window::take_events() { return std::exchange(events_, {}); }

// A framebuffer 1500 wide at a scale of 1.5 is 1000 logical pixels.
Size Window::logical_size() const {
    int fw = 0, fh = 0;
    glfwGetFramebufferSize(window_, &fw, &fh);
    const float k = ctx_->scale();
    return {static_cast<float>(fw) / k, static_cast<float>(fh) / k};
}

void Window::set_title(const std::string& title) { glfwSetWindowTitle(window_, title.c_str()); }

// An unchanged scale returns early and spares the check and upload of the fonts.
void Window::set_scale(float scale) {
    if (scale == app_scale_) return;
    app_scale_ = scale;
    update_scale();
}

void Window::update_scale() {
    // The framebuffer is in device pixels; content scale × zoom maps logical pixels onto them.
    if (ctx_->set_scale(content_scale_ * app_scale_)) upload_fonts();
}

// Recreates the font texture from the current ImGui context's atlas. The new texture may get the
// old id, which the digest cannot tell apart, so the next frame is drawn in any case.
void Window::upload_fonts() {
    must_draw_ = true;
    ImGui::SetCurrentContext(ctx_->imgui());
    if (gl3_) {
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui_ImplOpenGL3_CreateFontsTexture();
    } else {
        ImGui_ImplOpenGL2_DestroyFontsTexture();
        ImGui_ImplOpenGL2_CreateFontsTexture();
    }
}

// Uploads an image the first time it is drawn and returns its OpenGL id in pointer form, as
// ImGui's backends expect. An image without pixels gives null and is not remembered, so a later
// call tries again.
void* Window::texture_for(const ImageHandle& image) {
    auto it = textures_->ids.find(image.id());
    if (it == textures_->ids.end()) {
        const Pixels* p = image.pixels();
        if (p == nullptr) return nullptr;
        GLuint id = 0;
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Clamping keeps the linear filter from mixing in colours of the opposite edge.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, p->width, p->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, p->rgba.data());
        must_draw_ = true;
        it = textures_->ids.emplace(image.id(), id).first;
    }
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(it->second));
}

// Makes each cursor on first use and keeps it for the window's life.
void Window::set_interaction(MouseInteraction m) {
    if (m == interaction_) return;
    interaction_ = m;
    auto& cache = cursors_->by_kind;
    const int key = static_cast<int>(m);
    if (!cache.contains(key)) {
        GLFWcursor* c = nullptr;
        switch (m) {
            case MouseInteraction::Pointer: c = glfwCreateStandardCursor(GLFW_HAND_CURSOR); break;
            case MouseInteraction::Text: c = glfwCreateStandardCursor(GLFW_IBEAM_CURSOR); break;
            case MouseInteraction::Crosshair: c = glfwCreateStandardCursor(GLFW_CROSSHAIR_CURSOR); break;
            case MouseInteraction::ResizeHorizontal: c = glfwCreateStandardCursor(GLFW_HRESIZE_CURSOR); break;
            case MouseInteraction::ResizeVertical: c = glfwCreateStandardCursor(GLFW_VRESIZE_CURSOR); break;
            case MouseInteraction::Grab: c = make_cursor(kOpenHand); break;
            case MouseInteraction::Grabbing: c = make_cursor(kClosedHand); break;
            default: break;
        }
        // Null is stored too, so a kind without a cursor of its own, or one that could not be
        // made, is not tried again.
        cache[key] = c;
    }
    // GLFW takes null as the default arrow.
    glfwSetCursor(window_, cache[key]);
}

// Runs a whole frame of the interface and then decides whether to render it. The events are
// handled even when the picture is the same and rendering is skipped.
FrameResult Window::draw(UserInterface& ui, std::span<const Event> events, const Theme& theme, float dt,
                         bool only_if_changed) {
    glfwMakeContextCurrent(window_);
    ImGui::SetCurrentContext(ctx_->imgui());
    if (gl3_) {
        ImGui_ImplOpenGL3_NewFrame();
    } else {
        ImGui_ImplOpenGL2_NewFrame();
    }
    FrameResult r = ctx_->frame(ui, events, logical_size(), theme, dt);
    int fw = 0, fh = 0;
    glfwGetFramebufferSize(window_, &fw, &fh);
    const std::uint64_t drawing = drawing_of(*ctx_->draw_data(), fw, fh, theme.background);
    // Set before the early return, since the cursor can change while the drawing stays the same.
    set_interaction(r.interaction);
    if (only_if_changed && !must_draw_ && drawing == last_drawing_) {
        // Tells the caller that the back buffer was not rendered this time.
        r.drawn = false;
        return r;
    }
    must_draw_ = false;
    last_drawing_ = drawing;
    glViewport(0, 0, fw, fh);
    glClearColor(theme.background.r, theme.background.g, theme.background.b, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    if (gl3_) {
        ImGui_ImplOpenGL3_RenderDrawData(ctx_->draw_data());
    } else {
        ImGui_ImplOpenGL2_RenderDrawData(ctx_->draw_data());
    }
    ++frames_;
    return r;
}

// Reads the back buffer, so it belongs between a `draw` that rendered and `present`; after a swap
// the contents are undefined. The result is RGBA with the top row first.
Pixels Window::read_pixels() const {
    int fw = 0, fh = 0;
    glfwGetFramebufferSize(window_, &fw, &fh);
    Pixels p{fw, fh, std::vector<std::uint8_t>(static_cast<std::size_t>(fw) * static_cast<std::size_t>(fh) * 4)};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, fw, fh, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
    // OpenGL rows start at the bottom.
    const std::size_t row = static_cast<std::size_t>(fw) * 4;
    // Swaps rows pairwise from the outside in. With 5 rows, 0 trades with 4 and 1 with 3; the
    // middle one stays.
    for (int y = 0; y < fh / 2; ++y) {
        std::swap_ranges(p.rgba.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(y)),
                         p.rgba.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(y + 1)),
                         p.rgba.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(fh - 1 - y)));
    }
    return p;
}

// Meant to follow a `draw` that rendered: after a skipped one the back buffer does not hold the
// current frame.
void Window::present() { glfwSwapBuffers(window_); }

}  // namespace melvora::ui::backend
