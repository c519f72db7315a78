#pragma once
/// A batch over several records sent one record after another: a refusal stops it, and what was
/// saved before stays saved. Its reply carries that part (`BatchPart`), which the update step
/// applies as an acceptance of those records.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/api_error.hpp"
#include "app/message/write_outcome.hpp"

namespace melvora::app {

/// How far a batch went: the items saved before the refusal (all of them when none came), and
/// the refusal.
struct BatchRun {
    std::size_t done = 0;
    std::optional<api::ApiError> error;
};

/// Sends each item in order with `send` (an `api::ApiResult`); the first refusal stops the run.
template <class Items, class Send>
[[nodiscard]] BatchRun send_each(const Items& items, Send&& send) {
    BatchRun run;
    for (const auto& item : items) {
        auto r = send(item);
        if (!r) {
            run.error = std::move(r).error();
            return run;
        }
        ++run.done;
    }
    return run;
}

/// The part of a refused run over the records `keys` (in the order sent), the refused one named
/// `refused_name`; none when the run was not refused.
[[nodiscard]] inline std::optional<BatchPart> batch_part(const BatchRun& run, std::vector<std::string> keys,
                                                         std::string refused_name = {}) {
    if (!run.error || run.done >= keys.size()) return std::nullopt;
    BatchPart part;
    part.total = keys.size();
    part.refused = std::move(keys[run.done]);
    part.refused_name = std::move(refused_name);
    keys.resize(run.done);
    part.done = std::move(keys);
    return part;
}

}  // namespace melvora::app
