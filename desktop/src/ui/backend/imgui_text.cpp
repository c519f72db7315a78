// The ImGui renderer's text: line breaking, measuring, drawing and the text editor.
#include "ui/backend/imgui_renderer.hpp"

#include "ui/backend/imgui_colours.hpp"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

namespace melvora::ui::backend {

namespace {

// Decodes one UTF-8 character; returns its length (1 for invalid bytes, giving U+FFFD).
unsigned decode(std::string_view s, std::size_t i, unsigned& out) {
    unsigned int c = 0;
    const int n = ImTextCharFromUtf8(&c, s.data() + i, s.data() + s.size());
    out = c;
    // Never 0: break_lines adds this length to its index, so a zero would leave it looping on the
    // same byte.
    return n > 0 ? static_cast<unsigned>(n) : 1u;
}

// The same for the well-formed two- and three-byte characters, without the call.
unsigned decode_fast(std::string_view s, std::size_t i, unsigned& out) {
    // Bytes past the end read as 0, which fails the continuation test (0 & 0xC0 is not 0x80), so a
    // character cut off at the end of the text goes to decode.
    const auto byte = [&](std::size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
    const unsigned b = byte(i);
    // 0xC0 and 0xC1 would start overlong forms, so the range begins at 0xC2. "é" is C3 A9: (3 <<
    // 6) | 0x29 = 0xE9.
    if (b >= 0xC2 && b <= 0xDF && (byte(i + 1) & 0xC0) == 0x80) {
        out = ((b & 0x1F) << 6) | (byte(i + 1) & 0x3F);
        return 2;
    }
    // Lead bytes 0xE0 and 0xED are left to decode, because their second byte has a narrower range
    // (overlong forms, surrogates). "€" is E2 82 AC: 0x2000 | 0x80 | 0x2C = 0x20AC.
    if (((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) && (byte(i + 1) & 0xC0) == 0x80 &&
        (byte(i + 2) & 0xC0) == 0x80) {
        out = ((b & 0x0F) << 12) | ((byte(i + 1) & 0x3F) << 6) | (byte(i + 2) & 0x3F);
        return 3;
    }
    return decode(s, i, out);
}
}  // namespace

// Takes a logical size and picks by the scaled one. The callers here check the result for null.
ImFont* ImGuiRenderer::font_for(float size) const { return fonts_.pick(size * fonts_.scale()); }

// Breaks greedily in one pass. Lines are byte ranges into `text`, so they hold only as long as it
// does. The '\n' and the blanks at a word break belong to no line. Without a font there are no
// lines; otherwise there is at least one, even for an empty text.
std::vector<ImGuiRenderer::Line> ImGuiRenderer::break_lines(std::string_view text, float size, float max_width,
                                                            Wrapping wrapping) const {
    std::vector<Line> lines;
    ImFont* font = font_for(size);
    if (font == nullptr) return lines;
    // Advances in logical pixels.
    const float unit = size / font->FontSize;
    const bool wrap = wrapping != Wrapping::None && std::isfinite(max_width);
    std::size_t begin = 0, i = 0;
    float width = 0;
    std::size_t last_space = std::string_view::npos;  // index of a break opportunity
    float width_at_space = 0;
    while (i < text.size()) {
        unsigned c = 0;
        const unsigned n = decode(text, i, c);
        if (c == '\n') {
            lines.push_back({begin, i, width});
            i += n;
            begin = i;
            width = 0;
            last_space = std::string_view::npos;
            continue;
        }
        const float adv = font->GetCharAdvance(static_cast<ImWchar>(c)) * unit;
        const bool space = c == ' ' || c == '\t';
        // Blanks never force a break, they may hang over the edge. The 0.01 absorbs float
        // rounding, so a text laid out at exactly its measured width stays on one line. `i >
        // begin` puts at least one character on each wrapped line, however narrow the width.
        if (wrap && !space && width + adv > max_width + 0.01f && i > begin) {
            // Glyph wrapping ignores blanks. Word wrapping with no blank to break at lets the long
            // word run over the edge; the remaining mode then breaks before the current character.
            const bool word_ok = wrapping != Wrapping::Glyph && last_space != std::string_view::npos;
            if (word_ok) {
                // With advances of 10 and a width of 45, "aa bbb" overflows at its second b (40 +
                // 10): the line is bytes 0 to 2, width 20, and the next one begins at byte 3.
                lines.push_back({begin, last_space, width_at_space});
                // Skip the blanks at the break.
                std::size_t j = last_space;
                while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
                begin = j;
                width = 0;
                // The characters between the break and `i` were counted in the line just closed,
                // so their width is summed again for the new one. The current character is added
                // below, as usual.
                for (std::size_t m = j; m < i;) {
                    unsigned cc = 0;
                    const unsigned nn = decode(text, m, cc);
                    width += font->GetCharAdvance(static_cast<ImWchar>(cc)) * unit;
                    m += nn;
                }
                last_space = std::string_view::npos;
            } else if (wrapping != Wrapping::Word) {
                lines.push_back({begin, i, width});
                begin = i;
                width = 0;
            }
        }
        // Of a run of spaces only the first is recorded, so the closed line and its width stop
        // before the run. A blank at the very start of a line is no break opportunity, as it would
        // give an empty line.
        if (space && i > begin) {
            if (last_space == std::string_view::npos || text[i - 1] != ' ') {
                last_space = i;
                width_at_space = width;
            }
        }
        width += adv;
        i += n;
    }
    // Trailing blanks do not count towards the width.
    float w = width;
    std::size_t end = text.size();
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) {
        --end;
        w -= font->GetCharAdvance(' ') * unit;
    }
    // The range still reaches the end of the text; only the width leaves the blanks out. The clamp
    // catches a difference that falls below zero. A text ending in '\n' gets its empty last line
    // here.
    lines.push_back({begin, text.size(), std::max(0.0f, w)});
    return lines;
}

// Keeps the advances of one font and size at a time; a call with another pair overwrites the array
// behind the returned pointer. The address of the font's advance table is part of the key, so a
// font rebuilt under the same ImFont pointer is noticed when its table has moved.
const float* ImGuiRenderer::ascii_advances(const ImFont* font, float size) {
    AsciiAdvances& a = ascii_;
    if (a.font != font || a.size != size || a.font_size != font->FontSize || a.glyphs != font->IndexAdvanceX.Data) {
        const float unit = size / font->FontSize;
        for (unsigned c = 0; c < 128; ++c) a.advance[c] = font->GetCharAdvance(static_cast<ImWchar>(c)) * unit;
        a.font = font, a.size = size, a.font_size = font->FontSize, a.glyphs = font->IndexAdvanceX.Data;
    }
    return a.advance;
}

// Adds up a single line directly and goes to break_lines when the text has a '\n', is too wide for
// wrapping or has no font.
Size ImGuiRenderer::measure_text(std::string_view text, float size, float line_height, float max_width,
                                 Wrapping wrapping) {
    // Most texts are one short line: sum the advances without breaking into lines.
    if (ImFont* font = font_for(size)) {
        const float unit = size / font->FontSize;
        const float* ascii = ascii_advances(font, size);
        float w = 0;
        bool simple = true;
        for (std::size_t i = 0; i < text.size();) {
            const unsigned char b = static_cast<unsigned char>(text[i]);
            if (b < 0x80) {
                if (b == '\n') {
                    simple = false;
                    break;
                }
                w += ascii[b];
                ++i;
                continue;
            }
            unsigned c = 0;
            i += decode_fast(text, i, c);
            w += font->GetCharAdvance(static_cast<ImWchar>(c)) * unit;
        }
        // The tolerance is the one break_lines uses, so both paths agree on what fits. Trailing
        // blanks still count in `w` here; a text too wide only because of them merely takes the
        // slower path.
        if (simple && (wrapping == Wrapping::None || w <= max_width + 0.01f)) {
            std::size_t end = text.size();
            while (end > 0 && text[end - 1] == ' ') {
                --end;
                w -= ascii[static_cast<unsigned char>(' ')];
            }
            return {std::max(0.0f, w), line_height};
        }
    }
    const std::vector<Line> lines = break_lines(text, size, max_width, wrapping);
    float w = 0;
    for (const Line& l : lines) w = std::max(w, l.width);
    // An empty list (no font) still gives the height of one line.
    return {w, line_height * static_cast<float>(std::max<std::size_t>(1, lines.size()))};
}

// Breaks the text again at the width of the bounds, so the lines match those of measure_text when
// it was given the same width, size and wrapping.
void ImGuiRenderer::draw_text(std::string_view text, Rect bounds, const TextStyle& style) {
    if (list_ == nullptr || !drawing_ || text.empty()) return;
    ImFont* font = font_for(style.size);
    if (font == nullptr) return;
    const std::vector<Line> lines = break_lines(text, style.size, bounds.width, style.wrapping);
    const float total = style.line_height * static_cast<float>(lines.size());
    float y = bounds.y;
    // A text taller than its bounds sticks out evenly on both sides: three lines of 10 in a height
    // of 20 start 5 above the top.
    if (style.align_y == Alignment::Center) y += (bounds.height - total) / 2;
    if (style.align_y == Alignment::End) y += bounds.height - total;
    const ImU32 col = to_u32(style.color);
    const float px = dev(style.size);
    const Rect visible = clip();
    for (const Line& l : lines) {
        const float top = y;
        y += style.line_height;
        // Skips lines wholly outside the clip. `y` has already moved on, so the lines after keep
        // their places.
        if (top > visible.bottom() || top + style.line_height < visible.y) continue;
        float x = bounds.x;
        if (style.align_x == Alignment::Center) x += (bounds.width - l.width) / 2;
        if (style.align_x == Alignment::End) x += bounds.width - l.width;
        // Half of the spare line height goes above the glyphs: a line height of 20 with size 14
        // puts them 3 lower. The device position is then rounded to whole pixels to keep the
        // glyphs sharp.
        const Point p = to_device({x, top + (style.line_height - style.size) / 2});
        list_->AddText(font, px, {std::round(p.x), std::round(p.y)}, col, text.data() + l.begin, text.data() + l.end);
    }
}

namespace {
// What edit_text hands to sync_callback through ImGui's user data; it lives for one InputText
// call. The caret request and the typed text are used once and then cleared.
struct SyncData {
    std::string_view value;
    std::string* last_emitted;
    enum class Caret : std::uint8_t { Keep, End, SelectAll } caret;
    std::string typed;  ///< text typed in the frame the field takes the focus, which ImGui drops then
};


// Puts the application's value back into the editor when the application did not take an edit.
int sync_callback(ImGuiInputTextCallbackData* data) {
    auto* sync = static_cast<SyncData*>(data->UserData);
    const std::string_view buf(data->Buf, static_cast<std::size_t>(data->BufTextLen));
    // The editor still holds what was last sent, yet the application's value is another: it
    // refused or changed the edit. With value "12" and "12a" sent, the next frame puts "12" back.
    // A buffer with newer typing differs from what was sent and is kept. This comes before the
    // caret steps, which rely on the final text length.
    if (sync->last_emitted != nullptr && buf == *sync->last_emitted && buf != sync->value) {
        data->DeleteChars(0, data->BufTextLen);
        data->InsertChars(0, sync->value.data(), sync->value.data() + sync->value.size());
        // The edit goes on from the application's text: typing back what was sent is an edit.
        *sync->last_emitted = sync->value;
    }
    // Taking the focus from the toolkit: the caret at the end, or the whole text selected (Tab).
    if (sync->caret == SyncData::Caret::End) {
        data->CursorPos = data->SelectionStart = data->SelectionEnd = data->BufTextLen;
    } else if (sync->caret == SyncData::Caret::SelectAll) {
        data->SelectionStart = 0;
        data->CursorPos = data->SelectionEnd = data->BufTextLen;
    }
    // Text typed in the activating frame acts on the caret or selection just set: "x" typed into
    // "abc" gives "abcx" at the end, or "x" with everything selected.
    if (sync->caret != SyncData::Caret::Keep && !sync->typed.empty()) {
        if (data->SelectionStart != data->SelectionEnd) {
            // The selection's start may lie after its end, hence the min and max.
            const int from = std::min(data->SelectionStart, data->SelectionEnd);
            data->DeleteChars(from, std::max(data->SelectionStart, data->SelectionEnd) - from);
            data->CursorPos = from;
        }
        data->InsertChars(data->CursorPos, sync->typed.data(), sync->typed.data() + sync->typed.size());
        data->SelectionStart = data->SelectionEnd = data->CursorPos;
        sync->typed.clear();
    }
    sync->caret = SyncData::Caret::Keep;
    return 0;
}
}  // namespace

// Runs one frame of a field: sets ImGui's style and focus, lets InputText edit a copy of the
// value, and reports the difference. The application owns the text; `last_emitted` carries what
// was sent from one frame to the next.
TextEditResult ImGuiRenderer::edit_text(const TextEditRequest& req) {
    TextEditResult result;
    if (list_ == nullptr) return result;
    ImFont* font = font_for(req.size);
    static std::string scratch;
    std::string& last_emitted = req.last_emitted != nullptr ? *req.last_emitted : scratch;
    ImGuiContext& g = *GImGui;

    const Point a = to_device(req.bounds.position());
    // Keeps "##edit" apart between fields, so the GetID below has to come after it. The mask keeps
    // the id within int.
    ImGui::PushID(static_cast<int>(req.id & 0x7FFFFFFF));
    ImGui::SetCursorScreenPos({std::round(a.x), std::round(a.y)});
    ImGui::PushFont(font);
    const float device_size = dev(req.size);
    ImGui::SetWindowFontScale(font != nullptr ? device_size / font->FontSize : 1.0f);
    // Makes the frame as tall as the line: a line of 30 device pixels with a font of 20 gets 5
    // above and below.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, {0, std::max(0.0f, (dev(req.line_height) - device_size) / 2)});
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0);
    // A disabled field keeps the request's colours instead of ImGui's fading.
    ImGui::PushStyleVar(ImGuiStyleVar_DisabledAlpha, 1);
    ImGui::PushStyleColor(ImGuiCol_FrameBg, 0u);
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, 0u);
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, 0u);
    ImGui::PushStyleColor(ImGuiCol_Text, to_vec4(req.value_color));
    ImGui::PushStyleColor(ImGuiCol_TextDisabled, to_vec4(req.placeholder_color));
    ImGui::PushStyleColor(ImGuiCol_TextSelectedBg, to_vec4(req.selection_color));
    ImGui::SetNextItemWidth(dev(req.bounds.width));

    const bool disabled = !req.enabled || !req.pointer_allowed;
    // The toolkit owns the focus; ImGui's active item follows it. A field losing the focus stops
    // editing before it sees this frame's input; a field taking it starts editing in this very
    // frame, as if ImGui's navigation activated it (its own press activates it otherwise, with
    // the caret where the pointer is).
    const ImGuiID item = ImGui::GetID("##edit");
    // Read before ClearActiveID below, since the activation, the press and the reset of
    // `last_emitted` depend on the state the frame began with.
    const bool was_active = g.ActiveId == item;
    if (was_active && (!req.focused || disabled)) ImGui::ClearActiveID();
    const ImVec2 item_min{std::round(a.x), std::round(a.y)};
    const ImVec2 item_max{item_min.x + dev(req.bounds.width), item_min.y + dev(req.bounds.height)};
    const bool pressed_here = ImGui::IsMouseClicked(ImGuiMouseButton_Left) && ImGui::IsMouseHoveringRect(item_min, item_max);
    const bool activating = req.focused && !disabled && !was_active && !pressed_here;
    const ImGuiID saved_activate = g.NavActivateInputId;
    if (activating) g.NavActivateInputId = item;
    // An edit, however it starts (the focus, a press), starts from the application's text.
    if (!was_active) last_emitted = req.value;
    if (disabled) ImGui::BeginDisabled();

    // While the field is active ImGui edits its own copy and ignores what this buffer holds on
    // entry; that is why a refused edit needs sync_callback.
    std::string buffer(req.value);
    SyncData sync{req.value, &last_emitted,
                  !activating ? SyncData::Caret::Keep : req.select_all ? SyncData::Caret::SelectAll : SyncData::Caret::End,
                  {}};
    const ImGuiIO& io = ImGui::GetIO();
    // Characters with Ctrl alone belong to shortcuts; Ctrl with Alt is AltGr and types text.
    if (activating && !(io.KeyCtrl && !io.KeyAlt)) {
        for (const ImWchar c : io.InputQueueCharacters) {
            char utf8[5];
            sync.typed += ImTextCharToUtf8(utf8, c);
        }
    }
    // With EnterReturnsTrue the call reports Enter and not edits, so changes are found below by
    // comparing the buffer with the value.
    ImGuiInputTextFlags flags = ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackAlways;
    if (req.secure) flags |= ImGuiInputTextFlags_Password;
    std::string placeholder(req.placeholder);
    const bool enter = ImGui::InputTextWithHint("##edit", placeholder.c_str(), &buffer, flags, sync_callback, &sync);
    // Asks about the last item submitted, so nothing may come between this and InputTextWithHint.
    result.focused = ImGui::IsItemActive();
    result.pressed = !was_active && result.focused && pressed_here;
    // Puts back ImGui's own navigation request, so the forced one reaches this item alone.
    if (activating) g.NavActivateInputId = saved_activate;
    if (disabled) ImGui::EndDisabled();

    // The counts must match the pushes above: six colours, three style variables.
    ImGui::PopStyleColor(6);
    ImGui::PopStyleVar(3);
    ImGui::SetWindowFontScale(1);
    ImGui::PopFont();
    ImGui::PopID();

    // Remembering the text sent lets the next frame's callback tell whether the application took
    // it.
    if (!disabled && buffer != req.value) {
        result.changed = true;
        result.text = buffer;
        last_emitted = buffer;
    }
    if (!disabled && enter) {
        result.submitted = true;
        result.focused = req.focused;  // Enter ends ImGui's edit; the next frame takes it up again
    }
    return result;
}

}  // namespace melvora::ui::backend
