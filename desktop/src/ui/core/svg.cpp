/*
 * Turns SVG text into a list of painted shapes. The markup is first flattened into its start tags;
 * the root gives the view box and the default paint, and each path, rect or circle after it
 * becomes one shape. Path data and the view box are read through a shared cursor class, which
 * leaves its position after what it consumed, so values must be asked for in the order they are
 * written. Failures travel back as an empty result with a message, and whole results are cached by
 * the text of the document.
 */
#include "ui/core/svg.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <mutex>
#include <unordered_map>

namespace melvora::ui::svg {

namespace {

// A forward cursor over text it does not own, so the viewed string must outlive it. Separators are
// whitespace and commas, in any number.
class Reader {
public:
    explicit Reader(std::string_view s) : s_(s) {}

    void skip_separators() {
        while (i_ < s_.size() && (std::isspace(static_cast<unsigned char>(s_[i_])) || s_[i_] == ',')) ++i_;
    }
    // Skips separators before testing, so when this returns false the next take() yields a
    // meaningful character and stays in range.
    [[nodiscard]] bool done() {
        skip_separators();
        return i_ >= s_.size();
    }
    [[nodiscard]] std::size_t offset() const { return i_; }
    [[nodiscard]] char peek() const { return s_[i_]; }
    char take() { return s_[i_++]; }
    // Looks at the first character only: a lone "-" passes here, and number() then returns
    // nothing.
    [[nodiscard]] bool at_number() {
        skip_separators();
        if (i_ >= s_.size()) return false;
        const char c = s_[i_];
        return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.';
    }
    /// A number as SVG writes them: "-4.3", ".5", "1e-3"; "0-20" is two numbers, ".5.5" too.
    std::optional<float> number() {
        if (!at_number()) return std::nullopt;
        const std::size_t start = i_;
        if (s_[i_] == '-' || s_[i_] == '+') ++i_;
        bool digits = false, dot = false;
        while (i_ < s_.size()) {
            const char c = s_[i_];
            if (std::isdigit(static_cast<unsigned char>(c))) {
                digits = true;
                ++i_;
            } else if (c == '.' && !dot) {
                dot = true;
                ++i_;
            } else {
                break;
            }
        }
        // The exponent is scanned with a second index and accepted only when a digit follows. In
        // "2em" the number is 2 and the cursor stays on the "e".
        if (digits && i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
            std::size_t j = i_ + 1;
            if (j < s_.size() && (s_[j] == '-' || s_[j] == '+')) ++j;
            if (j < s_.size() && std::isdigit(static_cast<unsigned char>(s_[j]))) {
                i_ = j;
                while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
            }
        }
        // A sign or dot without digits is not a number; the cursor goes back so that nothing is
        // consumed.
        if (!digits) {
            i_ = start;
            return std::nullopt;
        }
        float v = 0;
        std::string tmp(s_.substr(start, i_ - start));
        // std::from_chars accepts a leading minus but not a leading plus.
        if (tmp[0] == '+') tmp.erase(0, 1);
        const auto [ptr, ec] = std::from_chars(tmp.data(), tmp.data() + tmp.size(), v);
        // A value outside the range of float ends up here, with the cursor already past its
        // digits.
        if (ec != std::errc()) return std::nullopt;
        (void)ptr;
        return v;
    }
    /// An arc flag: a single 0 or 1, which may touch the next number.
    std::optional<bool> flag() {
        // Reading one character at a time matters for compact arcs: "0110,10" gives the flags 0
        // and 1, then the point 10,10, where number() would take "0110" whole.
        skip_separators();
        if (i_ >= s_.size() || (s_[i_] != '0' && s_[i_] != '1')) return std::nullopt;
        return s_[i_++] == '1';
    }

private:
    std::string_view s_;
    std::size_t i_ = 0;
};

// Mirrors a control point through the end of the previous curve, so the next one continues
// smoothly: (2,0) about (5,0) gives (8,0).
Point reflect(Point control, Point about) { return {2 * about.x - control.x, 2 * about.y - control.y}; }

}  // namespace

// Each turn of the loop handles one command with one set of operands. When a number comes where a
// command letter could stand, the previous command is repeated, so "L 1 1 2 2" draws two lines.
// The first error abandons the whole path and reports the offset reached.
PathResult parse_path_data(std::string_view d) {
    Reader r(d);
    Path path;
    char command = 0;
    Point current{}, start{};
    // Absolute control points of the preceding curve, for S and T. Every command must set or reset
    // both, otherwise a later S or T would mirror a point from an unrelated segment.
    std::optional<Point> last_cubic, last_quad;
    auto fail = [&](const std::string& why) { return PathResult{std::nullopt, why + " at offset " + std::to_string(r.offset())}; };

    while (!r.done()) {
        if (!r.at_number()) {
            const char c = r.take();
            if (std::string_view("MmLlHhVvCcSsQqTtAaZz").find(c) == std::string_view::npos) {
                // take() has already stepped past the letter, hence the offset minus one.
                return {std::nullopt, std::string("unknown path command '") + c + "' at offset " + std::to_string(r.offset() - 1)};
            }
            command = c;
            if (c == 'Z' || c == 'z') {
                path.close();
                // Closing returns to the start of the subpath, and a relative command that follows
                // is measured from there.
                current = start;
                last_cubic.reset();
                last_quad.reset();
                continue;
            }
        } else if (command == 0) {
            return fail("path data must start with a command");
        } else if (command == 'Z' || command == 'z') {
            // Close takes no operands, so it cannot be repeated by a bare number as the other
            // commands are.
            return fail("number after close");
        }
        const bool rel = std::islower(static_cast<unsigned char>(command)) != 0;
        // Relative operands are offset by the current point, absolute ones by zero. With the
        // current point at 10,10, "l 5 0" ends at 15,10. The base is fixed for the whole operand
        // set, so all points of a relative curve are measured from its start.
        const Vector base = rel ? current - Point{} : Vector{};
        auto pt = [&]() -> std::optional<Point> {
            auto x = r.number();
            if (!x) return std::nullopt;
            auto y = r.number();
            if (!y) return std::nullopt;
            return Point{*x + base.x, *y + base.y};
        };
        switch (std::toupper(static_cast<unsigned char>(command))) {
            case 'M': {
                auto p = pt();
                if (!p) return fail("expected a point");
                path.move_to(*p);
                current = start = *p;
                // The case of the letter is kept: "m 5 5 1 0" moves to 5,5 and then draws a
                // relative line to 6,5.
                command = rel ? 'l' : 'L';  // further pairs are lines
                last_cubic.reset();
                last_quad.reset();
                break;
            }
            case 'L': {
                auto p = pt();
                if (!p) return fail("expected a point");
                path.line_to(*p);
                current = *p;
                last_cubic.reset();
                last_quad.reset();
                break;
            }
            case 'H': {
                auto x = r.number();
                if (!x) return fail("expected a number");
                current = {*x + base.x, current.y};
                path.line_to(current);
                last_cubic.reset();
                last_quad.reset();
                break;
            }
            case 'V': {
                auto y = r.number();
                if (!y) return fail("expected a number");
                current = {current.x, *y + base.y};
                path.line_to(current);
                last_cubic.reset();
                last_quad.reset();
                break;
            }
            case 'C': {
                // Declarators are initialised from left to right, so the points are read in their
                // written order. Passing the pt() calls directly as function arguments would not
                // guarantee that.
                auto c1 = pt(), c2 = pt(), p = pt();
                if (!c1 || !c2 || !p) return fail("expected three points");
                path.bezier_curve_to(*c1, *c2, *p);
                last_cubic = *c2;
                last_quad.reset();
                current = *p;
                break;
            }
            case 'S': {
                auto c2 = pt(), p = pt();
                if (!c2 || !p) return fail("expected two points");
                // Without a preceding C or S, the first control point coincides with the current
                // point.
                const Point c1 = last_cubic ? reflect(*last_cubic, current) : current;
                path.bezier_curve_to(c1, *c2, *p);
                last_cubic = *c2;
                last_quad.reset();
                current = *p;
                break;
            }
            case 'Q': {
                auto c = pt(), p = pt();
                if (!c || !p) return fail("expected two points");
                path.quadratic_curve_to(*c, *p);
                last_quad = *c;
                last_cubic.reset();
                current = *p;
                break;
            }
            case 'T': {
                auto p = pt();
                if (!p) return fail("expected a point");
                const Point c = last_quad ? reflect(*last_quad, current) : current;
                path.quadratic_curve_to(c, *p);
                // The mirrored point is stored although it is not in the text, so that a run of T
                // commands keeps mirroring from one to the next.
                last_quad = c;
                last_cubic.reset();
                current = *p;
                break;
            }
            case 'A': {
                auto rx = r.number(), ry = r.number(), rot = r.number();
                auto large = r.flag(), sweep = r.flag();
                auto p = pt();
                if (!rx || !ry || !rot || !large || !sweep || !p) return fail("expected arc parameters");
                // An arc is defined from its starting point, so a path that begins with one gets
                // that point first.
                if (path.empty()) path.move_to(current);
                path.elliptical_arc_to(*rx, *ry, *rot, *large, *sweep, *p);
                current = *p;
                last_cubic.reset();
                last_quad.reset();
                break;
            }
            default:
                return fail("unexpected data");
        }
    }
    return {std::move(path), {}};
}

// Accepts three names and the "#rgb" and "#rrggbb" forms. Anything else, "none" included, gives no
// colour, which the paint code takes as no fill or no stroke.
std::optional<Color> parse_color(std::string_view t) {
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
    if (t == "white" || t == "currentColor") return Color::white();
    if (t == "black") return Color::black();
    if (t.empty() || t[0] != '#') return std::nullopt;
    t.remove_prefix(1);
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    int v[6];
    if (t.size() != 3 && t.size() != 6) return std::nullopt;
    for (std::size_t i = 0; i < t.size(); ++i) {
        v[i] = hex(t[i]);
        if (v[i] < 0) return std::nullopt;
    }
    // A single digit stands for the same digit twice, and multiplying by 17 does that: f is 15 *
    // 17 = 255, 8 is 136 (hex 88).
    if (t.size() == 3) return Color::rgb8(v[0] * 17, v[1] * 17, v[2] * 17);
    return Color::rgb8(v[0] * 16 + v[1], v[2] * 16 + v[3], v[4] * 16 + v[5]);
}

namespace {

struct Tag {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attrs;
    // Returns the first match if a key is repeated, or null if it is absent. The pointer refers
    // into this tag and is valid only as long as its attributes are unchanged.
    [[nodiscard]] const std::string* get(std::string_view key) const {
        for (const auto& [k, v] : attrs) {
            if (k == key) return &v;
        }
        return nullptr;
    }
};

// The start tags of the document, in order (closing tags, comments and text are skipped).
std::optional<std::vector<Tag>> read_tags(std::string_view s) {
    std::vector<Tag> tags;
    std::size_t i = 0;
    while ((i = s.find('<', i)) != std::string_view::npos) {
        ++i;
        if (i < s.size() && (s[i] == '/' || s[i] == '?' || s[i] == '!')) {
            const std::size_t e = s.find('>', i);
            if (e == std::string_view::npos) return std::nullopt;
            i = e + 1;
            continue;
        }
        Tag t;
        while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i])) && s[i] != '>' && s[i] != '/') t.name += s[i++];
        for (;;) {
            while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
            if (i >= s.size()) return std::nullopt;
            // A self-closing tag ends like an open one. Nesting is not recorded, so the result is
            // a flat list.
            if (s[i] == '>' || s[i] == '/') break;
            std::string key;
            while (i < s.size() && s[i] != '=' && !std::isspace(static_cast<unsigned char>(s[i])) && s[i] != '>') key += s[i++];
            while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
            // An attribute without a quoted value makes the whole document unreadable, not just
            // its tag.
            if (i >= s.size() || s[i] != '=') return std::nullopt;
            ++i;
            while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
            if (i >= s.size() || (s[i] != '"' && s[i] != '\'')) return std::nullopt;
            const char q = s[i++];
            // The value runs to the same kind of quote that opened it, so the other kind may occur
            // inside. Its text is copied as written, without decoding entities.
            const std::size_t e = s.find(q, i);
            if (e == std::string_view::npos) return std::nullopt;
            t.attrs.emplace_back(std::move(key), std::string(s.substr(i, e - i)));
            i = e + 1;
        }
        tags.push_back(std::move(t));
    }
    return tags;
}

struct Paint {
    std::optional<Color> fill = Color::black();
    FillRule fill_rule = FillRule::NonZero;
    std::optional<Color> stroke;
    float stroke_width = 1;
    LineCap cap = LineCap::Butt;
    LineJoin join = LineJoin::Miter;

    // Overwrites only what the tag specifies, so applying the root and then a shape to a copy
    // gives inheritance with the shape's own values on top.
    void apply(const Tag& t) {
        if (const auto* v = t.get("fill")) fill = parse_color(*v);
        if (const auto* v = t.get("fill-rule")) fill_rule = *v == "evenodd" ? FillRule::EvenOdd : FillRule::NonZero;
        if (const auto* v = t.get("stroke")) stroke = parse_color(*v);
        if (const auto* v = t.get("stroke-width")) stroke_width = std::strtof(v->c_str(), nullptr);
        if (const auto* v = t.get("stroke-linecap")) cap = *v == "round" ? LineCap::Round : *v == "square" ? LineCap::Square : LineCap::Butt;
        if (const auto* v = t.get("stroke-linejoin")) join = *v == "round" ? LineJoin::Round : *v == "bevel" ? LineJoin::Bevel : LineJoin::Miter;
    }
};

float attr_float(const Tag& t, std::string_view key, float fallback = 0) {
    const auto* v = t.get(key);
    // Parsing stops at the first character that is not part of the number, so "24px" gives 24;
    // text with no number gives 0, not the fallback.
    return v ? std::strtof(v->c_str(), nullptr) : fallback;
}

DocumentResult parse_uncached(const std::string& text) {
    auto tags = read_tags(text);
    // Declarations such as "<?xml ...?>" are already skipped, so the root must be the first tag
    // left.
    if (!tags || tags->empty() || (*tags)[0].name != "svg") return {nullptr, "not an SVG document"};
    auto doc = std::make_shared<Document>();
    Paint root;
    root.apply((*tags)[0]);
    if (const auto* vb = (*tags)[0].get("viewBox")) {
        Reader r(*vb);
        auto x = r.number(), y = r.number(), w = r.number(), h = r.number();
        // All four numbers are required, and the size must be positive.
        if (!x || !y || !w || !h || *w <= 0 || *h <= 0) return {nullptr, "bad viewBox"};
        doc->view_box = {*x, *y, *w, *h};
    } else {
        doc->view_box = {0, 0, attr_float((*tags)[0], "width", 24), attr_float((*tags)[0], "height", 24)};
    }
    for (std::size_t i = 1; i < tags->size(); ++i) {
        const Tag& t = (*tags)[i];
        // Every shape starts afresh from the root's paint, so nothing carries over from the tag
        // before it.
        Paint p = root;
        p.apply(t);
        Shape shape{{}, p.fill, p.fill_rule, p.stroke, p.stroke_width, p.cap, p.join};
        if (t.name == "path") {
            const auto* d = t.get("d");
            // A path without data is passed over, while malformed data below fails the whole
            // document.
            if (d == nullptr) continue;
            PathResult pr = parse_path_data(*d);
            if (!pr.path) return {nullptr, pr.error};
            shape.path = std::move(*pr.path);
        } else if (t.name == "rect") {
            // The corner radius is rx, or ry when rx is missing, or 0 when both are.
            const float rx = attr_float(t, "rx", attr_float(t, "ry"));
            shape.path.rounded_rectangle({attr_float(t, "x"), attr_float(t, "y")},
                                         {attr_float(t, "width"), attr_float(t, "height")}, rx);
        } else if (t.name == "circle") {
            shape.path.circle({attr_float(t, "cx"), attr_float(t, "cy")}, attr_float(t, "r"));
        } else {
            continue;
        }
        doc->shapes.push_back(std::move(shape));
    }
    return {std::move(doc), {}};
}

}  // namespace

// The lock is held while parsing too, so threads asking for the same new text parse it once; the
// others wait and find the cached result. Failures are cached as well, and a bad document is not
// parsed again on each call.
DocumentResult parse_document(const std::string& text) {
    static std::mutex mutex;
    static std::unordered_map<std::string, DocumentResult> cache;
    std::lock_guard lock(mutex);
    if (auto it = cache.find(text); it != cache.end()) return it->second;
    // Bounds the memory by dropping everything at once. The check comes before the insertion, so
    // the cache peaks at 513 entries. Callers hold their own copies of the results, which clearing
    // does not affect.
    if (cache.size() > 512) cache.clear();
    DocumentResult r = parse_uncached(text);
    cache.emplace(text, r);
    return r;
}

}  // namespace melvora::ui::svg
