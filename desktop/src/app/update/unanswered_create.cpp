// A create the session's end left unanswered: the comparison of what it sent with a listed record.
#include "app/update/unanswered_create.hpp"

namespace melvora::app {

bool holds_what_was_sent(const json::Value& sent, const json::Value& made, std::span<const std::string_view> filled) {
    const auto* body = sent.get_if<json::Value::Object>();
    const auto* record = made.get_if<json::Value::Object>();
    if (!body || !record) return false;
    for (const auto& [key, value] : *body) {
        if (key == "id" || std::find(filled.begin(), filled.end(), key) != filled.end()) continue;
        const auto shown = record->find(key);
        // What the list does not show cannot tell.
        if (shown == record->end()) continue;
        if (!(shown->second == value)) return false;
    }
    return true;
}

bool sent_code(const SentCreate& c) {
    const auto* body = c.body.get_if<json::Value::Object>();
    if (!body) return false;
    const auto code = body->find("code");
    return code != body->end() && !code->second.is_null();
}

}  // namespace melvora::app
