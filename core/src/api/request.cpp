#include "api/request.hpp"

namespace melvora::api {
namespace {

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

const Header* Request::find_header(std::string_view name) const {
    for (const auto& h : headers)
        if (same_name(h.name, name)) return &h;
    return nullptr;
}

void Request::set_header(std::string name, std::string value) {
    for (auto& h : headers) {
        if (same_name(h.name, name)) {
            h.value = std::move(value);
            return;
        }
    }
    headers.push_back({std::move(name), std::move(value)});
}

}  // namespace melvora::api
