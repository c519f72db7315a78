#pragma once

#include "ui/backend/context.hpp"
#include "ui/core/image_handle.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct GLFWwindow;

namespace melvora::ui::backend {

struct WindowOptions {
    std::string title;
    Size size{1360, 820};  ///< logical pixels
    Size min_size{900, 560};
    const Pixels* icon = nullptr;
    bool visible = true;
    float scale = 1;  ///< the interface zoom
};

/// A GLFW window with an OpenGL 3.3 core context (2.1 when 3.3 cannot be had), our ImGui context
/// and input translated into toolkit events.
class Window {
public:
    /// Opens the window; nullptr with `error` set when the window or its graphics cannot be created.
    static std::unique_ptr<Window> open(const WindowOptions& options, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    [[nodiscard]] bool should_close() const;
    /// The close asked for is not done (the application asks first).
    void cancel_close();
    /// Sleeps until an event arrives, a message is posted, or `timeout` seconds pass.
    void wait(std::optional<double> timeout_seconds);
    /// Wakes `wait` from any thread.
    static void post_empty_event();
    /// Events gathered since the last call, in logical pixels.
    [[nodiscard]] std::vector<Event> take_events();

    [[nodiscard]] Size logical_size() const;
    void set_title(const std::string& title);
    /// Changes the interface zoom; the fonts are baked again for the new size.
    void set_scale(float scale);
    void set_interaction(MouseInteraction m);

    /// Lays out, feeds events and draws `ui` into the back buffer. With `only_if_changed`, a frame
    /// whose drawing is the one last presented is not drawn (`FrameResult::drawn` false: nothing to
    /// present); under a software renderer the drawing is most of an idle window's processor time.
    FrameResult draw(UserInterface& ui, std::span<const Event> events, const Theme& theme, float dt,
                     bool only_if_changed = false);
    /// The back buffer as RGBA rows from the top (call after `draw`, before `present`).
    [[nodiscard]] Pixels read_pixels() const;
    void present();

    [[nodiscard]] bool core_profile() const { return gl3_; }
    [[nodiscard]] Context& context() { return *ctx_; }
    [[nodiscard]] std::uint64_t frames_drawn() const { return frames_; }

private:
    Window() = default;
    void update_scale();
    void upload_fonts();
    void* texture_for(const ImageHandle& image);

    GLFWwindow* window_ = nullptr;
    std::unique_ptr<Context> ctx_;
    bool gl3_ = true;
    float app_scale_ = 1;
    float content_scale_ = 1;
    std::vector<Event> events_;
    MouseInteraction interaction_ = MouseInteraction::None;
    std::uint64_t frames_ = 0;
    /// What the last frame drawn drew (its draw lists, size and background), and whether the
    /// window must be drawn whatever the next frame holds (exposed, resized, textures changed).
    std::uint64_t last_drawing_ = 0;
    bool must_draw_ = true;
    struct Textures;
    std::unique_ptr<Textures> textures_;
    struct Cursors;
    std::unique_ptr<Cursors> cursors_;
};

}  // namespace melvora::ui::backend
