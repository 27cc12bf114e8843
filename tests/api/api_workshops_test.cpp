// Workshops against the real brenvika-api (its test-clock build) and PostgreSQL: the record with
// its own account, archive and delete; the week a batch may be booked to in the company zone;
// refused input leaving nothing written; the weeks summed from the movements; deleting and
// replacing movements; a craftsman reaching only its own workshops.

#include <chrono>
#include <fstream>

#include "api_fixture.hpp"

namespace {

using namespace vost::testing::api;

// Each test registers a fresh company, drives the service over HTTP and checks both the answers
// and the rows left in the database. The backend is started once for the suite, while the clock
// file is reset for each test. A test that depends on the date calls set_now first, then creates
// workshops through the API and books rows with bulk, or writes them with seed where the service
// would refuse the week. Those helpers share company_id_ for raw SQL and owner_ for requests, so
// both must be filled by SetUp before any of them runs.
class Workshops : public ApiFixture {
  protected:
    // The clock path handed to the backend has to name the same file that write_shift writes, or
    // set_now would have no effect on the service.
    static void SetUpTestSuite() { start_backend({{"BRENVIKA_TEST_CLOCK", "{dir}/clock"}}); }
    static void TearDownTestSuite() { stop_backend(); }

    void SetUp() override {
        ApiFixture::SetUp();
        // The backend outlives a single test, so a shift left by the previous one is cleared
        // before the company is registered under the real time.
        write_shift(std::nullopt);
        const auto owner = registered("kasa", "kasa@example.com");
        company_id_ = owner["company_id"];
        owner_ = bearer(owner["token"]);
    }

    // Moves the service's "now" to an instant and signs in again there.
    void set_now(const std::string& instant) {
        // The order matters: write_shift closes the file on return, so the shift is on disk before
        // the login, and the new token is issued under the new clock. Headers copied from owner_
        // earlier still hold the old token.
        write_shift(instant);
        owner_ = login("kasa");
    }
    static httplib::Headers login(const std::string& username) {
        const auto a = post("/auth/login", {{"username", username}, {"password", kPassword}});
        // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in
        // functions returning void. After a failure the helper goes on to read the token, so the
        // first reported error is the one to look at.
        EXPECT_EQ(a.status, 200) << a.body.dump();
        return bearer(a.body["data"]["token"]);
    }
    static void write_shift(const std::optional<std::string>& instant) {
        // Opening with trunc empties the file at once, so a null instant leaves an empty file,
        // which stands for no shift.
        std::ofstream out(backend_->pg->dir() + "/clock", std::ios::trunc);
        if (!instant)
            return;
        // PostgreSQL parses the instant, including its UTC offset, and gives milliseconds since
        // the epoch. For example, 2025-03-07T12:00:00+03:00 is taken as 09:00 UTC.
        const auto target =
            sql("SELECT (extract(epoch FROM '" + *instant + "'::timestamptz) * 1000)::bigint")[0][0]
                .as<long long>();
        const auto real = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
        // The file holds a difference in milliseconds and not an instant; it is negative for a
        // moment in the past.
        out << (target - real);
    }

    // Adds a user to the owner's company directly in SQL and returns its id. The owner's password
    // hash is copied, so login with kPassword works for the new user too. The username is pasted
    // into the statement, so it must not contain a quote. The SELECT yields one row for each owner
    // of the company, and the company has just the one from registration.
    std::string craftsman(const std::string& username) {
        return sql("INSERT INTO users (company_id, username, name, role, password_hash,"
                   " email_verified) SELECT company_id, '" +
                   username + "', 'Usta " + username +
                   "', 'CRAFTSMAN', password_hash, true FROM users WHERE company_id = '" +
                   company_id_ + "' AND role = 'OWNER' RETURNING id")[0][0]
            .as<std::string>();
    }

    json create(const json& body, const httplib::Headers& who) {
        const auto a = post("/workshops", body, who);
        EXPECT_EQ(a.status, 201) << a.body.dump();
        return a.body["data"];
    }
    json create(const std::string& name) { return create({{"name", name}}, owner_); }

    // Builds a valid row that the tests spoil one field at a time. Millesimal fineness is parts
    // per thousand, so 10 g at 916 holds 9.16 g of pure gold, and a fineness of 1000 makes weight
    // and pure gold equal.
    static json row(const char* type, double weight, double fineness) {
        return {{"movement_type", type},
                {"weight_grams", weight},
                {"millesimal_fineness", fineness},
                {"product_name", "Bilezik"}};
    }
    Answer bulk(const std::string& id, int year, int week, json movements,
                const httplib::Headers& who, json extra = json::object()) {
        json body{{"week_number", week}, {"week_year", year}, {"movements", std::move(movements)}};
        // Keys in extra are added to the body and would replace those of the same name. update
        // throws on anything but an object, so a null extra must be turned into an empty object by
        // the caller.
        body.update(extra);
        return post("/workshops/" + id + "/movements/bulk", body, who);
    }

    // Counts the whole table, not one workshop, so a row written to the wrong workshop shows up as
    // well.
    static long long movements_written() {
        return sql("SELECT count(*) FROM workshop_movements")[0][0].as<long long>();
    }

    // A movement written straight into a week, as of an earlier time.
    void seed(const std::string& workshop, int year, int week, const char* type, double fine,
              const std::string& at = "2025-01-01T10:00:00Z") {
        // Skips the service's checks, so closed weeks and CARRY_FORWARD rows can be set up and no
        // notification arises from them. Fineness is 1000, which makes weight and pure grams the
        // same number. The direction is IN for every type, even OUTPUT and FIRE_LOSS, so sums that
        // come out right must have been taken by type.
        sql("INSERT INTO workshop_movements (company_id, workshop_id, week_year, week_number, type,"
            " direction, weight_grams, millesimal_fineness, pure_gold_grams, created_at) VALUES "
            "('" +
            company_id_ + "', '" + workshop + "', " + std::to_string(year) + ", " +
            std::to_string(week) + ", '" + type + "', 'IN', " + std::to_string(fine) + ", 1000, " +
            std::to_string(fine) + ", '" + at + "')");
    }

    std::string company_id_;
    httplib::Headers owner_;
};

TEST_F(Workshops, ARecordWithItsAccountIsArchivedRestoredAndDeleted) {
    const auto w = create({{"name", "  Döküm  "},
                           {"type", "CASTING"},
                           {"fire_threshold_pct", 2.5},
                           {"create_account", true}},
                          owner_);
    EXPECT_EQ(w["name"], "Döküm");
    EXPECT_EQ(w["type"], "CASTING");
    EXPECT_DOUBLE_EQ(w["fire_threshold_pct"].get<double>(), 2.5);
    ASSERT_EQ(w["linked_account_ids"].size(), 1u);
    const std::string id = w["id"];
    // COALESCE turns a null phone into a dash; without it the whole concatenation would be null.
    const auto account =
        sql("SELECT name || '/' || type || '/' || COALESCE(phone, '-') FROM"
            " accounts WHERE id = $1",
            w["linked_account_ids"][0].get<std::string>());
    ASSERT_EQ(account.size(), 1u);
    EXPECT_EQ(account[0][0].as<std::string>(), "Döküm/WORKSHOP/-");

    const auto plain = create("Cila");
    EXPECT_TRUE(plain["linked_account_ids"].empty());
    EXPECT_EQ(plain["type"], "CUSTOM");

    const auto updated = call("PUT", "/api/v1/workshops/" + id,
                              json{{"name", "Döküm 2"}, {"type", "POLISHING"}}.dump(), owner_);
    ASSERT_EQ(updated.status, 200) << updated.body.dump();
    EXPECT_EQ(updated.body["data"]["linked_account_ids"], w["linked_account_ids"])
        << "an update without links keeps them";

    const auto names = [&](const std::string& query) {
        std::vector<std::string> out;
        const auto a = get("/workshops" + query, owner_);
        for (const auto& x : a.body["data"])
            out.push_back(x["name"]);
        return out;
    };
    // Cila comes first although it was created second, so the list is not in order of creation.
    EXPECT_EQ(names(""), (std::vector<std::string>{"Cila", "Döküm 2"}));
    // An active workshop can't be deleted; it has to be deactivated first, as the steps below do.
    EXPECT_EQ(call("DELETE", "/api/v1/workshops/" + id, std::nullopt, owner_).code(),
              "WORKSHOP_ACTIVE");
    ASSERT_EQ(post("/workshops/" + id + "/deactivate", json::object(), owner_).status, 200);
    EXPECT_EQ(names(""), (std::vector<std::string>{"Cila"}));
    EXPECT_EQ(names("?include_inactive=true"), (std::vector<std::string>{"Cila", "Döküm 2"}));
    ASSERT_EQ(post("/workshops/" + id + "/reactivate", json::object(), owner_).status, 200);
    EXPECT_EQ(names("").size(), 2u);
    ASSERT_EQ(post("/workshops/" + id + "/deactivate", json::object(), owner_).status, 200);
    ASSERT_EQ(call("DELETE", "/api/v1/workshops/" + id, std::nullopt, owner_).status, 200);
    EXPECT_EQ(get("/workshops/" + id, owner_).code(), "WORKSHOP_NOT_FOUND");

    // Each body has one fault. The id used as a craftsman is well formed, but belongs to the
    // workshop just deleted and not to a user.
    for (const auto& bad : {json{{"name", " "}}, json{{"name", "x"}, {"type", "WELDING"}},
                            json{{"name", "x"}, {"fire_threshold_pct", 101}},
                            json{{"name", "x"}, {"fire_threshold_pct", -1}},
                            json{{"name", "x"}, {"craftsmen_ids", json::array({id})}},
                            json{{"name", "x"}, {"linked_account_ids", json::array({"nope"})}}}) {
        EXPECT_EQ(post("/workshops", bad, owner_).status, 400) << bad.dump();
    }
}

TEST_F(Workshops, ABatchIsBookedToTheCurrentWeekOrNextWeekOnlyOnASaturday) {
    const std::string id = create("Döküm")["id"];
    // The workshop is shared by all cases and accepted rows stay in it. A well-formed week that is
    // not open gives 409, while a week that does not exist gives 400: 2024 has 52 ISO weeks, so
    // its week 53 is refused as input.
    const struct {
        const char* now;  // the service's clock
        int year, week;
        int status;
    } cases[] = {
        // Friday 7 March 2025, week 10, in Istanbul.
        {"2025-03-07T12:00:00+03:00", 2025, 10, 201},
        {"2025-03-07T12:00:00+03:00", 2025, 11, 409},
        {"2025-03-07T12:00:00+03:00", 2025, 9, 409},
        {"2025-03-07T12:00:00+03:00", 2025, 12, 409},
        // 00:30 on Saturday in Istanbul is still Friday in UTC: the company's day decides.
        {"2025-03-08T00:30:00+03:00", 2025, 11, 201},
        {"2025-03-08T00:30:00+03:00", 2025, 10, 201},
        {"2025-03-08T00:30:00+03:00", 2025, 12, 409},
        // The Saturday before New Year: next week is week 1 of the next ISO year.
        {"2024-12-28T10:00:00+03:00", 2025, 1, 201},
        {"2024-12-28T10:00:00+03:00", 2024, 53, 400},
    };
    for (const auto& c : cases) {
        set_now(c.now);
        // Counted anew for each case, since the accepted batches before it have left their rows.
        const auto before = movements_written();
        const auto a = bulk(id, c.year, c.week, json::array({row("DEPOSIT", 10, 916)}), owner_);
        EXPECT_EQ(a.status, c.status) << c.now << " H" << c.week << "/" << c.year << a.body.dump();
        EXPECT_EQ(movements_written(), before + (c.status == 201 ? 1 : 0)) << c.now;
        if (c.status == 409) {
            EXPECT_EQ(a.code(), "WORKSHOP_WEEK_CLOSED");
        }
    }
}

TEST_F(Workshops, RefusedInputWritesNothing) {
    set_now("2025-03-05T12:00:00+03:00");  // Wednesday of week 10
    const std::string id = create("Döküm")["id"];
    const std::string other = create("Cila")["id"];
    // A real movement of the other workshop, so that the replacement case below fails on ownership
    // and not on an unknown id.
    const auto theirs = bulk(other, 2025, 10, json::array({row("OUTPUT", 1, 1000)}), owner_);
    ASSERT_EQ(theirs.status, 201) << theirs.body.dump();
    const std::string their_movement = theirs.body["data"]["movement_ids"][0];

    // Sets a field that row has no parameter for, on an otherwise valid deposit.
    const auto with = [](const char* field, json value) {
        auto r = row("DEPOSIT", 10, 916);
        r[field] = std::move(value);
        return r;
    };
    // Limits are tried from just outside: fineness 1000 is accepted elsewhere in these tests while
    // 1001 is refused, and 100000 g is already too heavy. An extra written as {} is a null json
    // value.
    const struct {
        const char* what;
        int year, week;
        json movement;
        json extra;
        int status;
        const char* code;
    } cases[] = {
        {"week 0", 2025, 0, row("DEPOSIT", 1, 1), {}, 400, "VALIDATION_ERROR"},
        {"week 54", 2025, 54, row("DEPOSIT", 1, 1), {}, 400, "VALIDATION_ERROR"},
        {"year 1999", 1999, 10, row("DEPOSIT", 1, 1), {}, 400, "VALIDATION_ERROR"},
        {"fineness 0", 2025, 10, row("DEPOSIT", 1, 0), {}, 400, "VALIDATION_ERROR"},
        {"fineness 1001", 2025, 10, row("DEPOSIT", 1, 1001), {}, 400, "VALIDATION_ERROR"},
        {"weight 100000", 2025, 10, row("DEPOSIT", 100000, 916), {}, 400, "VALIDATION_ERROR"},
        {"weight 0", 2025, 10, row("DEPOSIT", 0, 916), {}, 400, "VALIDATION_ERROR"},
        {"negative weight", 2025, 10, row("DEPOSIT", -5, 916), {}, 400, "VALIDATION_ERROR"},
        {"negative quantity", 2025, 10, with("quantity", -1), {}, 400, "VALIDATION_ERROR"},
        {"unknown type", 2025, 10, row("THEFT", 1, 916), {}, 400, "VALIDATION_ERROR"},
        {"another workshop's movement replaced",
         2025,
         10,
         row("DEPOSIT", 1, 916),
         {{"replaced_movement_ids", json::array({their_movement})}},
         409,
         "WORKSHOP_MOVEMENT_OF_OTHER_WORKSHOP"},
        {"a replaced id that is no id",
         2025,
         10,
         row("DEPOSIT", 1, 916),
         {{"replaced_movement_ids", json::array({"x"})}},
         400,
         "VALIDATION_ERROR"},
    };
    for (const auto& c : cases) {
        const auto before = movements_written();
        // A good row first: the batch is refused whole.
        const auto a = bulk(id, c.year, c.week, json::array({row("DEPOSIT", 5, 916), c.movement}),
                            owner_, c.extra.is_null() ? json::object() : c.extra);
        EXPECT_EQ(a.status, c.status) << c.what << ": " << a.body.dump();
        EXPECT_EQ(a.code(), c.code) << c.what;
        EXPECT_EQ(movements_written(), before) << c.what;
    }
    // The refused replacement must not have removed the row it named; this checks that very row,
    // not just the total.
    EXPECT_EQ(
        sql("SELECT count(*) FROM workshop_movements WHERE id = '" + their_movement + "'")[0][0]
            .as<int>(),
        1);
}

TEST_F(Workshops, WeeksAreSummedCarriedAndRatedFromTheMovements) {
    set_now("2025-03-05T12:00:00+03:00");  // week 10
    // The threshold of 3 lies above the 2 percent of the seeded weeks and below the loss booked at
    // the end.
    const auto w = create({{"name", "Döküm"}, {"fire_threshold_pct", 3}}, owner_);
    const std::string id = w["id"];
    seed(id, 2025, 7, "DEPOSIT", 100);
    seed(id, 2025, 7, "OUTPUT", 60);
    seed(id, 2025, 7, "FIRE_LOSS", 2);
    // week 8: nothing, its 38 carried on
    seed(id, 2025, 9, "CARRY_FORWARD", 35);  // the craftsman's count replaces the 38
    seed(id, 2025, 9, "DEPOSIT", 15);
    seed(id, 2025, 9, "FIRE_LOSS", 1);

    const auto a = get("/workshops/" + id + "/weekly-balances", owner_);
    ASSERT_EQ(a.status, 200) << a.body.dump();
    const auto& weeks = a.body["data"];
    // Newest week first, starting from the current one and ending at the first week with
    // movements. Remaining is carry plus given minus received, and received includes the fire
    // loss: week 7 is 0 + 100 - 62 = 38, with 62 made of 60 output and 2 lost. The percentage is
    // fire loss over carry plus given: 2 of 100 in week 7, 1 of 35 + 15 in week 9.
    const struct {
        int week;
        double carry, given, received, fire, pct, remaining;
    } expected[] = {
        {10, 49, 0, 0, 0, 0, 49},    // the current week, empty, carries on
        {9, 35, 15, 1, 1, 2.0, 49},  // 1 of 50
        {8, 38, 0, 0, 0, 0, 38},
        {7, 0, 100, 62, 2, 2.0, 38},
    };
    // Must stop the test on a mismatch, because the loop indexes expected by the position in
    // weeks.
    ASSERT_EQ(weeks.size(), std::size(expected)) << weeks.dump();
    for (std::size_t i = 0; i < weeks.size(); ++i) {
        const auto& e = expected[i];
        const auto& b = weeks[i];
        const std::string at = "H" + std::to_string(e.week);
        EXPECT_EQ(b["week_number"], e.week) << at;
        EXPECT_EQ(b["week_year"], 2025) << at;
        EXPECT_NEAR(b["carry_forward_pure_grams"].get<double>(), e.carry, 1e-9) << at;
        EXPECT_NEAR(b["given_pure_grams"].get<double>(), e.given, 1e-9) << at;
        EXPECT_NEAR(b["received_pure_grams"].get<double>(), e.received, 1e-9) << at;
        EXPECT_NEAR(b["fire_loss_grams"].get<double>(), e.fire, 1e-9) << at;
        EXPECT_NEAR(b["fire_loss_pct"].get<double>(), e.pct, 1e-9) << at;
        EXPECT_NEAR(b["remaining_pure_grams"].get<double>(), e.remaining, 1e-9) << at;
    }

    // A batch over the threshold tells the company.
    const auto scrap = bulk(id, 2025, 10, json::array({row("FIRE_LOSS", 2, 1000)}), owner_);
    ASSERT_EQ(scrap.status, 201) << scrap.body.dump();
    EXPECT_EQ(sql("SELECT count(*) FROM notifications WHERE type = 'FIRE_THRESHOLD_EXCEEDED'")[0][0]
                  .as<int>(),
              1);
    const auto movements =
        get("/workshops/" + id + "/movements?week_number=10&week_year=2025", owner_);
    ASSERT_EQ(movements.status, 200) << movements.body.dump();
    ASSERT_EQ(movements.body["data"]["movements"].size(), 1u);
    const auto& m = movements.body["data"]["movements"][0];
    // The request names no direction; the service derives OUT from FIRE_LOSS.
    EXPECT_EQ(m["direction"], "OUT");
    EXPECT_EQ(m["created_by_role"], "OWNER");
    EXPECT_NEAR(m["pure_gold_grams"].get<double>(), 2, 1e-9);
    EXPECT_EQ(movements.body["data"]["total"], 1);
}

TEST_F(Workshops, MovementsAreDeletedAndReplacedOnlyWithinTheirWorkshop) {
    set_now("2025-03-05T12:00:00+03:00");
    const std::string id = create("Döküm")["id"];
    const std::string other = create("Cila")["id"];
    seed(id, 2025, 9, "CARRY_FORWARD", 5);
    // Found by type alone, which works because the table holds a single row of that type at this
    // point. The same goes for the deposit below.
    const std::string carry =
        sql("SELECT id FROM workshop_movements WHERE type = 'CARRY_FORWARD'")[0][0]
            .as<std::string>();
    seed(id, 2025, 9, "DEPOSIT", 7);
    const std::string past =
        sql("SELECT id FROM workshop_movements WHERE type = 'DEPOSIT'")[0][0].as<std::string>();

    const auto del = [&](const std::string& workshop, const std::string& movement) {
        return call("DELETE", "/api/v1/workshops/" + workshop + "/movements/" + movement,
                    std::nullopt, owner_);
    };
    // Refused even through its own workshop, so the lock comes from the movement's type.
    EXPECT_EQ(del(id, carry).code(), "WORKSHOP_CARRY_FORWARD_LOCKED");
    EXPECT_EQ(del(other, past).code(), "WORKSHOP_MOVEMENT_OF_OTHER_WORKSHOP");

    // Editing a movement of a past week keeps it in its own week.
    const auto edited = bulk(id, 2025, 9, json::array({row("DEPOSIT", 8, 1000)}), owner_,
                             {{"replaced_movement_ids", json::array({past})}});
    ASSERT_EQ(edited.status, 201) << edited.body.dump();
    const std::string now_id = edited.body["data"]["movement_ids"][0];
    // A replacement removes the old row and inserts one with a new id, so the old id can't be used
    // afterwards.
    EXPECT_EQ(
        sql("SELECT count(*) FROM workshop_movements WHERE id = '" + past + "'")[0][0].as<int>(),
        0);
    EXPECT_EQ(edited.body["data"]["movements"][0]["week_number"], 9);
    // A new batch for that past week is refused.
    EXPECT_EQ(bulk(id, 2025, 9, json::array({row("DEPOSIT", 1, 1000)}), owner_).code(),
              "WORKSHOP_WEEK_CLOSED");

    // Deleting is allowed in a past week, unlike booking a new batch there.
    ASSERT_EQ(del(id, now_id).status, 200);
    // The one row left is the locked carry forward.
    EXPECT_EQ(sql("SELECT count(*) FROM workshop_movements WHERE workshop_id = '" + id + "'")[0][0]
                  .as<int>(),
              1);
    // Just one notification after two refused deletions, a replacement and a real deletion: only
    // the last of them is reported.
    EXPECT_EQ(
        sql("SELECT count(*) FROM notifications WHERE type = 'WORKSHOP_MOVEMENT_DELETED'")[0][0]
            .as<int>(),
        1);
}

TEST_F(Workshops, ACraftsmanReachesOnlyItsOwnWorkshops) {
    set_now("2025-03-05T12:00:00+03:00");
    const auto usta = craftsman("usta");
    const auto mine = create({{"name", "Benim"}, {"craftsmen_ids", json::array({usta})}}, owner_);
    const std::string other = create("Başkası")["id"];
    const std::string id = mine["id"];
    // Signed in after set_now, so this token too belongs to the shifted clock.
    const auto who = login("usta");

    const auto list = get("/workshops", who);
    ASSERT_EQ(list.status, 200);
    ASSERT_EQ(list.body["data"].size(), 1u);
    EXPECT_EQ(list.body["data"][0]["id"], id);
    // The craftsman gets the same code as for a workshop that has been deleted, not a 403, so the
    // answer doesn't reveal that it exists.
    EXPECT_EQ(get("/workshops/" + other, who).code(), "WORKSHOP_NOT_FOUND");
    EXPECT_EQ(get("/workshops/" + other + "/weekly-balances", who).code(), "WORKSHOP_NOT_FOUND");

    const auto own = bulk(id, 2025, 10, json::array({row("OUTPUT", 3, 1000)}), who);
    ASSERT_EQ(own.status, 201) << own.body.dump();
    EXPECT_EQ(own.body["data"]["movements"][0]["created_by_role"], "CRAFTSMAN");
    // The same row and week as the batch accepted above; only the workshop differs.
    EXPECT_EQ(bulk(other, 2025, 10, json::array({row("OUTPUT", 3, 1000)}), who).code(),
              "WORKSHOP_NOT_FOUND");
    EXPECT_EQ(post("/workshops", {{"name", "x"}}, who).status, 403);
    // Refused for the craftsman's own workshop as well, so here the role decides and not the
    // assignment.
    EXPECT_EQ(post("/workshops/" + id + "/deactivate", json::object(), who).status, 403);

    const auto users = get("/users", who);
    ASSERT_EQ(users.status, 200);
    ASSERT_EQ(users.body["data"].size(), 1u) << "a craftsman is shown itself only";
    // The owner sees both users, itself and usta, which shows that the shorter list above was
    // filtered.
    EXPECT_EQ(get("/users", owner_).body["data"].size(), 2u);
    EXPECT_FALSE(get("/users", owner_).body["data"][0].contains("password_hash"));
}

}  // namespace
