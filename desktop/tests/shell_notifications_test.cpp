/*
 * Checks the list of toasts and the builders of confirmation requests as plain data, with no
 * window and no App. The toast tests push into a small fixture that owns the list, the id counter
 * and a fixed start time, then read back which ids remain after a push, a dismissal or an expiry.
 * Time is passed in as a value, so no test waits. The confirmation tests use a message type of
 * their own that can hold a request, which in turn holds a message, to check flags, labels,
 * equality and copying.
 */
#include "app/message/confirmation.hpp"
#include "app/message/records.hpp"
#include "app/message/toast_list.hpp"

#include <gtest/gtest.h>

#include <variant>

namespace melvora::app {
namespace {

using namespace std::chrono_literals;
using toast_list::Toast;
using toast_list::ToastClock;
using toast_list::ToastKind;

// The state the toast functions work on. They receive the list and the counter by argument, so
// each test starts with an empty list and id 1.
struct Lists {
    std::vector<Toast> toasts;
    std::uint64_t next_id = 1;
    ToastClock::time_point t0 = ToastClock::now();
    // The offset moves the creation time away from t0; a negative one makes a toast that is
    // already old.
    void push(ToastKind k, std::string text, ToastClock::duration at = 0s) {
        toast_list::push_toast(toasts, next_id, k, std::move(text), t0 + at);
    }
    std::vector<std::uint64_t> ids() const {
        std::vector<std::uint64_t> v;
        for (const Toast& t : toasts) v.push_back(t.id);
        return v;
    }
};

// The list holds four toasts at most: the fifth push removes the front one, so 1, 2, 3, 4 becomes
// 2, 3, 4, 5.
TEST(Toasts, IdentifiersCountFromOneAndTheOldestGoesFirst) {
    Lists l;
    l.push(ToastKind::Info, "un");
    l.push(ToastKind::Success, "deux");
    l.push(ToastKind::Warning, "trois");
    EXPECT_EQ(l.ids(), (std::vector<std::uint64_t>{1, 2, 3}));
    l.push(ToastKind::Error, "quatre");
    EXPECT_EQ(l.toasts.size(), 4u);  // four listed: nothing removed yet
    l.push(ToastKind::Info, "cinq");
    EXPECT_EQ(l.ids(), (std::vector<std::uint64_t>{2, 3, 4, 5}));
    EXPECT_EQ(l.toasts.front().text, "deux");
    EXPECT_EQ(l.toasts.back().text, "cinq");
    toast_list::dismiss_toast(l.toasts, 3);
    toast_list::dismiss_toast(l.toasts, 1);  // already pushed out: nothing changes
    EXPECT_EQ(l.ids(), (std::vector<std::uint64_t>{2, 4, 5}));
    l.push(ToastKind::Info, "six");
    EXPECT_EQ(l.toasts.back().id, 6u);  // identifiers are never reused
    EXPECT_EQ(l.next_id, 7u);
}

// A repeated text is not merged with the earlier one; each push gets its own entry and its own id.
TEST(Toasts, EmptyAndRepeatedTextsAreListed) {
    Lists l;
    l.push(ToastKind::Info, "");
    l.push(ToastKind::Info, "Affectation mise à jour");
    l.push(ToastKind::Info, "Affectation mise à jour");
    ASSERT_EQ(l.toasts.size(), 3u);
    EXPECT_EQ(l.toasts[0].text, "");
    EXPECT_NE(l.toasts[1].id, l.toasts[2].id);
}

// A toast goes as soon as its age reaches its lifetime, not just after: the warning is exactly 6 s
// old at the first check, and the first error exactly 12 s old at the last.
TEST(Toasts, ExpiryByKind) {
    Lists l;
    l.push(ToastKind::Error, "erreur");
    l.push(ToastKind::Warning, "attention");
    l.push(ToastKind::Info, "info", 5s);
    l.push(ToastKind::Error, "vieille", -1s);
    // At t0 + 6 s: the warning (6 s old) goes; the errors (6 and 7 s) and the info (1 s) stay.
    toast_list::expire_toasts(l.toasts, l.t0 + 6s);
    EXPECT_EQ(l.ids(), (std::vector<std::uint64_t>{1, 3, 4}));
    toast_list::expire_toasts(l.toasts, l.t0 + 11s);
    EXPECT_EQ(l.ids(), (std::vector<std::uint64_t>{1}));  // info 6 s, old error 12 s gone; error 11 s stays
    toast_list::expire_toasts(l.toasts, l.t0 + 12s);
    EXPECT_TRUE(l.toasts.empty());
    EXPECT_EQ(toast_list::toast_lifetime(ToastKind::Success), 6s);
    EXPECT_EQ(toast_list::toast_lifetime(ToastKind::Error), 12s);
}

// A message type shaped like the application's: it can carry a request that carries a message.
struct Msg;
using Ask = AskConfirmOf<Msg>;
// A minimal payload; its id shows that the message arrives unchanged inside the request.
struct DeleteQuote {
    int id = 0;
    friend bool operator==(const DeleteQuote&, const DeleteQuote&) = default;
};
// Msg contains Ask, and a request inside Ask contains a Msg again. This compiles only because
// on_confirm holds its message indirectly; a direct member would need a type of infinite size.
struct Msg {
    std::variant<DeleteQuote, Ask> v;
    friend bool operator==(const Msg&, const Msg&) = default;
};

TEST(Confirmations, DeleteIsAlwaysDestructiveWithTheFixedLabel) {
    Ask a = confirm_delete("Supprimer ce devis ?", "Cette fiche devis sera définitivement supprimée.",
                           Msg{DeleteQuote{42}});
    EXPECT_EQ(a.request.title, "Supprimer ce devis ?");
    EXPECT_EQ(a.request.body, "Cette fiche devis sera définitivement supprimée.");
    EXPECT_EQ(a.request.confirm_label, "Confirmer la suppression");
    EXPECT_TRUE(a.request.danger);
    EXPECT_EQ(std::get<DeleteQuote>(a.request.on_confirm->v).id, 42);

    // Empty texts and a default payload change neither the label nor the danger flag.
    Ask e = confirm_delete("", "", Msg{DeleteQuote{}});
    EXPECT_EQ(e.request.confirm_label, "Confirmer la suppression");
    EXPECT_TRUE(e.request.danger);
}

TEST(Confirmations, ActionIsNeverDestructive) {
    const std::string number = "F-2026-0012";
    // The payload is the same delete message as above, yet danger stays false: the flag follows
    // the function called, not the message carried.
    Ask a = confirm_action("Émettre la facture " + number + " ?", "La facture passera au statut « Émise ».",
                           "Émettre la facture", Msg{DeleteQuote{1}});
    EXPECT_FALSE(a.request.danger);
    EXPECT_EQ(a.request.title, "Émettre la facture F-2026-0012 ?");
    EXPECT_EQ(a.request.confirm_label, "Émettre la facture");
}

TEST(Confirmations, OwnedAndBorrowedTextsGiveEqualRequests) {
    const std::string title = "Supprimer ce devis ?";
    std::string body = "Cette fiche devis sera définitivement supprimée.";
    Ask borrowed = confirm_delete(title, body, Msg{DeleteQuote{3}});
    // body is moved from here, so the borrowed request has to be built first, while body still
    // holds its text.
    Ask owned = confirm_delete(std::string(title), std::move(body), Msg{DeleteQuote{3}});
    EXPECT_EQ(borrowed, owned);
}

TEST(Confirmations, RequestsNestAndCopyDeeply) {
    Ask inner = confirm_delete("Supprimer ?", "…", Msg{DeleteQuote{9}});
    Ask outer = confirm_action("Continuer ?", "…", "Continuer", Msg{inner});
    Ask copy = outer;
    // Changes the message nested inside the copy. The outer original must keep "Supprimer ?",
    // which would fail if both shared one inner message.
    std::get<Ask>(copy.request.on_confirm->v).request.title = "changé";
    EXPECT_EQ(std::get<Ask>(outer.request.on_confirm->v).request.title, "Supprimer ?");
    // take() works on an rvalue and hands the message out, so on_confirm of the copy is not read
    // again afterwards.
    Msg carried = std::move(copy.request.on_confirm).take();
    EXPECT_EQ(std::get<Ask>(carried.v).request.title, "changé");
}

}  // namespace
}  // namespace melvora::app
