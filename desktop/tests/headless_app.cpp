#include "headless_app.hpp"

#include <chrono>
#include <optional>
#include <utility>

#include "util/dates.hpp"
#include "util/uuid.hpp"

namespace melvora::app::test {

std::string SharedLog::text() const {
    std::lock_guard lock(mutex_);
    return text_;
}

SharedLog::int_type SharedLog::overflow(int_type c) {
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        std::lock_guard lock(mutex_);
        text_ += traits_type::to_char_type(c);
    }
    return traits_type::not_eof(c);
}

std::streamsize SharedLog::xsputn(const char* s, std::streamsize n) {
    std::lock_guard lock(mutex_);
    text_.append(s, static_cast<std::size_t>(n));
    return n;
}

ClientSettings headless_settings(const std::string& server, const std::string& device_id) {
    ClientSettings c;
    c.server = server;
    c.deviceId = device_id;
    return c;
}

Services headless_services(std::function<ClientSettings()> load_settings) {
    Services s;
    s.today = [] { return today_local(); };
    s.now = [] { return std::chrono::steady_clock::now(); };
    s.new_uuid = [] { return Uuid::new_v7(); };
    s.load_settings = std::move(load_settings);
    s.server_override = [] { return std::optional<std::string>{}; };
    s.save_settings = [](const ClientSettings&) {};
    s.open_external = [](const std::string&) {};
    return s;
}

void run_to_end(App& app, InlineRuntime& runtime, Message m, int rounds) {
    runtime.run(app.update(std::move(m)));
    for (int round = 0; round < rounds; ++round) {
        auto done = runtime.take_finished();
        if (done.empty()) return;
        for (auto& any : done) runtime.run(app.update(any.take<Message>()));
    }
}

}  // namespace melvora::app::test
