/*
 * Merges a company's stored rows over a fixed table of notification types, so the table decides
 * which types exist and in what order they are listed. A change is read from the body into
 * optional fields without knowing its type, and update() then narrows it to the one threshold that
 * type has, if any. An empty optional travels as SQL NULL and means "leave as it is". Both list()
 * and update() work in a transaction on the caller's active company.
 */
#include "notifications/preferences.hpp"

#include <algorithm>

#include "events/events.hpp"
#include "http/body.hpp"
#include "notifications/errors.hpp"

namespace brenvika::notifications {

namespace {

using http::ApiError;
using http::Json;

// The threshold is compared by address, not by key text, so it must point at one of the three
// shared constants; a copy with equal values would match none of them. Null means the type has no
// threshold.
struct TypeSpec {
    const char* type;
    const char* group;
    const char* label;
    const char* description;
    const Threshold* threshold = nullptr;
};

constexpr TypeSpec kTypes[] = {
    {"ACCOUNT_DEBT_OVERDUE", "account", "Vadesi Geçen Borç",
     "Bir carinin borcu belirlenen gün sayısından uzun süre kapanmadığında uyarır.", &kOverdueDays},
    {"ACCOUNT_RECEIVABLE_ALERT", "account", "Alacak Uyarısı",
     "Bir cariden alacağınız belirlenen eşiği aştığında uyarır.", &kMinGrams},
    {"ACCOUNT_RISK_ALERT", "account", "Risk Uyarısı",
     "Bir carinin risk bandı Riskli ya da Kritik seviyeye geçtiğinde uyarır."},
    {"LARGE_TRANSACTION", "account", "Yüksek Hacimli İşlem",
     "Tek bir işlem belirlenen gram eşiğini aştığında uyarır.", &kMinGrams},
    {"RISK_MONTHLY_SUMMARY", "account", "Aylık Risk Özeti",
     "Her ayın ilk günü riskli carilerin özetini gönderir."},
    {"WORKSHOP_GOLD_GIVEN", "workshop", "Atölyeye Altın Verildi",
     "Bir atölyeye altın verildiğinde bildirir."},
    {"WORKSHOP_GOLD_RECEIVED", "workshop", "Atölyeden Altın Alındı",
     "Bir atölyeden ürün ya da altın teslim alındığında bildirir."},
    {"WORKSHOP_WEEK_CLOSING", "workshop", "Atölye Hafta Kapanışı",
     "Hafta sonunda atölyelerin kalan has altın durumunu özetler."},
    {"FIRE_THRESHOLD_EXCEEDED", "workshop", "Fire Eşiği Aşıldı",
     "Bir atölyenin fire oranı belirlenen eşiği aştığında uyarır."},
    {"DAILY_TRANSACTION_SUMMARY", "system", "Günlük İşlem Özeti",
     "Gün sonunda o günün işlemlerini özetler."},
    {"WEEKLY_BALANCE_SNAPSHOT", "system", "Haftalık Bakiye Özeti",
     "Her hafta kasa ve cari bakiyelerinin özetini gönderir."},
    {"WEEKLY_PERSONNEL_PAYROLL", "system", "Haftalık Personel Ödemesi",
     "Haftalık personel ödemelerinin zamanı geldiğinde hatırlatır."},
    {"BACKUP_OVERDUE", "system", "Yedekleme Gecikmesi",
     "Belirlenen süre boyunca yedek alınmadığında hatırlatır.", &kThresholdDays},
    {"ACTIVATION_REMINDER", "system", "Etkinleştirme Hatırlatması",
     "Hesabınızın kurulumunu tamamlamanız için hatırlatma gönderir."},
    {"SUB_COMPANY_TRANSACTION", "subcompany", "Alt Şirket İşlemi",
     "Bir alt şirketiniz işlem kaydettiğinde bildirir."},
};

// Aggregates into one object keyed by type, so exactly one row comes back. With no stored choices
// json_object_agg yields NULL, which COALESCE turns into an empty object that list() can still
// look keys up in.
constexpr db::Statement kList{"notification_preferences.list", R"sql(
    SELECT COALESCE(json_object_agg(type, json_build_object(
        'enabled', enabled, 'os_notification', os_notification,
        'threshold_days', threshold_days, 'min_grams', min_grams,
        'overdue_days', overdue_days)), '{}')::text
    FROM notification_preferences WHERE company_id = $1::uuid
)sql"};

// Only what the change names is written; the rest stays as it was.
constexpr db::Statement kUpsert{"notification_preferences.upsert", R"sql(
    INSERT INTO notification_preferences AS p
        (company_id, type, enabled, os_notification, threshold_days, min_grams, overdue_days)
    VALUES ($1::uuid, $2, COALESCE($3::boolean, true), COALESCE($4::boolean, false),
            $5::integer, $6::integer, $7::integer)
    ON CONFLICT (company_id, type) DO UPDATE SET
        enabled = COALESCE($3::boolean, p.enabled),
        os_notification = COALESCE($4::boolean, p.os_notification),
        threshold_days = COALESCE($5::integer, p.threshold_days),
        min_grams = COALESCE($6::integer, p.min_grams),
        overdue_days = COALESCE($7::integer, p.overdue_days),
        updated_at = now()
)sql"};

constexpr db::Statement kStatements[] = {kList, kUpsert};

// The stored value is JSON null when the company has no row for the type, so each lookup tests for
// an object first. A field that is JSON null, as an unset threshold column gives, falls back to
// the default as well.
Json shaped(const TypeSpec& spec, const Json& stored) {
    const auto flag = [&](const char* key, bool fallback) {
        return stored.is_object() && stored.contains(key) && stored[key].is_boolean()
                   ? stored[key].get<bool>()
                   : fallback;
    };
    Json config = Json::object();
    // At most one turn gets past the test, so config holds one key or none. LARGE_TRANSACTION
    // points at kMinGrams: with nothing stored it gets min_grams 1000, with 500 stored it gets
    // 500. RISK_MONTHLY_SUMMARY gets an empty object.
    for (const Threshold* t : {&kThresholdDays, &kMinGrams, &kOverdueDays}) {
        if (spec.threshold != t)
            continue;
        const bool set =
            stored.is_object() && stored.contains(t->key) && stored[t->key].is_number_integer();
        config[t->key] = set ? stored[t->key].get<int>() : t->fallback;
    }
    return Json{{"type", spec.type},
                {"label", spec.label},
                {"description", spec.description},
                {"group", spec.group},
                {"enabled", flag("enabled", true)},
                {"os_notification", flag("os_notification", false)},
                {"config", std::move(config)},
                {"has_threshold_days", spec.threshold == &kThresholdDays},
                {"has_min_grams", spec.threshold == &kMinGrams},
                {"has_overdue_days", spec.threshold == &kOverdueDays}};
}

// Matches the whole name, case included. The pointer leads into the static table, so it stays
// valid and must not be freed.
const TypeSpec* find_type(std::string_view type) {
    const auto it = std::find_if(std::begin(kTypes), std::end(kTypes),
                                 [&](const TypeSpec& s) { return type == s.type; });
    return it == std::end(kTypes) ? nullptr : &*it;
}

ApiError type_not_found() {
    return http::make_error(404, "NOTIFICATION_TYPE_NOT_FOUND", "Bildirim türü bulunamadı.");
}

// The narrowing loses nothing for its callers: their ranges end at 10000 or below.
std::optional<int> opt(std::optional<std::int64_t> v) {
    return v ? std::optional<int>(static_cast<int>(*v)) : std::nullopt;
}

}  // namespace

std::expected<PreferenceChange, ApiError> read_preference_change(std::string_view body) {
    return http::read_body(body, [](http::BodyReader& b) {
        PreferenceChange change;
        change.enabled = b.optional_boolean("enabled");
        change.os_notification = b.optional_boolean("os_notification");
        // The type is not known here, so all three thresholds are read and range-checked, even
        // those the type lacks; update() drops them later. Without a config object the three stay
        // empty, which keeps the stored values.
        if (auto config = b.optional_object("config", [](http::BodyReader& c) {
                PreferenceChange inner;
                inner.threshold_days = opt(
                    c.optional_integer(kThresholdDays.key, kThresholdDays.min, kThresholdDays.max));
                inner.min_grams =
                    opt(c.optional_integer(kMinGrams.key, kMinGrams.min, kMinGrams.max));
                inner.overdue_days =
                    opt(c.optional_integer(kOverdueDays.key, kOverdueDays.min, kOverdueDays.max));
                return inner;
            })) {
            change.threshold_days = config->threshold_days;
            change.min_grams = config->min_grams;
            change.overdue_days = config->overdue_days;
        }
        return change;
    });
}

std::span<const db::Statement> PreferenceService::statements() {
    return kStatements;
}

// Walks the table, not the stored rows: a row whose type is not in the table is left out, and a
// type without a row is passed on as JSON null and so gets its defaults.
std::expected<Json, ApiError> PreferenceService::list(const Caller& who) {
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        const auto stored = Json::parse(
            tx.exec_prepared1(std::string(kList.name), who.active_company_id)[0].as<std::string>());
        Json out = Json::array();
        for (const auto& spec : kTypes)
            out.push_back(shaped(spec, stored.value(spec.type, Json())));
        return out;
    });
}

std::expected<Json, ApiError> PreferenceService::update(const Caller& who, const std::string& type,
                                                        const PreferenceChange& change) {
    // Looked up before the transaction starts, so an unknown type neither writes a row nor
    // invalidates anything.
    const TypeSpec* spec = find_type(type);
    if (spec == nullptr)
        return std::unexpected(type_not_found());
    // A threshold the type does not have is not kept.
    const auto only = [&](const Threshold& t, std::optional<int> v) {
        // The parameter has to stay a reference, since its address is what identifies the
        // threshold; passed by value it would never match.
        return spec->threshold == &t ? v : std::nullopt;
    };
    const auto text = [](std::optional<int> v) {
        return v ? std::optional<std::string>(std::to_string(*v)) : std::nullopt;
    };
    const auto flag = [](std::optional<bool> v) {
        return v ? std::optional<std::string>(*v ? "true" : "false") : std::nullopt;
    };
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        const auto enabled = flag(change.enabled), os = flag(change.os_notification),
                   days = text(only(kThresholdDays, change.threshold_days)),
                   grams = text(only(kMinGrams, change.min_grams)),
                   overdue = text(only(kOverdueDays, change.overdue_days));
        // Say LARGE_TRANSACTION is first sent enabled false: the new row gets false, false and
        // NULL thresholds. A later min_grams of 500 fills that column and leaves enabled false.
        // Because NULL keeps the old value, a threshold once set cannot be unset through this
        // call.
        tx.exec_prepared(std::string(kUpsert.name), who.active_company_id, type,
                         db::nullable(enabled), db::nullable(os), db::nullable(days),
                         db::nullable(grams), db::nullable(overdue));
        events::invalidate(tx, who, {"Notification"});
        // The answer is an empty object, not the new state; that has to be read through list().
        return Json::object();
    });
}

}  // namespace brenvika::notifications
