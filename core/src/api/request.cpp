/*
 * Keeps a request's headers and wipes secrets when headers and requests are destroyed. Lookup,
 * replacement and wiping share one case-blind name comparison. A header that cannot be sent marks
 * the request failed instead of throwing.
 */
#include "api/request.hpp"

#include "util/secret.hpp"

namespace melvora::api {

// With this destructor declared, Header has no implicit move: moving one copies its strings, and
// the source wipes its own value later.
Header::~Header() {
    if (same_header_name(name, "Authorization")) wipe_secret(value);
}

Request::~Request() {
    if (secret_body && body) wipe_secret(*body);
}

bool same_header_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

bool is_valid_header_name(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
        if (!ok) return false;
    }
    return true;
}

bool is_valid_header_value(std::string_view value) {
    for (char ch : value) {
        // Where char is signed, byte 0xC3 would be -61, fall below 0x20 and be refused; unsigned,
        // it is 195 and passes.
        auto c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
    }
    return true;
}

Request set_request_header(Request req, std::string_view name, std::string_view value) {
    if (req.failure) return req;
    if (!is_valid_header_name(name) || !is_valid_header_value(value)) {
        req.failure = std::string(kBuilderError);
        return req;
    }
    // Appends even when the name is already present, unlike `set_header`.
    req.headers.push_back({std::string(name), std::string(value)});
    return req;
}

const Header* Request::find_header(std::string_view name) const {
    for (const auto& h : headers)
        if (same_header_name(h.name, name)) return &h;
    return nullptr;
}

// Replaces the first match only, keeping its spelling; validity is not checked until sending.
void Request::set_header(std::string name, std::string value) {
    for (auto& h : headers) {
        if (same_header_name(h.name, name)) {
            h.value = std::move(value);
            return;
        }
    }
    headers.push_back({std::move(name), std::move(value)});
}

}  // namespace melvora::api
