#pragma once
/// What a reply belongs to. A task is started with its context (`App::within`); each message its
/// jobs return carries it, and the update step drops a reply whose context is no longer current
/// before any arm sees it. The same record tells the update step which write the reply ends.

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/runtime/sent_edits.hpp"
#include "app/runtime/write_job.hpp"
#include "json/value.hpp"
#include "util/uuid.hpp"

namespace melvora::app {

struct App;
struct Message;
struct ReplyContext;

/// Records by record key ("trip:<id>"), each a copy of its own type.
using RecordCopies = std::vector<std::pair<std::string, std::any>>;
/// A kept copy of a record laid over a read: the read with the copy of the record `key` in place
/// of the one it holds (added where a create made it, left out where a delete took it away), or
/// nothing when the read is left as it is.
using LayCopy = std::function<std::optional<Message>(const Message& read, std::string_view key, const std::any& copy)>;

/// The copy kept of a record an accepted write deleted: a read started before it that still
/// holds the record leaves it out.
struct RecordGone {};
/// The copy kept of a record an accepted write created, as the server answered it, inside the
/// record `around` ("line:<id>" for a route; empty: none): a read started before it that lacks the
/// record takes it.
struct RecordMade {
    std::any record;
    std::string around;
};

/// What an accepted write makes the loaded data at once, before any arm runs: `apply` puts what
/// the write sent (or the record its reply holds) into the loaded record, so every body built
/// afterwards carries it; a read of `channels` started before the acceptance no longer replaces
/// it. `refused` takes back what a gesture showed ahead of its answer.
struct Confirm {
    std::vector<std::string> channels;
    /// False when the record is no longer loaded (then no read is dropped for it).
    std::function<bool(App&, const Message&)> apply;
    std::function<void(App&)> refused;
    /// What the server made of the write is known only by reading it again (an automatic
    /// assignment, a generation): the next writes of its record wait until a read of `channels`
    /// started after the acceptance has landed.
    bool awaits_read = false;
    /// The write's records as it sends them, copied when it is sent (`App::record_base`, its
    /// change made), and what its accepted reply makes of each copy: a write that waits on one of
    /// them builds on that copy once its record is no longer loaded.
    std::function<RecordCopies(const App&)> sends;
    std::function<void(std::any&, const Message&)> accepted;
    /// With `awaits_read`: the read of its records under the write's own context, started when its
    /// reply lands where another is shown (another day); and what such a read, landing there,
    /// keeps as the base of the writes waiting on its records.
    std::function<Task(App&, const ReplyContext&)> read_again;
    std::function<void(App&, const Message&)> keep_bases;
    /// What an accepted create or delete made of its records, by record key, from its reply: a
    /// `RecordMade` or a `RecordGone` each, kept as the record's newest copy (laid by `lays` when
    /// it says how). A record of the write named before the server gave its id ("line:<nil>") is
    /// the one it made.
    std::function<RecordCopies(const Message&)> made;
    /// How each record it keeps is laid over a read of `channels` (a declared list's record in its
    /// list): its acceptance then leaves the older reads of its channels to land, its copies laid
    /// over them, rather than marking the channels.
    LayCopy lays{};
    /// Records its press was keyed by that it does not write: a create's press names its record
    /// before the list read for an earlier create tells whether that one made it. They wait as
    /// its records; its acceptance is laid by the records it sends.
    std::vector<std::string> named_only{};

    /// A create whose reply does not name the record it made (no id): only a read of its list
    /// started after the acceptance tells which it is.
    [[nodiscard]] bool made_unnamed(const Message& reply) const { return made && made(reply).empty(); }

    /// The loaded record becomes what `apply` puts there.
    [[nodiscard]] static Confirm patch(std::vector<std::string> channels, std::function<bool(App&, const Message&)> apply,
                                       std::function<void(App&)> refused = {}) {
        return Confirm{std::move(channels), std::move(apply), std::move(refused), false, {}, {}, {}, {}, {}};
    }
    /// The record's next writes wait for a read of `channels` started after the acceptance.
    [[nodiscard]] static Confirm after_read(std::vector<std::string> channels) {
        return Confirm{std::move(channels), {}, {}, true, {}, {}, {}, {}, {}};
    }
    /// A patch shown at once whose record's next writes still wait for a read of `channels`
    /// started after the acceptance: the server derives more from the write (the day's conflicts).
    [[nodiscard]] Confirm and_read() && {
        awaits_read = true;
        return std::move(*this);
    }
    /// The records of type `T` the write sends, copied when it is sent; `answered` makes a copy
    /// what the reply holds (the record as the server saved it), when it holds one.
    template <class T>
    [[nodiscard]] Confirm sending(std::type_identity_t<std::function<std::vector<std::pair<std::string, T>>(const App&)>> records,
                                  std::type_identity_t<std::function<void(T&, const Message&)>> answered = {}) && {
        sends = [records = std::move(records)](const App& a) {
            RecordCopies out;
            for (auto& [key, record] : records(a)) out.emplace_back(std::move(key), std::any(std::move(record)));
            return out;
        };
        if (answered)
            accepted = [answered = std::move(answered)](std::any& copy, const Message& m) {
                if (T* record = std::any_cast<T>(&copy)) answered(*record, m);
            };
        return std::move(*this);
    }
    /// Its kept copies are laid over the older reads of its channels by `lay`.
    [[nodiscard]] Confirm laid_by(LayCopy lay) && {
        lays = std::move(lay);
        return std::move(*this);
    }
    /// One record the write sends, as it sends it.
    template <class T>
    [[nodiscard]] Confirm sending(std::string key, T record,
                                  std::type_identity_t<std::function<void(T&, const Message&)>> answered = {}) && {
        return std::move(*this).sending<T>(
            [key = std::move(key), record = std::move(record)](const App&) {
                return std::vector<std::pair<std::string, T>>{{key, record}};
            },
            std::move(answered));
    }
};

/// The parts of the working context a reply can depend on; combined with `|`.
enum class Scope : std::uint32_t {
    None = 0,
    Network = 1u << 0,      ///< the selected network
    Day = 1u << 1,          ///< the working day
    Month = 1u << 2,        ///< the working month (year and month)
    Year = 1u << 3,         ///< the working year
    GraphLine = 1u << 4,    ///< the line of the timetable graph
    MapLine = 1u << 5,      ///< the line selected on the map
    MapRoute = 1u << 6,     ///< the route selected on the map
    Roster = 1u << 7,       ///< the roster shown
    BlockLine = 1u << 8,    ///< the line filter of the vehicle blocks
    DutyPattern = 1u << 9,  ///< the duty pattern shown
    Screen = 1u << 10,      ///< the screen shown
    Server = 1u << 11,      ///< the server address entered on the login screen
};
[[nodiscard]] constexpr Scope operator|(Scope a, Scope b) {
    return static_cast<Scope>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
[[nodiscard]] constexpr bool has_scope(Scope set, Scope one) {
    return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(one)) != 0;
}
/// Every single scope, in order.
inline constexpr Scope kScopes[] = {Scope::Network,   Scope::Day,      Scope::Month,     Scope::Year,
                                    Scope::GraphLine, Scope::MapLine,  Scope::MapRoute,  Scope::Roster,
                                    Scope::BlockLine, Scope::DutyPattern, Scope::Screen,   Scope::Server};
[[nodiscard]] const char* scope_name(Scope one);

template <class T, Scope S>
class Scoped;

/// A reply's context, as captured when its task started.
struct ReplyContext {
    /// The session the task was started in; 0: any (the reply outlives the session).
    std::optional<std::uint64_t> session;
    /// The value of each scope when the task started, as text.
    std::vector<std::pair<Scope, std::string>> values;
    /// The form and its instance for a save: only that instance adopts the reply.
    std::optional<std::pair<std::string, std::uint64_t>> form;
    /// With `form`: how many times each scope of the save had been entered. The instance lives
    /// under those contexts; one entered since, even with the same value again, ends it.
    std::vector<std::pair<Scope, std::uint64_t>> form_entries;
    /// The write the reply ends, with the token it was begun with.
    std::optional<std::pair<std::string, std::uint64_t>> write;
    /// When the task started, counted over the session's tasks; 0 for a message not sent by a task.
    /// A read is dropped once a read of its channel started later has been applied.
    std::uint64_t started = 0;
    /// The channel the task named (`Within::ordered`); empty: the reply's own type.
    std::string channel;
    /// The edits a save sent: its acceptance settles these and nothing typed since.
    std::optional<SentEdits> sent;
    /// The record a write is for ("Client « Lycée Jean Moulin »"): a refusal that lands after the
    /// user moved on names it.
    std::string what;
    /// What the write's acceptance makes the loaded data (`Within::confirming`).
    std::shared_ptr<const Confirm> confirm;
    /// Its records as it sent them (`Confirm::sends`), copied when it was sent.
    std::shared_ptr<const RecordCopies> sent_records;
    /// The records the write carries (`Within::on_record`): the other writes of each wait for this one.
    std::vector<std::string> records;
    /// The write waited for its records: its toast names its record.
    bool waited = false;
    /// The write deletes its records (`Deletes`): accepted, a write still waiting for one of them
    /// does not go.
    bool deletes = false;

    /// Fills what this context does not hold yet from `more` (the outer stamp never overrides).
    void merge(const ReplyContext& more);
};

/// What a task is started within; `App::within` captures the current values:
/// `app.start_write(job, x.op(), Within{}.in(Scope::Network | Scope::Day))`; a write's key is set only
/// by `App::start_write`.
struct Within {
    Scope scopes = Scope::None;
    /// A save of this form: the reply is adopted only by the form instance open now.
    std::string form_key;
    /// A channel shared by replies of several types, applied in the order their tasks were started
    /// (every read is ordered within its own type without it).
    std::string channel;
    /// The reply is still wanted after the session ended (an update download, say).
    bool outlives_session = false;
    /// A read of the load of the screen shown: the screen is loading while one is out.
    bool screen_load = false;
    /// The edits a save sends, for its answer to settle.
    std::optional<SentEdits> sent_edits;
    /// The record the write is for, named by a late refusal.
    std::string what;
    /// What the write's acceptance puts into the loaded data.
    std::shared_ptr<const Confirm> confirm;
    /// The records the write carries: while another write of one of them is in flight (or its
    /// accepted write waits for a read), this one waits and is asked again once that has landed.
    /// A key "a/b" names a record inside "a": it waits for the writes of "a" too.
    std::vector<std::string> records;

    [[nodiscard]] Within in(Scope s) const { Within w = *this; w.scopes = w.scopes | s; return w; }
    [[nodiscard]] Within form(std::string key) const { Within w = *this; w.form_key = std::move(key); return w; }
    /// A save of the form held in `slot`: its instance lives under the slot's contexts.
    template <class T, Scope S>
    [[nodiscard]] Within form(std::string key, const Scoped<T, S>&) const { return in(S).form(std::move(key)); }
    [[nodiscard]] Within ordered(std::string name) const { Within w = *this; w.channel = std::move(name); return w; }
    [[nodiscard]] Within sending(SentEdits s) const { Within w = *this; w.sent_edits = std::move(s); return w; }
    [[nodiscard]] Within naming(std::string record) const { Within w = *this; w.what = std::move(record); return w; }
    [[nodiscard]] Within confirming(Confirm c) const {
        Within w = *this;
        w.confirm = std::make_shared<const Confirm>(std::move(c));
        return w;
    }
    /// The write carries the record `key` ("stop:<id>", a form's record): one write of it at a time.
    [[nodiscard]] Within on_record(std::string key) const { Within w = *this; w.records.push_back(std::move(key)); return w; }
    /// The write carries every record of `keys` (a shift of several trips).
    [[nodiscard]] Within on_records(std::vector<std::string> keys) const {
        Within w = *this;
        if (w.records.empty()) w.records = std::move(keys);
        else w.records.insert(w.records.end(), std::make_move_iterator(keys.begin()), std::make_move_iterator(keys.end()));
        return w;
    }
    [[nodiscard]] Within any_session() const { Within w = *this; w.outlives_session = true; return w; }
    [[nodiscard]] Within of_screen_load() const { Within w = *this; w.screen_load = true; return w; }

private:
    friend struct App;
    /// The write's operation key, from `App::start_write`: while it is in flight a second start
    /// does nothing.
    std::string write_key;
    /// The write deletes its records, from `App::start_write`.
    bool deletes = false;
};

/// What a write's press makes of the data when it is sent: the job with its body, and what its
/// acceptance makes of the loaded data.
struct BuiltWrite {
    WriteJob job;
    std::optional<Confirm> confirm;
    /// What the press does once its write is in flight (a create keeps what it sent).
    std::function<void(App&)> sent{};
};
/// A write as its press made it: its records and edits are captured by value, its body built from
/// its records' base when it is sent (at once, or once its records are free). Nothing: the record
/// is no longer there to build on (the build says so).
using WriteBuild = std::function<std::optional<BuiltWrite>(App&)>;

/// A write asked while one of its records was busy, kept as its press made it.
struct WaitingWrite {
    /// Its operation key, what it is started within and its context at the press (session,
    /// scope values, form instance): it is sent for those, whatever is shown by then.
    std::string key;
    WriteBuild build;
    Within within;
    ReplyContext press;
    /// The record it waits on, as the waiting line and its toast name it.
    std::string name;
};

/// A new record as its form's create sent it. While its reply is on its way when the session
/// ends, the form keeps it: the list loaded in a later session tells whether the server made the
/// record.
struct SentCreate {
    /// The session it was sent in, its write (key and token) and the form instance it was sent from.
    std::uint64_t session = 0;
    std::string write{};
    std::uint64_t token = 0;
    std::uint64_t instance = 0;
    /// The server and the user it was sent as: another login does not take it.
    std::optional<std::pair<std::string, std::string>> owner{};
    /// The body sent (a JSON object), the id it gave the record (nil when it gives none), the
    /// record its list belongs to (a route's line, a draft's network) and the ids that list held then.
    json::Value body{};
    Uuid id{};
    std::optional<Uuid> parent{};
    std::vector<Uuid> listed{};
    /// Its list had been read when it went: only then does a record not listed tell it was absent.
    bool listed_known = false;
    /// The edits it sent, and how a toast names the record ("Conducteur « DUPONT Jean »").
    SentEdits edits{};
    std::string what{};
    /// A save waits for a load of the collection started for it.
    bool checking = false;
    /// That load told what became of it (a save waited for it): the record it made, if one was
    /// found, or several candidates (none taken, and the save that waited sends nothing).
    bool answered = false;
    std::optional<Uuid> made{};
    bool several = false;
    /// Accepted in its own session with no id in its reply: the list read after the acceptance
    /// tells what it made, as a list read after a session's end does.
    bool unnamed = false;
    /// Only a read started from then on tells (the acceptance's landing, for `unnamed`).
    std::uint64_t read_from = 0;
};

/// The record key a create of the form `form` pressed again waits on while its list is read.
[[nodiscard]] std::string unanswered_record(std::string_view form, const SentCreate& c);

/// The update step's book of contexts: the session, the form instances, the writes in flight
/// and the ordered channels.
struct ReplyBook {
    /// Starts at 1; a new number each time a session ends.
    std::uint64_t session = 1;
    std::uint64_t next_token = 1;
    /// The current instance of each form, by form key.
    std::map<std::string, std::uint64_t, std::less<>> forms;
    /// Writes in flight: operation key to its token.
    std::map<std::string, std::uint64_t, std::less<>> writes;
    /// Read channels: the start of the latest read applied that succeeded (or of a confirmed write).
    std::map<std::string, std::uint64_t, std::less<>> channels;
    /// Channels an accepted write's patch marked, with the mark: a read started before it, dropped
    /// for it, is read again (`refills` holds the start of that read), so the channel is not left
    /// without the reads in flight that it dropped.
    std::map<std::string, std::uint64_t, std::less<>> patched;
    std::map<std::string, std::uint64_t, std::less<>> refills;
    /// The start of the latest read applied that failed: an older failure is not told again.
    std::map<std::string, std::uint64_t, std::less<>> refusals;
    /// The start of the reply being applied now; 0 for the user's own messages.
    std::uint64_t applying = 0;
    /// The next start number when the reply being applied came in, before anything it starts:
    /// a read started from it on was sent after that reply's write was done.
    std::uint64_t arrived = 0;
    /// Records with a write in flight, by record key: how many.
    std::map<std::string, std::uint32_t, std::less<>> records_writing;
    /// Records whose accepted write waits for a read: only a read of one of its channels that
    /// started after the acceptance and succeeded frees the record.
    struct AwaitedRead {
        std::vector<std::string> channels;
        /// The start a read needs.
        std::uint64_t from = 0;
        /// Any such read frees it, failed or not: a check of what the read tells, not a base.
        bool any_read = false;
        /// Such a read failed: the writes waiting for the record wait for the next one.
        bool failed = false;
        /// The user was told that a write waits for the data to be read again.
        bool told = false;
        /// A failed read of it was read again once.
        bool retried = false;
        /// The scopes the write was made under (its network, its day): only a read under the same
        /// values holds its records.
        std::vector<std::pair<Scope, std::string>> context;
        /// What such a read keeps of the records when it lands where another context is shown.
        std::function<void(App&, const Message&)> keep_bases;
    };
    std::map<std::string, AwaitedRead, std::less<>> records_awaiting;
    /// Records an accepted delete took away: a write still waiting for one of them is dropped.
    std::set<std::string, std::less<>> gone;
    /// Writes asked while a write of one of their records was in flight (or waited for a read), or
    /// while a write of their key was: in the order asked, each sent once its records are free.
    std::vector<WaitingWrite> waiting;
    /// A record as its last accepted write left it (as the server answered, else as sent), or as a
    /// read landed where another context is shown brought it, with the time of that information.
    struct KeptCopy {
        std::any record;
        /// When it became known: the acceptance's landing, or that read's start.
        std::uint64_t at = 0;
        /// The read channels that hold the record, and the scopes its write was made under: a read
        /// of them under the same values, started after `at`, is newer.
        std::vector<std::string> channels;
        std::vector<std::pair<Scope, std::string>> values;
        /// How it is laid over a read of those channels (its write's `Confirm::lays`); none: as
        /// the channel's own reads lay their records (laid_reads.hpp).
        LayCopy lays{};
    };
    /// Records by record key, as their newest information left them: a write builds on this copy
    /// when the loaded one is older (read before the acceptance, or of another line or day still
    /// drawn) or gone.
    std::map<std::string, KeptCopy, std::less<>> confirmed;
    /// The start of the latest read applied of each channel that succeeded: the time of its copies.
    std::map<std::string, std::uint64_t, std::less<>> read_starts;
    /// The time an accepted write patched the loaded copy of a record, by record key.
    std::map<std::string, std::uint64_t, std::less<>> patched_records;
    /// The last create of each declared form, by form key; kept over the session's end while its
    /// reply had not come.
    std::map<std::string, SentCreate, std::less<>> creates;
};

}  // namespace melvora::app
