// Payroll.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <any>
#include <map>

#include "app/chrome/form_fields.hpp"
#include "app/state/app.hpp"
#include "app/update/form_text.hpp"
#include "app/update/load_helpers.hpp"
#include "app/message/payroll.hpp"
#include "app/message/results.hpp"
#include "app/tasks/record_tasks.hpp"
#include "app/message/overloaded.hpp"
#include "util/dates.hpp"

namespace melvora::app {

namespace {

// Whole empties the form first, marks included, so each put below lands; with the other mode,
// texts marked in `edited` stay as typed. The reset has to come before Refill is built from the
// marks. The two halves depend on different records: if one is not loaded, its fields are left as
// they are while the other half is still filled.
void fill_pay_rules_form(App& app, FillMode mode) {
    PayRulesForm& f = app.pay_rules_form;
    if (mode == FillMode::Whole) f = PayRulesForm{};
    const Refill put(f.edited);
    if (app.allowance_rules) {
        const AllowanceRulesDto& r = *app.allowance_rules;
        put("meal", f.meal, decimal_text(r.mealAmount, 2));
        put("split", f.split, decimal_text(r.splitAmount, 2));
        // The rule is stored in seconds but typed in hours; read_pay_rules converts it back.
        put("amp_h", f.amp_h, hours_text(r.amplitudeThreshold));
        put("amp_rate", f.amp_rate, std::to_string(r.amplitudeRate));
        put("sunday", f.sunday, std::to_string(r.sundayRate));
        put("holiday", f.holiday, std::to_string(r.holidayRate));
        put("night", f.night, std::to_string(r.nightRate));
    }
    if (const auto& balances = app.read(app.leave_balances)) {
        put("leave_entitlement", f.leave_entitlement, decimal_text(balances->rules.entitlement, 1));
        put("count_saturdays", f.count_saturdays, balances->rules.countSaturdays);
    }
}

/// The balances being typed after a reload: the text the user did not edit shows the reloaded line.
void refresh_leave_balance_edits(App& app) {
    const auto& balances = app.read(app.leave_balances);
    if (!balances) return;
    auto& edits = app.edit(app.leave_balance_edits);
    for (const LeaveLineDto& line : balances->lines) {
        auto it = edits.find(line.driverId);
        // No entry is created here: an entry is what marks a line as typed, and
        // save_leave_balances sends a row for each one it finds.
        if (it == edits.end()) continue;
        LeaveBalanceEdit& e = it->second;
        const Refill put(e.edited);
        // These two keys must match the ones marked by LeaveBalanceChanged and tested by
        // save_leave_balances, or typed text would be overwritten by a reload or left out of the
        // save.
        put("entitled", e.entitled, decimal_text(line.entitled, 1));
        put("carried", e.carried_over, decimal_text(line.carriedOver, 1));
    }
}

// Finds the text behind a key, using the same keys as fill_pay_rules_form and read_pay_rules; a
// new text field has to be added in all three. Null for an unknown key, which the caller ignores.
// `count_saturdays` is absent because it holds a choice, not text, and has its own message. The
// pointer leads into `f`, so it must not outlive it.
std::string* pay_rule_field(PayRulesForm& f, std::string_view key) {
    if (key == "meal") return &f.meal;
    if (key == "split") return &f.split;
    if (key == "amp_h") return &f.amp_h;
    if (key == "amp_rate") return &f.amp_rate;
    if (key == "sunday") return &f.sunday;
    if (key == "holiday") return &f.holiday;
    if (key == "night") return &f.night;
    if (key == "leave_entitlement") return &f.leave_entitlement;
    return nullptr;
}

/// A cell holding ";", a quote or a line break is quoted, its quotes doubled, so rows never shift.
std::string csv_cell(const std::string& text) {
    if (text.find_first_of(";\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) {
        // Adds the extra quote; the next line copies the original one. So A"B;C becomes "A""B;C"
        // once the outer quotes are on.
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace

// One header row, then one row per line in the order of the payroll, separated by semicolons.
// Seconds become hours with two decimals: 5400 s of overtime is written 1.50. An empty payroll
// gives the header alone.
std::string prepayroll_csv(const PayrollDto& payroll) {
    std::string out = "Matricule;Conducteur;Jours;Travail(h);HSup(h);Primes(EUR)\n";
    for (const PayrollLineDto& l : payroll.lines) {
        // Only the figures go through the fixed buffer; the employee number and the name, whose
        // length is not bounded here, are appended as strings.
        char figures[128];
        std::snprintf(figures, sizeof figures, ";%d;%.2f;%.2f;%.2f\n", static_cast<int>(l.daysWorked),
                      l.workSeconds / 3600.0, l.overtimeSeconds / 3600.0, l.allowanceAmount);
        out += csv_cell(l.employeeNumber) + ";" + csv_cell(l.driver) + figures;
    }
    return out;
}

namespace {

/// Hours as whole seconds, within the 32-bit range.
std::int32_t hours_to_seconds(double h) {
    // Rounded before the cast, which would otherwise cut towards zero: 12.5 h gives 45000 s.
    const double s = std::round(h * 3600.0);
    // NaN has to leave here: clamp would hand it back unchanged, and casting it to an integer is
    // undefined.
    if (std::isnan(s)) return 0;
    // Clamped while still a double, since casting an out-of-range value is undefined too. 600000 h
    // would be 2160000000 s and is held at 2147483647.
    return static_cast<std::int32_t>(std::clamp(s, double(std::numeric_limits<std::int32_t>::min()),
                                                double(std::numeric_limits<std::int32_t>::max())));
}

/// The rules with the form's typed fields on top (the untouched ones stay as in `a` and `l`).
void read_pay_rules(FormReader& r, const PayRulesForm& f, AllowanceRulesDto& a, LeaveRulesDto& l) {
    r.untrimmed_number("meal", "Indemnité repas (€)", f.meal, a.mealAmount, a.mealAmount);
    r.untrimmed_number("split", "Prime de coupure (€)", f.split, a.splitAmount, a.splitAmount);
    // The threshold goes through hours only when the field is to be read, so an untouched one
    // keeps its stored seconds. With 45000 s loaded, `h` starts at 12.5; typing 13 stores 46800.
    if (r.reads("amp_h")) {
        double h = a.amplitudeThreshold / 3600.0;
        r.untrimmed_number("amp_h", "Seuil d'amplitude (h)", f.amp_h, h, h);
        a.amplitudeThreshold = hours_to_seconds(h);
    }
    r.whole("amp_rate", "Majoration amplitude (%)", f.amp_rate, a.amplitudeRate, a.amplitudeRate);
    r.whole("sunday", "Majoration dimanche (%)", f.sunday, a.sundayRate, a.sundayRate);
    r.whole("holiday", "Majoration jour férié (%)", f.holiday, a.holidayRate, a.holidayRate);
    r.whole("night", "Majoration nuit (%)", f.night, a.nightRate, a.nightRate);
    r.untrimmed_number("leave_entitlement", "Droit annuel par défaut (jours)", f.leave_entitlement, l.entitlement, 25.0);
    r.choice("count_saturdays", f.count_saturdays, l.countSaturdays);
}

// The kept copies of the payroll's records.
constexpr const char* kAllowanceCopy = "allowance-rules";
constexpr const char* kLeaveRulesCopy = "leave-rules";
// The year is part of the key, so the balances kept for one year are never taken as the base of a
// save for another.
std::string balances_copy(std::int32_t year) { return "leave-balances:" + std::to_string(year); }

/// The year's balances as loaded now, when that year is shown.
const LeaveBalancesDto* loaded_balances(const App& a, std::int32_t year) {
    // Null when nothing is loaded or the screen has moved to another year; callers then fall back
    // on a kept copy or on what was seen at the press. The pointer leads into the app's own
    // record, so copy from it before replacing that record.
    const auto& loaded = a.read(a.leave_balances);
    return loaded && *a.period_year == year ? &*loaded : nullptr;
}

// Works in two passes. At the press, the typed texts are read once on throwaway copies, only to
// refuse unreadable ones. The write itself is built later by `build`, which reads the same texts
// again over the rules as they stand at that moment. That is why the lambda captures the form and
// the rules seen by value: the user may go on typing or change year in between.
Task save_pay_rules(App& app, const SavePayrollRules& x) {
    if (!app.api) return Task::none();
    // Only rules that were loaded are written back: defaults never overwrite the server's.
    if (!app.allowance_rules) {
        app.push_toast(ToastKind::Warning, "Règles de primes non chargées : rechargez l'écran avant d'enregistrer.");
        return Task::none();
    }
    // One write carries both sets of rules, so the leave rules must be loaded even if only an
    // allowance was edited.
    if (!app.read(app.leave_balances)) {
        app.push_toast(ToastKind::Warning,
                       "Soldes de congés non chargés : leurs règles ne peuvent pas être enregistrées. Rechargez l'écran.");
        return Task::none();
    }
    const PayRulesForm& f = app.pay_rules_form;
    {
        // Local copies, dropped at the end of the block: the loaded rules do not change until the
        // save is confirmed.
        AllowanceRulesDto a = *app.allowance_rules;
        LeaveRulesDto l = app.read(app.leave_balances)->rules;
        FormReader r(f.edited, true);
        read_pay_rules(r, f, a, l);
        if (r.refuse(app, "Valeur illisible, règles non enregistrées")) return Task::none();
    }
    // The body is the rules as they are when it goes, the typed fields on top.
    WriteBuild build = [form = f, seen_a = *app.allowance_rules, seen_l = app.read(app.leave_balances)->rules,
                        year = *app.period_year](App& now) -> std::optional<BuiltWrite> {
        const LeaveBalancesDto* balances = loaded_balances(now, year);
        // The kept copy's key and the record loaded now, or null, are both offered as the base; if
        // neither yields one, the rules seen at the press are used.
        const AllowanceRulesDto* base_a =
            now.record_base(kAllowanceCopy, now.allowance_rules ? &*now.allowance_rules : nullptr);
        const LeaveRulesDto* base_l = now.record_base(kLeaveRulesCopy, balances ? &balances->rules : nullptr);
        AllowanceRulesDto a = base_a ? *base_a : seen_a;
        LeaveRulesDto l = base_l ? *base_l : seen_l;
        // No second refusal here: these are the texts that passed the check at the press.
        FormReader r(form.edited, true);
        read_pay_rules(r, form, a, l);
        // Accepted, the rules are loaded as sent: the next save starts from them.
        // Refused after the allowances were saved, the allowances alone.
        Confirm confirm = Confirm::patch({Message::channel_of<PayrollRulesLoaded>()}, [a, l](App& app_now, const Message& m) {
            const auto& loaded = app_now.read(app_now.leave_balances);
            // Both records must still be loaded to be patched; otherwise nothing is touched and
            // false is returned.
            if (!app_now.allowance_rules || !loaded) return false;
            const std::optional<WriteOutcome> o = m.write_outcome();
            // Without a write outcome, the save counts as accepted whole and both sets are
            // patched. With one, each set is patched only if its own part was done.
            if (!o || o->did("allowance-rules")) app_now.allowance_rules = a;
            if (o && !o->did("leave-balances")) return true;
            // Only the rules are replaced; the balance lines loaded by now are kept.
            LeaveBalancesDto balances = *loaded;
            balances.rules = l;
            app_now.put(app_now.leave_balances, std::move(balances));
            return true;
        });
        confirm.sends = [a, l](const App&) {
            return RecordCopies{{kAllowanceCopy, std::any(a)}, {kLeaveRulesCopy, std::any(l)}};
        };
        // `a` and `l` are moved away here, so both lambdas above must have taken their copies
        // first.
        return BuiltWrite{task_save_payroll_rules(now.api, std::move(a), std::move(l)), std::move(confirm)};
    };
    // The marks sent travel with the write, and the PayrollSaved arm of update_payroll settles
    // them from its message. Both record names are given because the one write touches both.
    return app.start_write(std::move(build), x.op(), Within{}.sending(f.edited.sent()).on_records({"allowance-rules", "leave-balances"}));
}

// Sends only the lines that have an entry in the typed edits. As in save_pay_rules, the texts are
// checked at the press, then read again over the current lines when the write is built.
Task save_leave_balances(App& app, const SaveLeaveBalances& x) {
    if (!app.api) return Task::none();
    const auto& balances = app.read(app.leave_balances);
    if (!balances) {
        app.push_toast(ToastKind::Warning, "Soldes de congés non chargés : rechargez l'écran avant d'enregistrer.");
        return Task::none();
    }
    // The lines typed, each read now: an unreadable text sends nothing.
    std::map<Uuid, LeaveBalanceEdit> typed;
    FormReader r;
    const auto& edits = app.read(app.leave_balance_edits);
    // Walks the loaded lines rather than the edits, so an entry whose driver is no longer listed
    // is not sent.
    for (const LeaveLineDto& line : balances->lines) {
        auto it = edits.find(line.driverId);
        if (it == edits.end()) continue;
        const LeaveBalanceEdit& e = it->second;
        // The row starts from the loaded figures, so typing one cell keeps the other: with 25
        // entitled and 3 carried over, typing 5 as carried over gives 25 and 5.
        LeaveBalanceInput row{line.driverId, line.entitled, line.carriedOver};
        if (e.edited.edited("entitled")) r.number("entitled", "Droit (j) de " + line.driver, e.entitled, row.entitled);
        if (e.edited.edited("carried"))
            r.number("carried", "Report (j) de " + line.driver, e.carried_over, row.carriedOver, 0.0);
        // A copy of the entry, because the user may keep typing before the write is built.
        typed.emplace(line.driverId, e);
    }
    if (r.refuse(app, "Valeur illisible, soldes non enregistrés")) return Task::none();
    if (typed.empty()) {
        app.push_toast(ToastKind::Info, "Aucune modification à enregistrer.");
        return Task::none();
    }
    // The body is each line as it is when it goes, the text the user typed on top.
    WriteBuild build = [typed = std::move(typed), seen = *balances, year = *app.period_year](App& now) -> std::optional<BuiltWrite> {
        const LeaveBalancesDto* base = now.record_base(balances_copy(year), loaded_balances(now, year));
        // A full copy of the year's balances. The loop writes the typed figures into it while
        // collecting the same rows for the request, so the two agree.
        LeaveBalancesDto going = base ? *base : seen;
        std::vector<LeaveBalanceInput> rows;
        FormReader read;
        for (LeaveLineDto& line : going.lines) {
            auto it = typed.find(line.driverId);
            if (it == typed.end()) continue;
            const LeaveBalanceEdit& e = it->second;
            LeaveBalanceInput row{line.driverId, line.entitled, line.carriedOver};
            // The label is empty because nothing is reported from here; unreadable texts were
            // refused at the press.
            if (e.edited.edited("entitled")) read.number("entitled", "", e.entitled, row.entitled);
            if (e.edited.edited("carried")) read.number("carried", "", e.carried_over, row.carriedOver, 0.0);
            // A row may hold no entitlement; the line then keeps the figure it had.
            if (row.entitled) line.entitled = *row.entitled;
            line.carriedOver = row.carriedOver;
            rows.push_back(row);
        }
        // Accepted, the lines are loaded as sent: the table shows them and the next save starts from them.
        Confirm confirm = Confirm::patch({Message::channel_of<PayrollRulesLoaded>()}, [rows, year](App& a, const Message&) {
            // If another year is shown when the reply comes, its balances must not receive these
            // figures.
            const LeaveBalancesDto* loaded = loaded_balances(a, year);
            if (!loaded) return false;
            LeaveBalancesDto balances = *loaded;
            bool any = false;
            for (const LeaveBalanceInput& in : rows)
                for (LeaveLineDto& line : balances.lines)
                    if (line.driverId == in.driverId) {
                        if (in.entitled) line.entitled = *in.entitled;
                        line.carriedOver = in.carriedOver;
                        any = true;
                    }
            // Stored again only if at least one sent driver is still in the list; otherwise the
            // patch reports that it changed nothing.
            if (any) a.put(a.leave_balances, std::move(balances));
            return any;
        });
        // All the year's lines are kept as the sent copy, not just the typed ones, so a later save
        // can use it as a complete base.
        confirm = std::move(confirm).sending<LeaveBalancesDto>(balances_copy(year), std::move(going));
        return BuiltWrite{task_save_leave_balances(now.api, std::move(rows), year), std::move(confirm)};
    };
    // sent_rows notes the edits as they are at the press, for settle_rows to match when
    // PayrollSaved arrives.
    return app.start_write(std::move(build), x.op(),
                           Within{}.in(Scope::Year).sending(sent_rows(app.read(app.leave_balance_edits))).on_record("leave-balances"));
}

}  // namespace

// Handles the payroll messages, one lambda each, with `no_arm` taking the rest. The arms may move
// content out of `m`. Loading stores the records and then refreshes the form and typed balances;
// edits mark what was typed; saves start a write whose PayrollSaved settles those marks.
Task update_payroll(App& app, Message m) {
    return m.visit<PayrollMessage>(
        Arms{
            [&](PayrollRulesLoaded& x) {
                if (!x.result) {
                    app.handle_api_error(std::move(x.result).error());
                    return Task::none();
                }
                app.put(app.payroll, std::move(x.result->month));
                // A part that failed shows its error and leaves nothing to show or save.
                auto take = [&](auto& part, auto& field) {
                    if (part) field = std::move(*part);
                    else {
                        // An emptied record is what the save functions test for: they then warn
                        // instead of sending.
                        field.reset();
                        app.handle_api_error(std::move(part).error());
                    }
                };
                take(x.result->year, app.edit(app.payroll_year));
                take(x.result->leave_balances, app.edit(app.leave_balances));
                take(x.result->allowance_rules, app.allowance_rules);
                // Both refreshes read the records stored just above, so they must come after them.
                fill_pay_rules_form(app, FillMode::KeepEdits);
                refresh_leave_balance_edits(app);
                return Task::none();
            },
            [&](SelectPayrollTab& x) { app.payroll_tab = x.tab; return Task::none(); },
            [&](PayrollRuleFieldChanged& x) {
                if (std::string* f = pay_rule_field(app.pay_rules_form, x.key)) {
                    *f = std::move(x.text);
                    // The mark makes the text survive the next reload and be read by the save.
                    app.pay_rules_form.edited.mark(x.key);
                }
                return Task::none();
            },
            [&](SetLeaveCountSaturdays& x) {
                app.pay_rules_form.count_saturdays = x.value;
                app.pay_rules_form.edited.mark("count_saturdays");
                return Task::none();
            },
            [&](SavePayrollRules& x) { return save_pay_rules(app, x); },
            [&](LeaveBalanceChanged& x) {
                const auto& balances = app.read(app.leave_balances);
                if (!balances) return Task::none();
                auto line = std::find_if(balances->lines.begin(), balances->lines.end(),
                                         [&](const LeaveLineDto& l) { return l.driverId == x.driver_id; });
                // No entry is made for a driver without a loaded line, as there would be no
                // figures to start from.
                if (line == balances->lines.end()) return Task::none();
                auto [it, fresh] = app.edit(app.leave_balance_edits).try_emplace(x.driver_id);
                // The first change to a line fills both cells from the loaded figures, so the cell
                // not being typed does not turn blank. Later changes find the entry and keep its
                // texts.
                if (fresh) {
                    it->second.entitled = decimal_text(line->entitled, 1);
                    it->second.carried_over = decimal_text(line->carriedOver, 1);
                }
                (x.carried_over ? it->second.carried_over : it->second.entitled) = std::move(x.text);
                // Only the typed cell is marked; the other still follows reloads and is saved with
                // the line's own figure.
                it->second.edited.mark(x.carried_over ? "carried" : "entitled");
                return Task::none();
            },
            [&](SaveLeaveBalances& x) { return save_leave_balances(app, x); },
            [&](PayrollSaved& x) {
                // Its outcome tells and reloads; what the save sent is settled.
                if (!x.result) return Task::none();
                // The same reply serves both saves: `rules` tells whether to settle the rules form
                // or the balance rows. The rows need both the edits and the note of what was sent.
                if (x.rules) settle_sent(app.pay_rules_form.edited, m);
                else if (auto* edits = app.get(app.leave_balance_edits); const SentEdits* sent = sent_edits(m))
                    if (edits) settle_rows(*edits, *sent);
                return Task::none();
            },
            [&](ExportPayrollCsv&) {
                const auto& payroll = app.read(app.payroll);
                if (!payroll) return Task::none();
                const std::string csv = prepayroll_csv(*payroll);
                char name[64];
                // The month is padded to two digits, so March 2031 gives prepaie-2031-03.csv.
                std::snprintf(name, sizeof name, "prepaie-%d-%02d.csv", static_cast<int>(payroll->year),
                              static_cast<int>(payroll->month));
                // The file is built locally and handed on as a FileDownloaded message, with no
                // request from this arm.
                return app.update(Message{FileDownloaded{DownloadedFile{name, std::vector<std::uint8_t>(csv.begin(), csv.end())}}});
            },
            no_arm,
        });
}

}  // namespace melvora::app
