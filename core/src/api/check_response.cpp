/*
 * Turns a server reply into either a success or exactly one ApiError. A 2xx reply leaves at once,
 * before its body is looked at. Any other goes down a ladder of tests in which the first match
 * wins: the 429 status, a body that is not JSON, the known codes and statuses, one special title,
 * and last the server's own text. The order of that ladder is part of the behaviour. When the body
 * offers no usable text, the wording comes from the status and from whether a token was held.
 */
#include "api/check_response.hpp"

#include <optional>
#include <string>

#include "json/codec.hpp"
#include "text/utf8.hpp"

namespace melvora::api {
namespace {

/// The members of an error body that the check reads.
struct ErrorBody {
    // Optional keeps an absent member apart from an empty one: an empty "detail" still counts as
    // present and wins over the title.
    std::optional<std::string> code, title, detail, active_device;
    bool can_takeover = false;
};

// A member of another type counts as absent, so "code": 42 gives no code and does not spoil the
// rest of the body.
std::optional<std::string> string_member(const json::Value::Object& o, const char* key) {
    auto it = o.find(key);
    if (it == o.end()) return std::nullopt;
    if (const auto* s = it->second.get_if<std::string>()) return *s;
    return std::nullopt;
}

/// None when the text is not one JSON value followed by whitespace only.
std::optional<ErrorBody> parse_error_body(const std::string& text) {
    auto value = json::decode_text<json::Value>(text);
    if (!value) return std::nullopt;
    ErrorBody b;
    // JSON that is not an object, such as [], still yields an ErrorBody with nothing set. The
    // caller then goes on to its status tests, which it does not do when none is returned.
    if (const auto* o = value->get_if<json::Value::Object>()) {
        b.code = string_member(*o, "code");
        b.title = string_member(*o, "title");
        b.detail = string_member(*o, "detail");
        b.active_device = string_member(*o, "activeDevice");
        auto it = o->find("canTakeover");
        if (it != o->end())
            if (const auto* t = it->second.get_if<bool>()) b.can_takeover = *t;
    }
    return b;
}

// A 401 has two meanings: with a token the session has ended, without one the sign-in itself was
// refused. Any other status is spelled out, so 502 gives "Erreur serveur (502 Bad Gateway).".
ApiError fallback(std::uint16_t status, bool has_token) {
    if (status == 401 && has_token)
        return ApiError::of(ApiError::SessionExpired,
                            "Session expirée ou fermée depuis un autre appareil : reconnectez-vous.");
    if (status == 401)
        return ApiError::of(ApiError::Server, "Identifiant ou mot de passe incorrect, ou compte désactivé.");
    return ApiError::of(ApiError::Server,
                        "Erreur serveur (" + std::to_string(status) + " " + std::string(reason_phrase(status)) + ").");
}

}  // namespace

ApiResult<Response> check_response(const ApiClient& client, Response reply) {
    const std::uint16_t status = reply.status;
    // A failed body read is not reported here, so a caller that needs the body must test
    // body_error itself, as api_download does.
    if (status >= 200 && status <= 299) return reply;
    const bool has_token = client.has_token();
    // Answered before the body is parsed, so this fixed text replaces whatever the server wrote.
    if (status == 429) return failure(ApiError::of(ApiError::Server, "Trop d'essais de connexion : patientez une minute."));

    // A body that could not be read counts as empty.
    std::string text = reply.body_error ? std::string() : text::utf8_lossy(reply.body);
    auto body = parse_error_body(text);
    // The tests below need a parsed body: a 503 carrying an HTML page ends here as a Server error,
    // while a 503 carrying {} becomes Maintenance.
    if (!body) return failure(fallback(status, has_token));

    // The detail is preferred to the title; the generic text keeps the message filled for the
    // kinds chosen by status or code alone.
    std::string m = body->detail ? *body->detail : body->title ? *body->title : "Erreur serveur.";
    auto is_code = [&](std::string_view c) { return body->code && *body->code == c; };
    if (status == 503 || is_code("MAINTENANCE")) return failure(ApiError::of(ApiError::Maintenance, m));
    // Status and code must both match. Another 409 falls through and can still become an edit
    // conflict or a plain Server error.
    if (status == 409 && is_code("SESSION_CONFLICT"))
        return failure(ApiError::session_conflict(m, body->can_takeover, body->active_device));
    if (status == 426 || is_code("UPDATE_REQUIRED")) return failure(ApiError::of(ApiError::UpdateRequired, m));
    // Comes after the code tests, so a 401 with the code MAINTENANCE does not end the session. A
    // 401 without a token goes on, to show the server's own text if there is any.
    if (status == 401 && has_token) return failure(ApiError::of(ApiError::SessionExpired, m));
    // Recognised by the exact title, whatever the status. It must stay ahead of the next test,
    // which would take every body that has a title.
    if (body->title && *body->title == "Fiche modifiée")
        return failure(ApiError::of(ApiError::EditConflict,
                                    body->detail ? *body->detail : "Cette fiche a été modifiée ailleurs."));
    if (body->detail || body->title) return failure(ApiError::of(ApiError::Server, m));
    return failure(fallback(status, has_token));
}

// The views point at string literals, so they stay valid without an owner. 2xx codes give the
// empty text; check_response has returned before it would need a phrase for them.
std::string_view reason_phrase(std::uint16_t status) {
    switch (status) {
        case 300: return "Multiple Choices";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 304: return "Not Modified";
        case 305: return "Use Proxy";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 402: return "Payment Required";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 406: return "Not Acceptable";
        case 407: return "Proxy Authentication Required";
        case 408: return "Request Timeout";
        case 409: return "Conflict";
        case 410: return "Gone";
        case 411: return "Length Required";
        case 412: return "Precondition Failed";
        case 413: return "Payload Too Large";
        case 414: return "URI Too Long";
        case 415: return "Unsupported Media Type";
        case 416: return "Range Not Satisfiable";
        case 417: return "Expectation Failed";
        case 418: return "I'm a teapot";
        case 421: return "Misdirected Request";
        case 422: return "Unprocessable Entity";
        case 423: return "Locked";
        case 424: return "Failed Dependency";
        case 425: return "Too Early";
        case 426: return "Upgrade Required";
        case 428: return "Precondition Required";
        case 429: return "Too Many Requests";
        case 431: return "Request Header Fields Too Large";
        case 451: return "Unavailable For Legal Reasons";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        case 505: return "HTTP Version Not Supported";
        case 506: return "Variant Also Negotiates";
        case 507: return "Insufficient Storage";
        case 508: return "Loop Detected";
        case 510: return "Not Extended";
        case 511: return "Network Authentication Required";
        default: return "";
    }
}

}  // namespace melvora::api
