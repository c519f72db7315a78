/*
 * Bridges the toolkit and ImGui: events become ImGui input state, the toolkit lays out, updates
 * and draws inside one full-window ImGui window, and the result is draw data for a renderer. A
 * caller cuts its queue with events_for_next_frame, passes that slice to frame, then reads
 * draw_data. Toolkit positions are logical units, and ImGui gets them multiplied by the scale.
 * Public methods that use ImGui first make this context current, because ImGui works on a global
 * one.
 */
#include "ui/backend/context.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>
#include <cmath>

namespace melvora::ui::backend {

namespace {

// ImGui's key array indexes: our named keys by enum value, and letters for editing shortcuts.
constexpr int kLetterBase = 200;

// Gives the KeysDown slot for a key, or -1 for one ImGui need not know. Only a single lowercase
// letter gets a slot: "a" is 200 and "c" 202, matching the KeyMap entries set in the constructor.
// Named keys use their enum value, which must therefore stay clear of 200 to 225.
int key_index(Key k, const std::string& text) {
    if (k == Key::Character) {
        if (text.size() == 1 && text[0] >= 'a' && text[0] <= 'z') return kLetterBase + (text[0] - 'a');
        return -1;
    }
    return static_cast<int>(k);
}

void apply_modifiers(ImGuiIO& io, const Modifiers& m) {
    io.KeyShift = m.shift;
    io.KeyCtrl = m.control;
    io.KeyAlt = m.alt;
    io.KeySuper = m.logo;
}

}  // namespace

Context::Context(float scale) : scale_(scale) {
    ctx_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(ctx_);
    ImGuiIO& io = ImGui::GetIO();
    // Null file names stop ImGui from writing its settings and log files.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // Tells ImGui backends to leave the system cursor alone; the wanted shape is reported in
    // FrameResult::interaction.
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    // A promise to ImGui that whoever renders the draw data adds each command's VtxOffset;
    // ignoring it would garble large meshes.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    io.ConfigInputTextCursorBlink = false;  // a blinking caret would need frames while idle
    // Tab belongs to the toolkit, which moves the keyboard focus itself (see UserInterface).
    io.KeyMap[ImGuiKey_Tab] = -1;
    io.KeyMap[ImGuiKey_LeftArrow] = static_cast<int>(Key::Left);
    io.KeyMap[ImGuiKey_RightArrow] = static_cast<int>(Key::Right);
    io.KeyMap[ImGuiKey_UpArrow] = static_cast<int>(Key::Up);
    io.KeyMap[ImGuiKey_DownArrow] = static_cast<int>(Key::Down);
    io.KeyMap[ImGuiKey_PageUp] = static_cast<int>(Key::PageUp);
    io.KeyMap[ImGuiKey_PageDown] = static_cast<int>(Key::PageDown);
    io.KeyMap[ImGuiKey_Home] = static_cast<int>(Key::Home);
    io.KeyMap[ImGuiKey_End] = static_cast<int>(Key::End);
    io.KeyMap[ImGuiKey_Insert] = static_cast<int>(Key::Insert);
    io.KeyMap[ImGuiKey_Delete] = static_cast<int>(Key::Delete);
    io.KeyMap[ImGuiKey_Backspace] = static_cast<int>(Key::Backspace);
    io.KeyMap[ImGuiKey_Space] = static_cast<int>(Key::Space);
    io.KeyMap[ImGuiKey_Enter] = static_cast<int>(Key::Enter);
    // Escape belongs to the application (it closes dialogs); ImGui would revert the edited text.
    io.KeyMap[ImGuiKey_Escape] = -1;
    // Shares the slot of the main Enter key, so releasing either one clears both.
    io.KeyMap[ImGuiKey_KeyPadEnter] = static_cast<int>(Key::Enter);
    io.KeyMap[ImGuiKey_A] = kLetterBase + 0;
    io.KeyMap[ImGuiKey_C] = kLetterBase + 2;
    io.KeyMap[ImGuiKey_V] = kLetterBase + 21;
    io.KeyMap[ImGuiKey_X] = kLetterBase + 23;
    io.KeyMap[ImGuiKey_Y] = kLetterBase + 24;
    io.KeyMap[ImGuiKey_Z] = kLetterBase + 25;
    ImGuiStyle& style = ImGui::GetStyle();
    // Zero padding, border and spacing keep ImGui from shifting what the toolkit has already
    // placed.
    style.WindowPadding = {0, 0};
    style.WindowBorderSize = 0;
    style.ItemSpacing = {0, 0};
    fonts_.build(*io.Fonts, scale_);
    io.Fonts->TexID = nullptr;
}

Context::~Context() {
    ImGui::DestroyContext(ctx_);
}

bool Context::set_scale(float scale) {
    // An unchanged scale skips the costly rebake and tells the caller that no upload is needed.
    // Call this between frames, as ImGui locks the font atlas while one is being built.
    if (scale == scale_) return false;
    ImGui::SetCurrentContext(ctx_);
    scale_ = scale;
    fonts_.build(*ImGui::GetIO().Fonts, scale_);
    return true;
}

void Context::release_input() {
    ImGui::SetCurrentContext(ctx_);
    ImGuiIO& io = ImGui::GetIO();
    for (bool& down : io.MouseDown) down = false;
    for (bool& down : io.KeysDown) down = false;
    // No click of an earlier interface makes the next one a double click.
    for (double& t : io.MouseClickedTime) t = -DBL_MAX;
    // ImGui reads -FLT_MAX as no mouse present, so nothing counts as hovered until the next move.
    io.MousePos = {-FLT_MAX, -FLT_MAX};
    io.KeyShift = io.KeyCtrl = io.KeyAlt = io.KeySuper = false;
    ImGui::ClearActiveID();
}

// Writes one event into ImGui's input state and expects the context to be current already. Buttons
// and keys are plain flags, so a press and its release fed before the same NewFrame would cancel
// out and the click would be lost.
void Context::feed(const Event& e) {
    ImGuiIO& io = ImGui::GetIO();
    auto button_index = [](MouseButton b) {
        switch (b) {
            case MouseButton::Left: return 0;
            case MouseButton::Right: return 1;
            case MouseButton::Middle: return 2;
            case MouseButton::Other: return 3;
        }
        return 3;
    };
    if (const auto* m = std::get_if<event::CursorMoved>(&e)) {
        // At scale 2, the logical point (10, 20) becomes (20, 40), in the same units as
        // DisplaySize.
        io.MousePos = {m->position.x * scale_, m->position.y * scale_};
    } else if (std::holds_alternative<event::CursorLeft>(e)) {
        io.MousePos = {-FLT_MAX, -FLT_MAX};
    } else if (const auto* p = std::get_if<event::ButtonPressed>(&e)) {
        io.MouseDown[button_index(p->button)] = true;
    } else if (const auto* r = std::get_if<event::ButtonReleased>(&e)) {
        io.MouseDown[button_index(r->button)] = false;
    } else if (const auto* w = std::get_if<event::WheelScrolled>(&e)) {
        // ImGui counts in wheel steps: a line is one step and 60 pixels make another, so 15 pixels
        // add 0.25. The sums below let several wheel events in one frame add up.
        const float k = w->unit == ScrollUnit::Lines ? 1.0f : 1.0f / 60.0f;
        io.MouseWheel += w->dy * k;
        io.MouseWheelH += w->dx * k;
    } else if (const auto* kp = std::get_if<event::KeyPressed>(&e)) {
        apply_modifiers(io, kp->modifiers);
        // Leaves after the modifiers are updated, so Shift+Tab still records Shift.
        if (kp->key == Key::Tab) return;
        const int i = key_index(kp->key, kp->text);
        // The check drops keys without a slot, whose index is -1.
        if (i >= 0 && i < 512) io.KeysDown[i] = true;
    } else if (const auto* kr = std::get_if<event::KeyReleased>(&e)) {
        apply_modifiers(io, kr->modifiers);
        const int i = key_index(kr->key, kr->text);
        if (i >= 0 && i < 512) io.KeysDown[i] = false;
    } else if (const auto* mc = std::get_if<event::ModifiersChanged>(&e)) {
        apply_modifiers(io, mc->modifiers);
    } else if (const auto* t = std::get_if<event::TextTyped>(&e)) {
        io.AddInputCharactersUTF8(t->text.c_str());
    }
}

void Context::layout(UserInterface& ui, Size viewport) {
    ImGui::SetCurrentContext(ctx_);
    LayoutContext lctx{renderer_, default_text_size_};
    ui.layout(viewport, lctx);
}

FrameResult Context::frame(UserInterface& ui, std::span<const Event> events, Size viewport, const Theme& theme,
                           float delta_seconds) {
    ImGui::SetCurrentContext(ctx_);
    ImGuiIO& io = ImGui::GetIO();
    // Input must be in place before NewFrame, which compares it with the previous frame to find
    // clicks and key presses. The same events go to the toolkit again in update.
    for (const Event& e : events) feed(e);
    io.DisplaySize = {viewport.width * scale_, viewport.height * scale_};
    // ImGui requires a positive time step, so a zero or negative one falls back to a sixtieth of a
    // second.
    io.DeltaTime = delta_seconds > 0 ? delta_seconds : 1.0f / 60.0f;

    FrameResult out;
    Shell shell;
    LayoutContext lctx{renderer_, default_text_size_};
    // Runs before update so that events are tested against positions for the current viewport.
    ui.layout(viewport, lctx);

    ImGui::NewFrame();
    // Position and size apply to the next Begin, so they have to come first.
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("##melvora", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                     ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoNav);
    renderer_.begin(ImGui::GetWindowDrawList(), viewport, scale_);

    // Updating before drawing lets the picture show the effect of this frame's events.
    out.statuses = ui.update(events, lctx, shell);
    DrawContext dctx{renderer_, theme, theme.text, shell, default_text_size_};
    ui.draw(dctx);
    out.interaction = ui.mouse_interaction();

    ImGui::End();
    ImGui::Render();
    // Taken after drawing because draw also receives the shell.
    out.messages = shell.take_messages();
    // ImGui needs a frame more to settle after input (hover and active items lag one frame).
    out.redraw = shell.redraw_requested() || !events.empty();
    return out;
}

ImDrawData* Context::draw_data() const {
    ImGui::SetCurrentContext(ctx_);
    // The data belongs to ImGui and holds until the next NewFrame, so use it before calling frame
    // again.
    return ImGui::GetDrawData();
}

event::WheelScrolled wheel_from_offsets(double dx, double dy) {
    constexpr double kPixelsPerOffset = 10;
    // Both axes must be whole to count as lines: (0, 1) is one line, while (0, 1.5) becomes 15
    // pixels, a quarter step once fed.
    const bool whole = std::floor(dx) == dx && std::floor(dy) == dy;
    if (whole) return {static_cast<float>(dx), static_cast<float>(dy), ScrollUnit::Lines};
    return {static_cast<float>(dx * kPixelsPerOffset), static_cast<float>(dy * kPixelsPerOffset), ScrollUnit::Pixels};
}

// Returns how many events to take from the front; only an empty queue gives 0, since text must
// precede a press that is held back. For text "a" followed by Tab it returns 1, and the next call,
// starting at Tab, returns 1 again.
std::size_t events_for_next_frame(std::span<const Event> queue) {
    bool typed = false;
    for (std::size_t i = 0; i < queue.size(); ++i) {
        const Event& e = queue[i];
        // Text typed before a key press goes to the field focused before it (Tab moves the focus).
        if (std::holds_alternative<event::KeyPressed>(e) && typed) return i;
        if (std::holds_alternative<event::ButtonPressed>(e) || std::holds_alternative<event::ButtonReleased>(e) ||
            std::holds_alternative<event::KeyPressed>(e) || std::holds_alternative<event::KeyReleased>(e)) {
            // Includes the press or release itself; moves, wheel events and text before it share
            // its frame.
            return i + 1;
        }
        typed = typed || std::holds_alternative<event::TextTyped>(e);
    }
    return queue.size();
}

}  // namespace melvora::ui::backend
