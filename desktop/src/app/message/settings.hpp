#pragma once
/// Messages of one group; message.hpp says how they become a `Message`.

#include "app/message/message.hpp"
#include "app/message/op_key.hpp"
#include "app/message/payloads.hpp"

namespace melvora::app {

struct SelectSettingsTab {
    SettingsTab tab{};
};
struct SettingsDataLoaded {
    api::ApiResult<AccountsData> result;
};
struct AuditFilterChanged {
    std::string text;
};
struct LoadAuditLog {};
struct AuditLoaded {
    api::ApiResult<std::vector<AuditEntryDto>> result;
};
struct CurrentPasswordChanged {
    std::string text;
};
struct NewPasswordChanged {
    std::string text;
};
struct ConfirmPasswordChanged {
    std::string text;
};
struct ChangePassword {
    [[nodiscard]] TouchesNone op() const { return TouchesNone::of("settings.password"); }
};
struct ToggleDriverAppFeature {
    std::string key;
    bool value = false;
};
struct SaveDriverAppSettings {
    [[nodiscard]] Confirms op() const { return Confirms::of("driver-app.settings"); }
};
struct SelectEstablishment {
    std::optional<Uuid> id;
};
struct EstablishmentsLoaded {
    api::ApiResult<std::vector<Establishment>> result;
};
struct EstablishmentFieldChanged {
    std::string key;
    std::string text;
};
struct SaveEstablishment {
    /// The record of the form it was pressed on; none: a new record.
    std::optional<Uuid> id{};
    [[nodiscard]] Confirms op() const { return id ? Confirms::of("establishments", *id) : Confirms::of("establishments"); }
};
struct DeleteEstablishment {
    Uuid id;
    [[nodiscard]] Deletes op() const { return Deletes::of("establishments.delete", id); }
};
struct SelectVehicleCategory {
    std::optional<Uuid> id;
};
struct VehicleCategoriesLoaded {
    api::ApiResult<std::vector<VehicleCategory>> result;
};
struct VehicleCategoryFieldChanged {
    std::string key;
    std::string text;
};
struct SaveVehicleCategory {
    /// The record of the form it was pressed on; none: a new record.
    std::optional<Uuid> id{};
    [[nodiscard]] Confirms op() const { return id ? Confirms::of("vehicle-categories", *id) : Confirms::of("vehicle-categories"); }
};
struct DeleteVehicleCategory {
    Uuid id;
    [[nodiscard]] Deletes op() const { return Deletes::of("vehicle-categories.delete", id); }
};
struct SelectUserAccount {
    std::optional<Uuid> id;
};
struct UserAccountFieldChanged {
    std::string key;
    std::string text;
};
struct UserAccountRoleChanged {
    std::string text;
};
struct SetUserAccountActive {
    bool value = false;
};
struct SaveUserAccount {
    /// The account of the form it was pressed on; none: a new account.
    std::optional<Uuid> id{};
    [[nodiscard]] Confirms op() const { return id ? Confirms::of("users", *id) : Confirms::of("users"); }
};
struct DeleteUserAccount {
    Uuid id;
    [[nodiscard]] Deletes op() const { return Deletes::of("users.delete", id); }
};
struct CreateDriverAccounts {
    [[nodiscard]] Creates op() const { return Creates::of("driver-accounts.create"); }
};
struct ResetDriverAccount {
    Uuid id;
    [[nodiscard]] Confirms op() const { return Confirms::of("driver-accounts.reset", id); }
};
/// The accounts issued by a creation or a reset, with their temporary passwords.
struct DriverAccountsDone {
    api::ApiResult<std::vector<DriverCredentialsDto>> result;
    [[nodiscard]] WriteOutcome outcome() const {
        if (!result) return WriteOutcome::failed(result.error());
        return WriteOutcome::done(std::to_string(result->size()) +
                                  " compte(s) prêt(s) — cliquez « Fiches de bienvenue PDF » pour imprimer.");
    }
};
struct DownloadWelcomeSheets {
    [[nodiscard]] TouchesNone op() const { return TouchesNone::of("driver-accounts.sheets"); }
};
/// The welcome sheets' PDF; written only while the session that asked for it lasts.
struct WelcomeSheetsDownloaded {
    static constexpr bool kUnordered = true;
    api::ApiResult<DownloadedFile> result;
    /// The file's export tells the rest.
    [[nodiscard]] WriteOutcome outcome() const {
        if (!result) return WriteOutcome::failed(result.error());
        return WriteOutcome::done({}, false);
    }
};

/// The 32 messages of this group, in declaration order.
using SettingsMessage = std::variant<
    SelectSettingsTab,
    SettingsDataLoaded,
    AuditFilterChanged,
    LoadAuditLog,
    AuditLoaded,
    CurrentPasswordChanged,
    NewPasswordChanged,
    ConfirmPasswordChanged,
    ChangePassword,
    ToggleDriverAppFeature,
    SaveDriverAppSettings,
    SelectEstablishment,
    EstablishmentsLoaded,
    EstablishmentFieldChanged,
    SaveEstablishment,
    DeleteEstablishment,
    SelectVehicleCategory,
    VehicleCategoriesLoaded,
    VehicleCategoryFieldChanged,
    SaveVehicleCategory,
    DeleteVehicleCategory,
    SelectUserAccount,
    UserAccountFieldChanged,
    UserAccountRoleChanged,
    SetUserAccountActive,
    SaveUserAccount,
    DeleteUserAccount,
    CreateDriverAccounts,
    ResetDriverAccount,
    DriverAccountsDone,
    DownloadWelcomeSheets,
    WelcomeSheetsDownloaded>;

template <class T>
    requires is_alternative_v<T, SettingsMessage>
struct message_group_of<T> : group_member<T, SettingsMessage, MessageGroup::Settings> {};

struct App;
class Task;
/// The update step of this group, in `app/update/settings/settings.cpp`.
Task update_settings(App& app, Message m);

}  // namespace melvora::app
