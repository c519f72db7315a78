/*
 * Turns palette colours into the style callbacks that widgets call with the toolkit theme and, for
 * interactive widgets, their current status. Each function copies the colours it needs into a
 * lambda, so a callback outlives the palette but keeps its old colours: after a theme change the
 * styles must be created again. Button callbacks pick a fill, text colour and border for the
 * status and hand them to one shared builder. The toolkit theme is ignored except by the scroll
 * bars, which start from the toolkit's own look.
 */
#include "theme/styles.hpp"

namespace melvora::theme {

namespace {

using ui::Border;
using ui::Shadow;
using BStatus = ui::Button::Status;
using BStyle = ui::Button::Style;
using CStyle = ui::Container::Style;

// Shared by all button styles, so shadow and snapping stay the same whatever the status. A
// background of nullopt means no fill, leaving what lies behind the button visible.
BStyle button_look(std::optional<Color> background, Color text, Border border) {
    BStyle s;
    s.background = background;
    s.text_color = text;
    s.border = border;
    s.shadow = Shadow{};
    s.snap = true;
    return s;
}

// The radius still matters at width 0, because it rounds the corners of the fill. Buttons pass the
// same radius in each status so their shape does not jump on hover.
Border no_border(float radius) { return {Color::none(), 0, radius}; }

}  // namespace

ui::Container::StyleFn confirm_backdrop_style() {
    return [](const ui::Theme&) {
        CStyle s;
        // The tint is dark in both themes and so takes no palette. With alpha 0.62, 38% of the
        // page beneath still shows through; the other overlay lets 28% through.
        s.background = Color::hex(0x060A12, 0.62f);
        return s;
    };
}

ui::Container::StyleFn overlay_backdrop_style() {
    return [](const ui::Theme&) {
        CStyle s;
        s.background = Color::hex(0x05080E, 0.72f);
        return s;
    };
}

ui::Container::StyleFn raised_card_style(const UiPalette& p) {
    return [bg = p.surface_raised, border = p.border_strong, text = p.text, dark = p.is_dark](const ui::Theme&) {
        CStyle s;
        s.background = bg;
        s.text_color = text;
        s.border = {border, 1, 10};
        // Black at the light theme's 5% would hardly show on the dark surfaces, so the dark shadow
        // gets 25%.
        s.shadow = {dark ? Color{0, 0, 0, 0.25f} : Color::hex(0x0F172A, 0.05f), {0, 2}, 8};
        return s;
    };
}

ui::Container::StyleFn inset_panel_style(const UiPalette& p) {
    return [bg = p.surface_muted, border = p.border, text = p.text](const ui::Theme&) {
        CStyle s;
        s.background = bg;
        s.text_color = text;
        s.border = {border, 1, 8};
        return s;
    };
}

// The background is a parameter because the title bar and the sidebar use different surface
// colours while sharing the text and border.
ui::Container::StyleFn bar_style(const UiPalette& p, Color background) {
    return [background, border = p.border, text = p.text](const ui::Theme&) {
        CStyle s;
        s.background = background;
        s.text_color = text;
        s.border = {border, 1, 0};
        return s;
    };
}

ui::Container::StyleFn page_style(const UiPalette& p) {
    return [bg = p.background, text = p.text](const ui::Theme&) {
        CStyle s;
        s.background = bg;
        s.text_color = text;
        return s;
    };
}

ui::Container::StyleFn pill_style(Color background, Color text) {
    return [background, text](const ui::Theme&) {
        CStyle s;
        s.background = background;
        s.text_color = text;
        // A radius of at least half the height gives round ends: a pill 20 high needs 10, so 999
        // covers badges of whatever size.
        s.border = no_border(999);
        return s;
    };
}

// Expects a matching pair from the palette, such as warning_soft with warning; the hue has to stay
// readable on the soft fill because it also colours the text.
ui::Container::StyleFn notice_style(Color soft, Color hue) {
    return [soft, hue](const ui::Theme&) {
        CStyle s;
        s.background = soft;
        s.text_color = hue;
        s.border = {hue, 1, 8};
        return s;
    };
}

ui::Button::StyleFn primary_button_style(const UiPalette& p) {
    return [off = p.surface_muted, off_text = p.text_faint, bg = p.accent, hover = p.accent_hover,
            text = p.on_accent](const ui::Theme&, BStatus st) {
        switch (st) {
            case BStatus::Hovered: return button_look(hover, text, no_border(7));
            case BStatus::Disabled: return button_look(off, off_text, no_border(7));
            // The resting and pressed looks are the same and come from the return below. Naming
            // both cases instead of using a default lets the compiler warn when a status is added.
            case BStatus::Active:
            case BStatus::Pressed: break;
        }
        return button_look(bg, text, no_border(7));
    };
}

ui::Button::StyleFn secondary_button_style(const UiPalette& p) {
    return [off = p.surface_raised, bg = p.surface_muted, hover = p.surface_hover, border = p.border_strong,
            text = p.text, off_text = p.text_faint](const ui::Theme&, BStatus st) {
        // One border serves all statuses, so only the fill and the text colour change.
        const Border b{border, 1, 7};
        switch (st) {
            case BStatus::Hovered: return button_look(hover, text, b);
            case BStatus::Disabled: return button_look(off, off_text, b);
            case BStatus::Active:
            case BStatus::Pressed: break;
        }
        return button_look(bg, text, b);
    };
}

ui::Button::StyleFn ghost_button_style(const UiPalette& p) {
    return [pressed = p.surface_muted, hover = p.surface_hover, text = p.text_muted](const ui::Theme&, BStatus st) {
        // Stays empty unless the button is hovered or pressed, so a ghost button at rest is only
        // its text.
        std::optional<Color> bg;
        if (st == BStatus::Hovered) bg = hover;
        if (st == BStatus::Pressed) bg = pressed;
        return button_look(bg, text, no_border(7));
    };
}

ui::Button::StyleFn danger_button_style(const UiPalette& p) {
    return [danger = p.danger, soft = p.danger_soft](const ui::Theme&, BStatus st) {
        const Border b{danger, 1, 7};
        // Hovering swaps the roles: the danger colour moves from text to fill and the text turns
        // white. The other statuses share the soft look.
        if (st == BStatus::Hovered) return button_look(danger, Color::white(), b);
        return button_look(soft, danger, b);
    };
}

ui::Button::StyleFn toggle_button_style(const UiPalette& p, bool on) {
    return [on, muted = p.surface_muted, hover = p.surface_hover, text = p.text_muted,
            accent = p.accent](const ui::Theme&, BStatus st) {
        // Tested before the status, so the current tab or mode does not react to the pointer.
        if (on) return button_look(muted, accent, {accent, 1, 7});
        // The explicit optional is required: a bare Color and nullopt have no common type for the
        // conditional operator.
        return button_look(st == BStatus::Hovered ? std::optional<Color>(hover) : std::nullopt, text, no_border(7));
    };
}

ui::Button::StyleFn list_row_style(const UiPalette& p, bool selected) {
    return [selected, raised = p.surface_raised, hover = p.surface_hover, border = p.border, text = p.text,
            accent = p.accent, soft = p.accent_soft](const ui::Theme&, BStatus st) {
        // Selection wins over hover. Both states have a border of width 1 and radius 8, so
        // selecting a row changes colours but not its outline's size.
        if (selected) return button_look(soft, text, {accent, 1, 8});
        return button_look(st == BStatus::Hovered ? hover : raised, text, {border, 1, 8});
    };
}

ui::Button::StyleFn nav_item_style(const UiPalette& p, bool selected) {
    return [selected, hover = p.surface_muted, text = p.text, idle = p.text_muted, accent = p.accent,
            soft = p.accent_soft](const ui::Theme&, BStatus st) {
        // Order of precedence: selected, hovered, idle. Only the selected entry has a visible
        // border, and the idle one has no fill, so the sidebar's background shows.
        if (selected) return button_look(soft, accent, {accent, 1, 8});
        if (st == BStatus::Hovered) return button_look(hover, text, no_border(8));
        return button_look(std::nullopt, idle, no_border(8));
    };
}

ui::TextInput::StyleFn text_input_style(const UiPalette& p) {
    return [bg = p.background, border = p.border_strong, text = p.text, faint = p.text_faint, accent = p.accent,
            soft = p.accent_soft](const ui::Theme&, ui::TextInput::Status st) {
        ui::TextInput::Style s;
        s.background = bg;
        s.value = text;
        s.placeholder = faint;
        s.icon = faint;
        s.selection = soft;
        // The edge alone tells the statuses apart: accent when focused, faint when hovered, the
        // strong border otherwise.
        Color edge = border;
        if (st == ui::TextInput::Status::Focused) edge = accent;
        if (st == ui::TextInput::Status::Hovered) edge = faint;
        s.border = {edge, 1, 7};
        return s;
    };
}

ui::PickList::StyleFn pick_list_style(const UiPalette& p) {
    return [bg = p.surface_muted, border = p.border_strong, text = p.text, muted = p.text_muted, faint = p.text_faint,
            accent = p.accent](const ui::Theme&, ui::PickList::Status st) {
        ui::PickList::Style s;
        s.background = bg;
        s.text_color = text;
        s.placeholder_color = faint;
        s.handle_color = muted;
        // Works like the text input's edge, with the opened list taking the accent in place of
        // focus.
        Color edge = border;
        if (st == ui::PickList::Status::Opened) edge = accent;
        if (st == ui::PickList::Status::Hovered) edge = faint;
        s.border = {edge, 1, 7};
        return s;
    };
}

ui::Scrollable::StyleFn scrollbar_style(const UiPalette& p) {
    return [muted = p.text_muted, border = p.border_strong, faint = p.text_faint,
            plate = p.surface_raised](const ui::Theme& theme, ui::Scrollable::Status st) {
        // Starting from the default keeps the toolkit's values for each field not overwritten
        // below.
        ui::Scrollable::Style s = ui::Scrollable::default_style(theme, st);
        s.cue = muted;
        s.cue_background = plate.with_alpha(0.94f);
        const bool active = st.kind == ui::Scrollable::Status::Kind::Active;
        // Takes pointers so that the loop edits the rails inside s. Both bars change together,
        // since only the kind of status is read: when Active, the rail vanishes and the scroller
        // fades to 45%; otherwise the rail gets a 14% tint and the scroller the muted colour.
        for (ui::Scrollable::Rail* rail : {&s.vertical_rail, &s.horizontal_rail}) {
            rail->background = active ? Color::none() : border.with_alpha(0.14f);
            rail->scroller.color = active ? faint.with_alpha(0.45f) : muted;
            rail->border.radius = 4;
            rail->scroller.border.radius = 4;
        }
        return s;
    };
}

ui::Svg::StyleFn icon_color_style(Color color) {
    // The same tint applies in each status, so an icon that should react to hover needs another
    // style.
    return [color](const ui::Theme&, ui::Svg::Status) { return ui::Svg::Style{color}; };
}

}  // namespace melvora::theme
