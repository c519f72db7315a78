#include "api/http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "api/ca_bundle.hpp"
#include "util/secret.hpp"

namespace melvora::api {
namespace {

constexpr int kMaxRedirects = 10;
constexpr long kIdleConnectionSeconds = 90;
/// Easy handles kept between requests, each with its live connection: more than the threads
/// that send at once.
constexpr std::size_t kKeptHandles = 64;

/// Long bodies take turns. Replies of long lists read side by side each hold their whole text
/// until it is read, and on a busy machine the reading lags behind the transfers (a screen's
/// thirteen lists of 50,000 items held 750 MB of text at once). A body past `kLongBody` waits for
/// one of `kLongBodyTurns` turns, kept with its reply until the reply is given up (read). A wait
/// that outlasts `kTurnWait` goes on without a turn, so that no transfer waits for good.
constexpr std::size_t kLongBody = std::size_t{4} << 20;

constexpr int kLongBodyTurns = 2;
constexpr std::chrono::seconds kTurnWait{20};

class LongBodyTurns {
public:
    /// A turn, or null when none came free in time. Its holder is made before the lock is taken:
    /// an allocation that fails there (it throws) holds no lock and takes no turn.
    std::shared_ptr<void> take() {
        auto held = std::make_shared<Held>(*this);
        std::unique_lock lock(mutex_);
        if (!freed_.wait_for(lock, kTurnWait, [&] { return free_ > 0; })) return nullptr;
        --free_;
        held->taken = true;
        return held;
    }

private:
    /// Gives its turn back when the last copy goes, if it took one.
    struct Held {
        explicit Held(LongBodyTurns& t) : turns(t) {}
        ~Held() {
            if (taken) turns.give_back();
        }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
        LongBodyTurns& turns;
        bool taken = false;
    };

    void give_back() {
        {
            std::lock_guard lock(mutex_);
            ++free_;
        }
        freed_.notify_one();
    }

    std::mutex mutex_;
    std::condition_variable freed_;
    int free_ = kLongBodyTurns;
};

LongBodyTurns& long_body_turns() {
    // Never destroyed: a reply may give its turn back while the process ends.
    static auto* turns = new LongBodyTurns;
    return *turns;
}

void init_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw std::runtime_error("libcurl set-up failed");
    });
}

/// A method that only reads: sent again, it changes nothing on the server.
bool is_read_method(std::string_view method) { return method == "GET" || method == "HEAD"; }

std::string for_url(std::string_view phrase, std::string_view url) {
    return std::string(phrase) + " for url (" + std::string(url) + ")";
}

/// Scheme, host and port of an absolute http(s) address.
struct Origin {
    std::string scheme, host, port;
    friend bool operator==(const Origin&, const Origin&) = default;
};

std::optional<Origin> origin_of(const std::string& url) {
    CURLU* u = curl_url();
    if (!u) return std::nullopt;
    std::optional<Origin> out;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char *scheme = nullptr, *host = nullptr, *port = nullptr;
        if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
            curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
            std::string s = scheme;
            if ((s == "http" || s == "https") && *host) out = Origin{s, host, port};
        }
        curl_free(scheme);
        curl_free(host);
        curl_free(port);
    }
    curl_url_cleanup(u);
    return out;
}

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && same_header_name(text.substr(0, prefix.size()), prefix);
}

/// Headers that only the server the request was built for may see.
bool is_private_header(std::string_view name) {
    return same_header_name(name, "Authorization") || starts_with_nocase(name, "x-melvora-");
}

/// The header lines handed to libcurl; each line (the token's among them) is wiped before it goes.
struct HeaderList {
    curl_slist* list = nullptr;
    ~HeaderList() {
        for (curl_slist* l = list; l; l = l->next) wipe_secret(l->data, std::strlen(l->data));
        curl_slist_free_all(list);
    }
    bool add(const std::string& line) {
        curl_slist* next = curl_slist_append(list, line.c_str());
        if (!next) return false;
        list = next;
        return true;
    }
    bool add(std::string_view name, std::string_view value) {
        // "Name;" is libcurl's form of a header with an empty value ("Name:" would remove it).
        std::string line;
        line.reserve(name.size() + 2 + value.size());
        line += name;
        if (value.empty()) {
            line += ';';
        } else {
            line += ": ";
            line += value;
        }
        const bool ok = add(line);
        wipe_secret(line);
        return ok;
    }
};

/// One request to one address as it is sent; the body stays the caller's (never copied).
struct Hop {
    std::string method;
    std::string url;
    std::vector<Header> headers;
    const std::string* body = nullptr;
    const StreamedBody* streamed_body = nullptr;
    bool secret_reply = false;

    const Header* find_header(std::string_view name) const {
        for (const auto& h : headers)
            if (same_header_name(h.name, name)) return &h;
        return nullptr;
    }
};

/// What one transfer collected.
struct Transfer {
    Response res;
    int line_status = 0;
    bool head_done = false;
    std::string redirect_url;  ///< absolute target of a 3xx with a Location
    const BodySink* sink = nullptr;
    bool secret_reply = false;  ///< the body's outgrown buffers are wiped
    std::optional<std::uint64_t> announced;  ///< the final head's Content-Length
    const StreamedBody* upload = nullptr;
    std::uint64_t uploaded = 0;
    bool upload_failed = false;
    bool turn_asked = false;  ///< the body grew long: a turn was waited for (had or not)
    std::size_t longest = 0;  ///< the longest body read whole (`TransportOptions::longest_body`)
    bool too_long = false;    ///< the body passed it and was given up
};

std::string_view trim_ows(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

std::optional<std::uint64_t> content_length(const Header& h) {
    if (!same_header_name(h.name, "Content-Length")) return std::nullopt;
    std::uint64_t length = 0;
    const auto [end, ec] = std::from_chars(h.value.data(), h.value.data() + h.value.size(), length);
    if (ec != std::errc{} || end != h.value.data() + h.value.size()) return std::nullopt;
    return length;
}

/// Makes room for `more` bytes after the body: twice the room so far (or what the bytes need),
/// never past the length the head announced, so that a long body ends in room of its size and
/// a length announced is never taken before its bytes come: once a quarter of it came, the rest
/// is taken at once (without the copies of two more doublings). A secret body's old room is wiped.
void make_room(Transfer& t, std::size_t more) {
    std::string& body = t.res.body;
    const std::size_t needed = body.size() + more;
    if (needed <= body.capacity()) return;
    std::size_t room = std::max(body.capacity() * 2, needed);
    if (t.announced && *t.announced >= needed && (*t.announced < room || needed >= *t.announced / 4))
        room = static_cast<std::size_t>(*t.announced);
    // Never more than the longest body read whole: a longer one is given up when it passes it.
    room = std::max(needed, std::min(room, t.longest));
    // Grown by `reserve`, a text may take twice the room asked for; a new one takes that room.
    std::string grown;
    grown.reserve(room);
    grown.append(body);
    if (t.secret_reply) wipe_secret(body);
    body = std::move(grown);
}

// No exception may cross the library's frames: the callbacks turn one (an allocation that failed,
// a sink that threw) into the end of the transfer, which the library reports as its error.

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) noexcept {
    auto* t = static_cast<Transfer*>(user);
    std::size_t n = size * count;
    std::string_view line(data, n);
    try {
        if (line.starts_with("HTTP/")) {
            // A new head (an interim 1xx or the final one) starts over.
            t->res.headers.clear();
            t->head_done = false;
            t->line_status = 0;
            t->announced.reset();
            auto sp = line.find(' ');
            if (sp != std::string_view::npos) {
                for (std::size_t i = sp + 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
                    t->line_status = t->line_status * 10 + (line[i] - '0');
            }
        } else if (trim_ows(line).empty()) {
            if (t->line_status >= 200) t->head_done = true;
        } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
            t->res.headers.push_back({std::string(trim_ows(line.substr(0, colon))),
                                      std::string(trim_ows(line.substr(colon + 1)))});
            if (auto length = content_length(t->res.headers.back())) t->announced = length;
        }
    } catch (...) {
        return 0;
    }
    return n;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) noexcept {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    try {
        if (t->sink && *t->sink && t->line_status >= 200 && t->line_status < 300) {
            return (*t->sink)(std::string_view(data, n)) ? n : 0;
        }
        if (t->res.body.size() + n > t->longest) {
            t->too_long = true;
            if (t->secret_reply) wipe_secret(t->res.body);
            std::string().swap(t->res.body);
            return 0;
        }
        if (!t->turn_asked && t->res.body.size() + n > kLongBody) {
            t->turn_asked = true;
            t->res.turn = long_body_turns().take();
        }
        make_room(*t, n);
        t->res.body.append(data, n);
    } catch (...) {
        return 0;
    }
    return n;
}

std::size_t on_upload(char* buffer, std::size_t size, std::size_t count, void* user) noexcept {
    auto* t = static_cast<Transfer*>(user);
    const std::uint64_t left = t->upload->size - t->uploaded;
    const std::size_t max = static_cast<std::size_t>(std::min<std::uint64_t>(size * count, left));
    if (max == 0) return 0;
    std::optional<std::size_t> n;
    try {
        if (t->upload->read) n = t->upload->read(t->uploaded, buffer, max);
    } catch (...) {
        n.reset();
    }
    if (!n || *n == 0 || *n > max) {
        t->upload_failed = true;
        return CURL_READFUNC_ABORT;
    }
    t->uploaded += *n;
    return *n;
}

/// The proxy named by upper-case HTTP_PROXY, which libcurl ignores on its own.
std::optional<std::string> upper_case_http_proxy(const Origin& origin) {
    if (origin.scheme != "http" || std::getenv("http_proxy")) return std::nullopt;
    const char* p = std::getenv("HTTP_PROXY");
    if (!p || !*p) return std::nullopt;
    return std::string(p);
}

}  // namespace

const Header* Response::find_header(std::string_view name) const {
    for (const auto& h : headers)
        if (same_header_name(h.name, name)) return &h;
    return nullptr;
}

/// Connections are not shared between threads: each easy handle keeps its own, and a handle
/// serves one request at a time, taken from the idle ones and given back after. Only the DNS
/// answers and the TLS sessions are shared, under locks, so a new connection resumes a session.
struct HttpClient::Impl {
    std::vector<Header> defaults;
    TransportOptions options;
    std::string roots;  ///< built-in roots, then the extra ones
    CURLSH* share = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
    mutable std::mutex handles_mutex;
    mutable std::vector<CURL*> idle;  ///< most recently used last

    /// An idle handle (its options reset, its connections kept), or a new one; null when
    /// libcurl has no memory.
    CURL* take() const {
        {
            std::lock_guard lock(handles_mutex);
            if (!idle.empty()) {
                CURL* h = idle.back();
                idle.pop_back();
                curl_easy_reset(h);
                return h;
            }
        }
        CURL* h = curl_easy_init();
        if (h && curl_easy_setopt(h, CURLOPT_SHARE, share) != CURLE_OK) {
            curl_easy_cleanup(h);
            return nullptr;
        }
        return h;
    }
    void give_back(CURL* h) const {
        {
            std::lock_guard lock(handles_mutex);
            if (idle.size() < kKeptHandles) {
                idle.push_back(h);
                return;
            }
        }
        curl_easy_cleanup(h);
    }

    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
        static_cast<Impl*>(user)->locks[static_cast<std::size_t>(data)].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* user) {
        static_cast<Impl*>(user)->locks[static_cast<std::size_t>(data)].unlock();
    }

    /// One request to one address, without following redirects.
    ApiResult<Transfer> perform(const Hop& req, const Origin& origin, bool keep_private,
                                std::chrono::milliseconds timeout, const BodySink* sink) const;
};

HttpClient::HttpClient(std::vector<Header> default_headers, TransportOptions options)
    : impl_(std::make_unique<Impl>()) {
    init_curl_once();
    impl_->defaults = std::move(default_headers);
    impl_->options = std::move(options);
    impl_->roots = std::string(builtin_root_certificates());
    if (!impl_->options.extra_roots_pem.empty()) impl_->roots += "\n" + impl_->options.extra_roots_pem;

    CURLSH* sh = curl_share_init();
    if (!sh) throw std::runtime_error("libcurl share set-up failed");
    impl_->share = sh;
    bool ok = curl_share_setopt(sh, CURLSHOPT_LOCKFUNC, &Impl::lock) == CURLSHE_OK &&
              curl_share_setopt(sh, CURLSHOPT_UNLOCKFUNC, &Impl::unlock) == CURLSHE_OK &&
              curl_share_setopt(sh, CURLSHOPT_USERDATA, impl_.get()) == CURLSHE_OK &&
              curl_share_setopt(sh, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) == CURLSHE_OK &&
              curl_share_setopt(sh, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) == CURLSHE_OK;
    if (!ok) throw std::runtime_error("libcurl share set-up failed");
}

HttpClient::~HttpClient() {
    if (!impl_) return;
    for (CURL* h : impl_->idle) curl_easy_cleanup(h);
    if (impl_->share) curl_share_cleanup(impl_->share);
}

ApiResult<Transfer> HttpClient::Impl::perform(const Hop& req, const Origin& origin, bool keep_private,
                                              std::chrono::milliseconds timeout, const BodySink* sink) const {
    const std::string sending_error = for_url("error sending request", req.url);
    CURL* h = take();
    if (!h) return failure(ApiError::unreachable(sending_error));
    struct GiveBack {
        const Impl& impl;
        CURL* h;
        ~GiveBack() { impl.give_back(h); }
    } give_back_on_exit{*this, h};

    HeaderList list;
    bool ok = true;
    for (const auto& d : defaults)
        if (!req.find_header(d.name) && (keep_private || !is_private_header(d.name))) ok &= list.add(d.name, d.value);
    for (const auto& hd : req.headers)
        if (keep_private || !is_private_header(hd.name)) ok &= list.add(hd.name, hd.value);
    // libcurl would add these on its own: a form content type on every POST, and Expect on large bodies.
    if (!req.find_header("Content-Type")) ok &= list.add(std::string("Content-Type:"));
    ok &= list.add(std::string("Expect:"));
    if (!ok) return failure(ApiError::unreachable(sending_error));

    Transfer t;
    t.sink = sink;
    t.secret_reply = req.secret_reply;
    t.longest = options.longest_body;
    curl_blob roots_blob{const_cast<char*>(roots.data()), roots.size(), CURL_BLOB_NOCOPY};
    const std::string& m = req.method;
    const char* body = req.body ? req.body->data() : "";
    auto body_size = static_cast<curl_off_t>(req.body ? req.body->size() : 0);

    curl_easy_setopt(h, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_URL, req.url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    curl_easy_setopt(h, CURLOPT_MAXAGE_CONN, kIdleConnectionSeconds);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &roots_blob);
    curl_easy_setopt(h, CURLOPT_PROXY_CAINFO, nullptr);
    curl_easy_setopt(h, CURLOPT_PROXY_CAPATH, nullptr);
    curl_easy_setopt(h, CURLOPT_PROXY_CAINFO_BLOB, &roots_blob);
    if (auto proxy = upper_case_http_proxy(origin)) curl_easy_setopt(h, CURLOPT_PROXY, proxy->c_str());
    // A proxy's answer to CONNECT ("200 Connection established") is not the server's: its head
    // never reaches the callbacks.
    curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, list.list);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &on_header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);

    if (m == "GET" || (m == "DELETE" && !req.body)) {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        if (m == "DELETE") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "DELETE");
    } else if (req.streamed_body && (m == "POST" || m == "PUT")) {
        t.upload = req.streamed_body;
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.streamed_body->size));
        curl_easy_setopt(h, CURLOPT_READFUNCTION, &on_upload);
        curl_easy_setopt(h, CURLOPT_READDATA, &t);
        if (m != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, m.c_str());
    } else if (m == "POST" || m == "PUT" || m == "DELETE") {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, body_size);
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, body);
        if (m != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, m.c_str());
    } else {
        return failure(ApiError::unreachable(std::string(kBuilderError)));
    }

    // A connection kept from an earlier request and found dead before any reply byte makes
    // libcurl send the request again on a new one. A write (any method but a read: the server
    // may already have acted on it) is sent on a new connection, so that it is never sent twice;
    // reads keep the kept connections.
    if (!is_read_method(m)) curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);

    CURLcode rc = curl_easy_perform(h);
    if (t.upload_failed) return failure(ApiError::unreachable(for_url("error reading the request body", req.url)));
    if (t.too_long) return failure(ApiError::out_of_memory());
    if (rc != CURLE_OK && !t.head_done) return failure(ApiError::unreachable(sending_error));
    // The status is the server's own: a transfer that ended without its status line (a tunnel
    // closed after the proxy's answer) has none, whatever lines came before.
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (status < 100 || status > 999) return failure(ApiError::unreachable(sending_error));
    t.res.status = static_cast<std::uint16_t>(status);
    t.res.url = req.url;
    if (rc != CURLE_OK) t.res.body_error = for_url("request or response body error", req.url);
    if (t.res.status >= 300 && t.res.status < 400) {
        char* location = nullptr;
        if (curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
            t.redirect_url = location;
    }
    return t;
}

ApiResult<Response> HttpClient::send(const Request& original) const { return send(original, BodySink{}); }

ApiResult<Response> HttpClient::send(const Request& original, const BodySink& sink) const {
    if (original.failure) return failure(ApiError::unreachable(*original.failure));
    for (const auto& h : original.headers)
        if (!is_valid_header_name(h.name) || !is_valid_header_value(h.value))
            return failure(ApiError::unreachable(std::string(kBuilderError)));
    auto start_origin = origin_of(original.url);
    if (!start_origin) return failure(ApiError::unreachable(for_url(kBuilderError, original.url)));

    const auto total = original.timeout.value_or(impl_->options.total_timeout);
    const auto deadline = std::chrono::steady_clock::now() + total;

    Hop req{original.method, original.url, original.headers, original.body ? &*original.body : nullptr,
            original.streamed_body ? &*original.streamed_body : nullptr, original.secret_reply};
    Origin origin = *start_origin;
    bool keep_private = true;
    for (int hop = 0;; ++hop) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return failure(ApiError::unreachable(for_url("error sending request", req.url)));
        auto t = impl_->perform(req, origin, keep_private, left, &sink);
        if (!t) return failure(std::move(t).error());
        std::uint16_t s = t->res.status;
        bool redirect = s == 301 || s == 302 || s == 303 || s == 307 || s == 308;
        if (!redirect || t->redirect_url.empty()) return std::move(t->res);
        std::string target = std::move(t->redirect_url);
        if (hop == kMaxRedirects) return failure(ApiError::unreachable(for_url("error following redirect", target)));
        auto next = origin_of(target);
        if (!next || next->scheme != "https")
            return failure(ApiError::unreachable(for_url("error following redirect", target)));
        const bool elsewhere = !(*next == *start_origin);
        if (elsewhere) keep_private = false;
        if ((s == 303 && req.method != "HEAD") || ((s == 301 || s == 302) && req.method == "POST")) {
            req.method = "GET";
            req.body = nullptr;
            req.streamed_body = nullptr;
            std::erase_if(req.headers, [](const Header& h) {
                return same_header_name(h.name, "Content-Type") || same_header_name(h.name, "Content-Length");
            });
        }
        // A body is for the server it was built for: a 307 or 308 elsewhere is not followed.
        if (elsewhere && (req.body || req.streamed_body))
            return failure(ApiError::unreachable(for_url("error following redirect", target)));
        req.url = std::move(target);
        origin = *next;
    }
}

}  // namespace melvora::api
