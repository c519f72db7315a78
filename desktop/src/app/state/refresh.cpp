// The user's refresh: what the warning of a failed read asks for.
#include "app/state/refresh.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace melvora::app {

Task refresh_screen(App& app) {
    std::vector<Task> reads{app.reload_screen()};
    // A read that waiting writes wait for and that failed is read again under the context its
    // write was made under, once per channel and context, unless the reload reads it already.
    std::vector<std::pair<std::string, std::vector<std::pair<Scope, std::string>>>> asked;
    for (const auto& [record, awaited] : app.replies.records_awaiting) {
        if (!awaited.failed || awaited.context.empty()) continue;
        ReplyContext under;
        under.values = awaited.context;
        const bool shown = !app.stale_reason(under);
        for (const std::string& channel : awaited.channels) {
            const auto read = std::pair(channel, awaited.context);
            if ((shown && app.screen_reads_channel(channel)) || std::find(asked.begin(), asked.end(), read) != asked.end())
                continue;
            asked.push_back(read);
            reads.push_back(app.read_of(channel, under));
        }
    }
    return Task::batch(std::move(reads));
}

}  // namespace melvora::app
