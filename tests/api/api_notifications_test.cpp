// The notification family and the event stream against real brenvika-api processes and one
// PostgreSQL: a new notification reaches the company's streams, a change reaches the company's
// other sessions (also through a second process on the same database), and the list answers.

#include <condition_variable>
#include <regex>
#include <thread>

#include "api_fixture.hpp"

namespace {

using namespace vost::testing::api;
using namespace std::chrono_literals;

// An open GET /notifications/stream, read on its own thread.
class StreamReader {
  public:
    StreamReader(int port, const std::string& token, const std::string& active_company = {})
        : client_("127.0.0.1", port) {
        // The limit is on silence between bytes, not on the whole stream, and is well above the 10
        // s that the waiting methods allow.
        client_.set_read_timeout(60, 0);
        httplib::Headers headers{{"Authorization", "Bearer " + token},
                                 {"Accept", "text/event-stream"}};
        if (!active_company.empty())
            headers.emplace("X-Active-Company", active_company);
        // The headers are captured by copy because the thread goes on after the constructor's
        // local variable is gone.
        thread_ = std::thread([this, headers] {
            auto res = client_.Get(
                "/api/v1/notifications/stream", headers,
                [this](const httplib::Response& r) {
                    // This runs when the response head arrives, so status() can answer while the
                    // stream is still open.
                    std::lock_guard lock(mutex_);
                    status_ = r.status;
                    content_type_ = r.get_header_value("Content-Type");
                    changed_.notify_all();
                    return true;
                },
                [this](const char* data, std::size_t n) {
                    // An event may arrive split over several chunks, so the text is collected and
                    // searches always run over the whole of it.
                    std::lock_guard lock(mutex_);
                    text_.append(data, n);
                    changed_.notify_all();
                    return true;
                });
            // Get returns only when the stream is over. Setting ended_ under the lock and
            // notifying lets a waiting has() or status() give up at once instead of using up its
            // limit. If the connection failed, status_ stays 0.
            std::lock_guard lock(mutex_);
            ended_ = true;
            if (res && status_ == 0)
                status_ = res->status;
            changed_.notify_all();
        });
    }
    // Get blocks for as long as the stream is open, so stop() has to come first; join() alone
    // would wait for the server to end the stream or for the read timeout.
    ~StreamReader() {
        client_.stop();
        thread_.join();
    }

    // Waits until the stream holds `count` occurrences of `needle`.
    bool has(const std::string& needle, std::size_t count = 1,
             std::chrono::milliseconds limit = 10s) {
        std::unique_lock lock(mutex_);
        // The wait ends on enough matches, on the end of the stream or on the limit, so the count
        // is taken again to tell them apart. The lock is held again by then. Text received before
        // the stream ended still counts.
        return changed_.wait_for(lock, limit, [&] {
            return occurrences(needle) >= count || ended_;
        }) && occurrences(needle) >= count;
    }
    // Looks at what has arrived so far without waiting. To show that something did not come, first
    // wait with has() for an event sent after it.
    std::size_t count(const std::string& needle) {
        std::lock_guard lock(mutex_);
        return occurrences(needle);
    }
    // Returns 0 if no response head came within 10 s or the connection ended without one.
    int status() {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 10s, [&] { return status_ != 0 || ended_; });
        return status_;
    }
    std::string content_type() {
        std::lock_guard lock(mutex_);
        return content_type_;
    }

  private:
    // The caller must hold mutex_. Matches do not overlap, since the search goes on behind each
    // one, and the needle must not be empty or the search would never move forward.
    std::size_t occurrences(const std::string& needle) const {
        std::size_t n = 0;
        for (auto at = text_.find(needle); at != std::string::npos;
             at = text_.find(needle, at + needle.size()))
            ++n;
        return n;
    }

    httplib::Client client_;
    // Guards text_, content_type_, status_ and ended_, which the reading thread writes and the
    // test's thread reads; changed_ is notified after each write.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string text_;
    std::string content_type_;
    int status_ = 0;
    bool ended_ = false;
    std::thread thread_;
};

// The data line of the event that a change of read state causes. The event's name stands on the
// line before it, so a test that cares about the name puts it in front.
const std::string kReadTags = R"(data: {"tags":["Notification","NotificationCount"]})";

// Each test starts with one company, "kasa", whose owner is signed in: token_ is that first
// session and company_ the id used for direct inserts. Both service processes stay up for the
// whole suite.
class Notifications : public ApiFixture {
  protected:
    static void SetUpTestSuite() {
        start_backend();
        // A second service process on the same database, behind its own port.
        auto o = backend_->options;
        // Only the port and the log file differ. The database and the token secret are the same,
        // so a token handed out by the first process also works at the second.
        o.port = vost::testing::free_port();
        o.log_path = backend_->pg->dir() + "/api2.log";
        auto second = vost::testing::ApiServer::start(o);
        ASSERT_TRUE(second) << second.error();
        second_ = std::move(*second);
    }
    static void TearDownTestSuite() {
        // The second process has to stop before stop_backend takes away the cluster it is
        // connected to.
        second_.reset();
        stop_backend();
    }

    void SetUp() override {
        // The base call empties the tables, so it must come before the registration, which it
        // would otherwise wipe out.
        ApiFixture::SetUp();
        const auto owner = registered("kasa", "kasa@example.com");
        token_ = owner["token"];
        // c_str() points into the query's temporary result, which lives until the end of this
        // statement; the assignment copies the text in time.
        company_ = sql("SELECT company_id FROM users WHERE username = 'kasa'")[0][0].c_str();
    }

    // Gives the same user one more session beside token_. The request goes to the first process,
    // whichever process the token is used with later.
    static std::string sign_in(const std::string& username) {
        const auto a = post("/auth/login", {{"username", username}, {"password", kPassword}});
        EXPECT_EQ(a.status, 200) << a.body.dump();
        return a.body["data"]["token"];
    }

    // Inserted the way any writer would; returns the id.
    std::string notify(const std::string& type, const json& payload = json::object(),
                       const std::string& extra_columns = {},
                       const std::string& extra_values = {}) {
        // The payload travels as $1 and needs no quoting; the type and the extra parts are pasted
        // into the statement. Both extra parts start with a comma and must match in number, as ",
        // version" with ", 2". An empty payload is sent as "{}", which is not an empty string, so
        // sql() still binds it.
        return sql("INSERT INTO notifications (company_id, type, title, body, payload" +
                       extra_columns + ") VALUES ('" + company_ + "', '" + type +
                       "', 'Başlık', 'Gövde', $1::jsonb" + extra_values + ") RETURNING id",
                   payload.dump())[0][0]
            .c_str();
    }

    // The token decides which session makes the change, and the port which process handles it; 0
    // is the first process.
    Answer mark_read(const std::string& id, const std::string& token, int port = 0) {
        return call("POST", "/api/v1/notifications/" + id + "/read", std::nullopt, bearer(token),
                    port);
    }

    static inline std::unique_ptr<vost::testing::ApiServer> second_;
    std::string token_;
    std::string company_;
};

// Two streams belong to the company, one through each process, and a third to another company.
TEST_F(Notifications, ANewNotificationReachesEveryStreamOfItsCompanyOnly) {
    StreamReader mine(backend_->api->port(), token_);
    StreamReader other_process(second_->port(), sign_in("kasa"));
    StreamReader stranger(backend_->api->port(),
                          registered("vitrin", "vitrin@example.com")["token"]);
    ASSERT_EQ(mine.status(), 200);
    EXPECT_EQ(mine.content_type(), "text/event-stream; charset=utf-8");
    // The insert must wait until the streams are open, because an event sent before that would not
    // reach them.
    ASSERT_TRUE(mine.has(": connected") && other_process.has(": connected") &&
                stranger.has(": connected"));

    const auto id = notify("SYSTEM_INFO");
    // The blank line at the end closes the event, so a match means the event arrived whole, with
    // this id and nothing else in its data.
    const std::string event = "event: notification\ndata: {\"id\":\"" + id + "\"}\n\n";
    EXPECT_TRUE(mine.has(event));
    EXPECT_TRUE(other_process.has(event));
    // The stranger's company gets its own notification, and only that one.
    sql("INSERT INTO notifications (company_id, type) SELECT company_id, 'SYSTEM_INFO' "
        "FROM users WHERE username = $1",
        "vitrin");
    // This notification was inserted after the other company's, so once it has arrived, the zero
    // count below is more than a look taken too early.
    EXPECT_TRUE(stranger.has("event: notification"));
    EXPECT_EQ(stranger.count(id), 0u);
}

// The session that makes a change is left out, so the test needs two sessions of one user: token_
// behind own, and second_session behind the other two streams.
TEST_F(Notifications, AChangeReachesTheOtherSessionsThroughEitherProcess) {
    const auto second_session = sign_in("kasa");
    StreamReader own(backend_->api->port(), token_);
    StreamReader same_process(backend_->api->port(), second_session);
    StreamReader other_process(second_->port(), second_session);
    ASSERT_TRUE(own.has(": connected") && same_process.has(": connected") &&
                other_process.has(": connected"));

    const auto id = notify("SYSTEM_INFO");
    // The same notification is marked again further down: marking one that is already read still
    // answers 204 and still sends the event.
    ASSERT_EQ(mark_read(id, token_).status, 204);
    EXPECT_TRUE(same_process.has("event: invalidate\n" + kReadTags + "\n\n"));
    EXPECT_TRUE(other_process.has(kReadTags));

    // A change through the second process reaches the first session; its own change never did.
    ASSERT_EQ(mark_read(id, second_session, second_->port()).status, 204);
    ASSERT_TRUE(own.has(kReadTags));
    // Two changes were made by now, the first by this very session. The one event is therefore the
    // second session's, and it came after the point where an event for its own change would have
    // shown.
    EXPECT_EQ(own.count("event: invalidate"), 1u);
    // A change that failed (no such notification) tells nobody.
    EXPECT_EQ(mark_read("00000000-0000-4000-8000-000000000000", token_).code(),
              "NOTIFICATION_NOT_FOUND");
    // Sent after the failed change, so its arrival shows that the failure would have been seen by
    // now. Of the four attempts this stream gets two events: the first change and this one, not
    // its own session's and not the failed one.
    ASSERT_EQ(mark_read(id, token_).status, 204);
    EXPECT_TRUE(same_process.has(kReadTags, 2));
    EXPECT_EQ(same_process.count("event: invalidate"), 2u);
}

// All the streams use one session, each with its own connection and its own reading thread.
TEST_F(Notifications, StreamsHoldNoWorker) {
    // More open streams than the server has workers; ordinary requests still answer.
    std::vector<std::unique_ptr<StreamReader>> streams;
    for (int i = 0; i < 80; ++i)
        streams.push_back(std::make_unique<StreamReader>(backend_->api->port(), token_));
    // The request below proves something only while all 80 streams are open at once, so each is
    // waited for first.
    for (auto& s : streams)
        ASSERT_TRUE(s->has(": connected"));
    EXPECT_EQ(get("/notifications/unread-count", bearer(token_)).body["data"]["count"], 0);
    notify("SYSTEM_INFO");
    // A new notification goes to all streams of the session, unlike a change, which the session
    // that made it does not hear of.
    for (auto& s : streams)
        EXPECT_TRUE(s->has("event: notification"));
}

TEST_F(Notifications, StreamsReadEverythingAgainWhenTheListenerComesBack) {
    // PostgreSQL keeps no NOTIFY for a listener that is gone: events in that gap are lost, so
    // each stream is told to refetch what a long outage would.
    const std::string everything =
        "event: invalidate\ndata: {\"tags\":[\"Notification\",\"NotificationCount\","
        "\"Workshop\",\"Transaction\",\"Account\",\"AccountSummary\",\"Vault\","
        "\"Dashboard\",\"ProductKind\",\"LaborRate\"]}\n\n";
    // One stream through each process, because each process has a listener connection of its own
    // that is about to be cut.
    StreamReader first(backend_->api->port(), token_);
    StreamReader second(second_->port(), sign_in("kasa"));
    ASSERT_TRUE(first.has(": connected") && second.has(": connected"));

    const auto dropped =
        sql("SELECT count(*) FILTER (WHERE pg_terminate_backend(pid)) FROM pg_stat_activity "
            "WHERE application_name = 'brenvika-events'");
    // The filter counts the connections that were really terminated: one listener for each of the
    // two processes. Another process on this cluster with the same application name would change
    // the number.
    ASSERT_EQ(dropped[0][0].as<int>(), 2);
    // The match is on text, so the order of the tags counts. Waiting here also keeps the steps in
    // order: the event is taken as the sign that the listener is back, and a notification inserted
    // earlier could be lost.
    EXPECT_TRUE(first.has(everything));
    EXPECT_TRUE(second.has(everything));

    // Listening again: the next event arrives as usual, and the refetch was told once.
    const auto id = notify("SYSTEM_INFO");
    EXPECT_TRUE(first.has("event: notification\ndata: {\"id\":\"" + id + "\"}"));
    EXPECT_TRUE(second.has(id));
    EXPECT_EQ(first.count(everything), 1u);
}

TEST_F(Notifications, TheStreamAsksForASession) {
    // No token, a token that is not one, and a good token that names a company the user does not
    // belong to; the last shows that a valid session alone is not enough.
    for (const auto& headers :
         {httplib::Headers{}, bearer("not-a-token"),
          httplib::Headers{{"Authorization", "Bearer " + token_},
                           {"X-Active-Company", "00000000-0000-4000-8000-000000000000"}}}) {
        // A refusal is an ordinary JSON answer that ends, so call() is enough; a stream that was
        // opened by mistake would keep it waiting instead.
        const auto a = call("GET", "/api/v1/notifications/stream", std::nullopt, headers);
        EXPECT_TRUE(a.status == 401 || a.status == 403) << a.status << " " << a.body.dump();
        EXPECT_TRUE(a.body.contains("error"));
    }
}

// Follows three notifications, inserted in the order first, partner, third, from the list through
// reading and processing to deletion.
TEST_F(Notifications, ListCountsAndReadState) {
    const auto first = notify("SYSTEM_INFO");
    // The extra columns carry the version, the transaction and the notification this one replaces;
    // the payload check below expects to find them again.
    const auto partner = notify("CROSS_COMPANY_TRANSACTION_UPDATED", {{"note", "x"}},
                                ", version, source_transaction_id, supersedes_notification_id",
                                ", 2, 'tx-7', '" + first + "'");
    const auto third = notify("ACCOUNT_DEBT_OVERDUE");
    const auto auth = bearer(token_);
    ASSERT_EQ(mark_read(first, token_).status, 204);

    const auto all = get("/notifications?limit=2", auth).body["data"];
    // The total counts all matches and not the page: 3 with a limit of 2. One of the three was
    // marked read, which leaves 2 unread.
    EXPECT_EQ(all["total"], 3);
    EXPECT_EQ(all["unread_count"], 2);
    ASSERT_EQ(all["notifications"].size(), 2u);
    // The newest comes first, so third leads the first page and first is alone on the page at
    // offset 2.
    EXPECT_EQ(all["notifications"][0]["id"], third);
    const auto rest = get("/notifications?limit=2&offset=2", auth).body["data"];
    ASSERT_EQ(rest["notifications"].size(), 1u);
    EXPECT_EQ(rest["notifications"][0]["id"], first);
    EXPECT_EQ(rest["notifications"][0]["is_read"], true);
    // UTC with exactly six decimals, such as 2026-12-18T09:05:07.000120Z.
    const std::regex canonical(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z)");
    EXPECT_TRUE(
        std::regex_match(rest["notifications"][0]["created_at"].get<std::string>(), canonical));

    const auto unread = get("/notifications?unread_only=true&limit=20", auth).body["data"];
    // Here the total follows the filter: 2, although the company has three notifications.
    EXPECT_EQ(unread["total"], 2);
    ASSERT_EQ(unread["notifications"].size(), 2u);
    const auto& p = unread["notifications"][1];
    EXPECT_EQ(p["id"], partner);
    // The answer's payload is the stored object with the three columns merged into it. The
    // comparison is exact, so an additional key would fail it too.
    EXPECT_EQ(p["payload"], json({{"note", "x"},
                                  {"version", 2},
                                  {"source_transaction_id", "tx-7"},
                                  {"supersedes_notification_id", first}}));
    EXPECT_EQ(p["processed_at"], nullptr);

    const auto processed = call("POST", "/api/v1/notifications/" + partner + "/processed",
                                json({{"ref", "TX-42"}}).dump(), auth);
    ASSERT_EQ(processed.status, 204) << processed.body.dump();
    ASSERT_EQ(
        call("POST", "/api/v1/notifications/" + third + "/viewed-on-toast", std::nullopt, auth)
            .status,
        204);
    const auto after = get("/notifications", auth).body["data"]["notifications"];
    // Having been shown as a toast is kept apart from having been read: third has the first flag
    // and not the second.
    EXPECT_EQ(after[0]["is_view_on_toast"], true);
    EXPECT_EQ(after[0]["is_read"], false);
    EXPECT_EQ(after[1]["processed_ref"], "TX-42");
    EXPECT_TRUE(std::regex_match(after[1]["processed_at"].get<std::string>(), canonical));
    // One was marked read at the start and third is still unread, so a count of 1 means that
    // processing partner also made it read.
    EXPECT_EQ(get("/notifications/unread-count", auth).body["data"]["count"], 1);

    ASSERT_EQ(call("POST", "/api/v1/notifications/read-all", std::nullopt, auth).status, 204);
    EXPECT_EQ(get("/notifications/unread-count", auth).body["data"]["count"], 0);
    ASSERT_EQ(call("DELETE", "/api/v1/notifications/" + first, std::nullopt, auth).status, 204);
    // One of three is gone. The DELETE without an id below then removes the rest, although all of
    // them are read by now.
    EXPECT_EQ(get("/notifications", auth).body["data"]["total"], 2);
    ASSERT_EQ(call("DELETE", "/api/v1/notifications", std::nullopt, auth).status, 204);
    EXPECT_EQ(get("/notifications", auth).body["data"]["total"], 0);
}

TEST_F(Notifications, RequestsThatMustNotPass) {
    // A notification that exists, so that the cases for "processed" fail on their body and not on
    // a missing id.
    const auto id = notify("SYSTEM_INFO");
    const auto auth = bearer(token_);
    struct Case {
        std::string method, path;
        std::optional<std::string> body;
        int status;
        std::string code;
    };
    // An empty {} as body is nullopt, so no body and no content type are sent. An id that is not a
    // UUID gets the same 404 as one that does not exist, while bad list parameters get a 400.
    const std::vector<Case> cases = {
        {"GET", "/notifications?limit=0", {}, 400, "VALIDATION_ERROR"},
        {"GET", "/notifications?limit=abc", {}, 400, "VALIDATION_ERROR"},
        {"GET", "/notifications?offset=-1", {}, 400, "VALIDATION_ERROR"},
        {"POST", "/notifications/" + id + "/processed", R"({"ref": 7})", 400, "VALIDATION_ERROR"},
        {"POST", "/notifications/" + id + "/processed", "not json", 400, "INVALID_JSON"},
        {"POST", "/notifications/not-a-uuid/read", {}, 404, "NOTIFICATION_NOT_FOUND"},
        {"DELETE",
         "/notifications/00000000-0000-4000-8000-000000000000",
         {},
         404,
         "NOTIFICATION_NOT_FOUND"},
    };
    for (const auto& c : cases) {
        // Uses call() and not post(), which would turn "not json" into a valid JSON string.
        const auto a = call(c.method, "/api/v1" + c.path, c.body, auth);
        EXPECT_EQ(a.status, c.status) << c.method << " " << c.path << " " << a.body.dump();
        EXPECT_EQ(a.code(), c.code) << c.method << " " << c.path;
    }

    // A viewer reads and marks, but deletes nothing.
    sql("INSERT INTO users (company_id, username, name, role, password_hash) "
        "SELECT company_id, 'izleyici', 'İzleyici', 'VIEWER', password_hash FROM users "
        "WHERE username = $1",
        "kasa");
    // The viewer's row copies the owner's password hash, so sign_in works with the shared
    // password.
    const auto viewer = sign_in("izleyici");
    EXPECT_EQ(mark_read(id, viewer).status, 204);
    // The notification exists and the viewer has just marked it, so the 403 comes from the role
    // alone.
    EXPECT_EQ(call("DELETE", "/api/v1/notifications/" + id, std::nullopt, bearer(viewer)).status,
              403);
    // Another company's notification is not found from here.
    const auto stranger = registered("vitrin", "vitrin@example.com")["token"];
    EXPECT_EQ(mark_read(id, stranger).code(), "NOTIFICATION_NOT_FOUND");
}

TEST_F(Notifications, RatesTheServiceKeeps) {
    // SetUp does not name these two tables, so the test empties them itself before it checks the
    // answers without data.
    sql("TRUNCATE exchange_rates, gold_prices");
    const auto auth = bearer(token_);
    EXPECT_EQ(get("/exchange-rates", auth).body["data"], json({{"rates", json::array()}}));
    // Without any price the data is null, whereas the rates answer with an empty list.
    EXPECT_EQ(get("/gold-price", auth).body["data"], nullptr);
    sql("INSERT INTO exchange_rates (code, buying, selling) VALUES ('GBP', 43.10, 43.55), "
        "('CHF', 38.2, 38.6)");
    sql("INSERT INTO gold_prices (day, gram_try, gram_usd, oz_usd, change_pct) VALUES "
        "('2026-12-17', 3000, 70, 2177.2, -0.4), ('2026-12-18', 3010.5, 70.2, 2183.5, 0.35)");
    const auto rates = get("/exchange-rates", auth).body["data"]["rates"];
    ASSERT_EQ(rates.size(), 2u);
    // GBP was inserted first, so CHF in front shows that the list is sorted by code.
    EXPECT_EQ(rates[0]["code"], "CHF");
    EXPECT_EQ(rates[1]["buying"], 43.10);
    EXPECT_EQ(rates[1]["selling"], 43.55);
    // Two days are stored and only the later one is answered.
    EXPECT_EQ(get("/gold-price", auth).body["data"], json({{"date", "2026-12-18"},
                                                           {"gram_try", 3010.5},
                                                           {"gram_usd", 70.2},
                                                           {"oz_usd", 2183.5},
                                                           {"change_pct", 0.35}}));
}

}  // namespace
