#pragma once
// What the window tests share to follow the program without a window: a log the demo server's
// threads write, and an App booted on fixed settings whose tasks run inline.

#include <functional>
#include <mutex>
#include <streambuf>
#include <string>

#include "app/message/message.hpp"
#include "app/runtime/runtime.hpp"
#include "app/state/app.hpp"
#include "settings/client_settings.hpp"

namespace melvora::app::test {

/// A log the server's threads write and the test reads.
class SharedLog : public std::streambuf {
public:
    std::string text() const;

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;

private:
    mutable std::mutex mutex_;
    std::string text_;
};

/// The settings a headless copy starts from: the server and a device id of its own.
ClientSettings headless_settings(const std::string& server, const std::string& device_id);

/// The real clock and UUIDs, the given settings, nothing saved and nothing opened.
Services headless_services(std::function<ClientSettings()> load_settings);

/// Hands `m` to the update step and runs what it starts, then what those tasks answer, for at
/// most `rounds` rounds.
void run_to_end(App& app, InlineRuntime& runtime, Message m, int rounds = 100);

}  // namespace melvora::app::test
