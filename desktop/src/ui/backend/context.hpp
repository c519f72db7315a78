#pragma once

#include "ui/backend/fonts.hpp"
#include "ui/backend/imgui_renderer.hpp"
#include "ui/core/user_interface.hpp"

#include <memory>
#include <span>
#include <vector>

struct ImGuiContext;
struct ImDrawData;

namespace melvora::ui::backend {

/// What one frame produced.
struct FrameResult {
    std::vector<AnyMessage> messages;
    std::vector<EventStatus> statuses;  ///< one per event fed
    bool redraw = false;                ///< something changed that the next frame must show
    MouseInteraction interaction = MouseInteraction::None;
    bool drawn = true;  ///< false: the frame would have drawn what the window shows, and was not drawn
};

/// An ImGui context with the baked fonts, fed with our events; drawing needs no GPU
/// (the window adds one, tests run without).
class Context {
public:
    explicit Context(float scale = 1);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    /// Rebakes the fonts for a new scale; returns true when the atlas changed (upload it again).
    bool set_scale(float scale);
    [[nodiscard]] float scale() const { return scale_; }
    [[nodiscard]] ImGuiRenderer& renderer() { return renderer_; }
    [[nodiscard]] const FontSet& fonts() const { return fonts_; }
    [[nodiscard]] ImGuiContext* imgui() const { return ctx_; }
    [[nodiscard]] float default_text_size() const { return default_text_size_; }
    void set_default_text_size(float s) { default_text_size_ = s; }

    /// Lays out, feeds `events`, draws `ui`; the draw data is ready afterwards.
    FrameResult frame(UserInterface& ui, std::span<const Event> events, Size viewport, const Theme& theme,
                      float delta_seconds);
    [[nodiscard]] ImDrawData* draw_data() const;
    /// Lays out `ui` without drawing (for measuring in tests).
    void layout(UserInterface& ui, Size viewport);
    /// Lets go of every button and key, the pointer, the last clicks and the active editor: a
    /// context shared by several interfaces (the tests') starts each one as if fresh.
    void release_input();

private:
    void feed(const Event& e);

    ImGuiContext* ctx_ = nullptr;
    FontSet fonts_;
    ImGuiRenderer renderer_{fonts_};
    float scale_ = 1;
    float default_text_size_ = 16;
    bool wheel_pending_ = false;
};

/// GLFW's scroll offsets as a wheel event: whole notches are lines; fractional offsets come from
/// touchpads and precise wheels, which GLFW reports as tenths of a pixel scroll, and become pixels.
[[nodiscard]] event::WheelScrolled wheel_from_offsets(double dx, double dy);

/// Splits a queue of events into frames: ImGui reads the button and key state once per frame,
/// so each frame takes events up to and including one press or release. Text typed before a key
/// press ends the frame before that press: it reaches the field that had the focus before the key
/// (Tab) moved it.
[[nodiscard]] std::size_t events_for_next_frame(std::span<const Event> queue);

}  // namespace melvora::ui::backend
