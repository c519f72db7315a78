#pragma once
/// What a write's reply tells the user, whatever became of the screen it was sent from: the
/// update step shows it before it asks whether the reply is still current (`App::settle_write`).

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/api_error.hpp"

namespace melvora::app {

/// What a batch over several records, sent one record after another, did before a refusal
/// stopped it: a write done in part.
struct BatchPart {
    /// The records saved before the refusal, by record key ("trip:<id>"), in the order sent.
    std::vector<std::string> done;
    /// The record refused, by record key, and how its refusal names it ("Course « A12 »"; empty:
    /// the update step names it from the loaded data).
    std::string refused;
    std::string refused_name;
    /// How many records the batch held.
    std::size_t total = 0;
};

struct WriteOutcome {
    enum class Toast : unsigned char { Success, Warning };
    /// The server's refusal (or the transport's failure): one error toast.
    std::optional<api::ApiError> error;
    /// On success, the toast; empty: nothing to say (a write the user cancelled, or one whose
    /// result shows by itself).
    std::string toast;
    /// A success that left part undone (a deletion without its undo copy): a warning toast.
    Toast kind = Toast::Success;
    /// On success the screen reloads, with the scopes current when the reply lands.
    bool reload = true;
    /// The network list reloads too, whatever the screen became: the write changed which networks
    /// there are or what is planned for one (also after a failure when it may have happened).
    bool reload_networks = false;
    /// The record the write was for, named by a refusal that arrives after the user moved on.
    std::string what;
    /// On success once the user left the reply's context (its effects dropped): the warning shown
    /// in place of `toast`, when what `toast` promises rests on those effects.
    std::string toast_if_left;
    /// A refusal that came after part of the write was done (a line traced route by route): the
    /// screen is read again, and the write's records wait for that read before their next write.
    bool done_in_part = false;
    /// Nothing was sent (a file dialog cancelled): no write, nothing to confirm or wait for.
    bool nothing_sent = false;
    /// A refusal of a batch over several records: the records saved before it are applied as
    /// accepted (their copies, the screen's patch, the undo of that part), the refusal names the
    /// record refused and the screen is read again.
    std::optional<BatchPart> part;

    /// Whether the write did `record`: all of its records when accepted, the part done when refused.
    [[nodiscard]] bool did(std::string_view record) const {
        if (!error) return true;
        return part && std::find(part->done.begin(), part->done.end(), record) != part->done.end();
    }
    /// A refusal that came after some of the batch's records were saved.
    [[nodiscard]] bool done_some() const { return error && part && !part->done.empty(); }

    [[nodiscard]] static WriteOutcome failed(api::ApiError e, std::string what = {}) {
        WriteOutcome o;
        o.error = std::move(e);
        o.what = std::move(what);
        return o;
    }
    /// A refusal of a batch: `part` tells what it did before.
    [[nodiscard]] static WriteOutcome failed_in(api::ApiError e, BatchPart part) {
        WriteOutcome o = failed(std::move(e));
        o.part = std::move(part);
        return o;
    }
    [[nodiscard]] static WriteOutcome done(std::string toast, bool reload = true) {
        WriteOutcome o;
        o.toast = std::move(toast);
        o.reload = reload;
        return o;
    }
    /// This outcome, with the network list reloaded.
    [[nodiscard]] WriteOutcome with_networks(bool reload_them = true) const {
        WriteOutcome o = *this;
        o.reload_networks = reload_them;
        return o;
    }
    [[nodiscard]] static WriteOutcome partly(std::string toast) {
        WriteOutcome o = done(std::move(toast));
        o.kind = Toast::Warning;
        return o;
    }
    [[nodiscard]] WriteOutcome unless_left(std::string warning) && {
        toast_if_left = std::move(warning);
        return std::move(*this);
    }
    /// `result`'s error, else `done(toast)`.
    template <class R>
    [[nodiscard]] static WriteOutcome of(const R& result, std::string toast, bool reload = true) {
        if (!result) return failed(result.error());
        return done(std::move(toast), reload);
    }
};

/// A reply message that ends a write: `WriteOutcome outcome() const`.
template <class M>
concept WriteReply = requires(const M& m) {
    { m.outcome() } -> std::same_as<WriteOutcome>;
};

}  // namespace melvora::app
