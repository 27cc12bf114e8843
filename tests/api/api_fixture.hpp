/*
 * Runs one PostgreSQL cluster and one service process per suite, and turns each HTTP exchange a
 * test makes into a plain Answer to check. A derived suite calls start_backend from its
 * SetUpTestSuite and stop_backend from its TearDownTestSuite; in between, the tests share
 * backend_, and SetUp empties the main tables before each one. Requests go from post or get, which
 * add the /api/v1 prefix, through call, which picks the port, to call_at, which opens the
 * connection. The sql helper goes straight to the database, past the service, to prepare rows or
 * look at them.
 */
#pragma once
// The real brenvika-api in front of a real PostgreSQL cluster (run as vosttest), shared by the
// service's suites, and a real HTTP client on loopback.

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <pqxx/pqxx>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>

#include "support/api_server.hpp"
#include "support/files.hpp"
#include "support/net.hpp"
#include "support/pg_cluster.hpp"

namespace vost::testing::api {

using vost::testing::read_file;

using nlohmann::json;

inline const std::string kOrigin = "vost://localhost";
inline const std::string kCors = "vost://localhost,http://vost.localhost,https://vost.localhost";
inline const std::string kPassword = "Kasa#Anahtar9";

// An empty variable counts as unset. The fallback is an ordinary argument, so a free_port() passed
// here runs even when the variable is set.
inline int env_int(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? std::atoi(v) : fallback;
}

// A status of 0 means that no HTTP answer came. The body stays null for an empty answer and is a
// discarded value for one that is not JSON.
struct Answer {
    int status = 0;
    json body;
    httplib::Headers headers;

    // A missing header and an empty one both give an empty string.
    std::string header(const std::string& name) const {
        const auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
    std::string code() const {
        // The checks come before the indexing because operator[] on a const json must not be given
        // a key that is absent.
        if (!body.is_object() || !body.contains("error") || !body["error"].is_object())
            return {};
        return body["error"].value("code", std::string());
    }
};

// To any server on `port`, with or without a backend.
inline Answer call_at(int port, const std::string& method, const std::string& path,
                      const std::optional<std::string>& body = std::nullopt,
                      httplib::Headers headers = {}, const std::string& host = "127.0.0.1") {
    httplib::Client client(host, port);
    client.set_connection_timeout(5, 0);
    client.set_read_timeout(30, 0);
    httplib::Request req;
    req.method = method;
    req.path = path;
    req.headers = std::move(headers);
    if (body) {
        req.body = *body;
        req.set_header("Content-Type", "application/json");
    }
    auto res = client.send(req);
    Answer a;
    // The failure is recorded without ending the test; the caller goes on with status 0, which no
    // status check expects.
    if (!res) {
        ADD_FAILURE() << method << " " << path << ": " << httplib::to_string(res.error());
        return a;
    }
    a.status = res->status;
    a.headers = res->headers;
    // With exceptions off, text that is not JSON gives a discarded value; that is no object, so
    // code() then answers with an empty string.
    if (!res->body.empty())
        a.body = json::parse(res->body, nullptr, false);
    return a;
}

// Members are destroyed in reverse order, so the service goes before the database it is connected
// to; keep pg declared above api.
struct Backend {
    std::unique_ptr<PgCluster> pg;
    std::unique_ptr<ApiServer> api;
    ApiServerOptions options;
};

// A suite's backend lives from its SetUpTestSuite (start_backend) to its TearDownTestSuite;
// suites run one after the other, so they share the one pointer.
class ApiFixture : public ::testing::Test {
  protected:
    static void start_backend(std::map<std::string, std::optional<std::string>> extra_env = {}) {
        // Set before anything can fail: an ASSERT below leaves only this function, SetUp then
        // stops each test on the null api, and stop_backend can still free what was started.
        backend_ = new Backend;
        const int pg_port = env_int("VOST_TEST_PG_PORT", vost::testing::free_port());
        auto pg = PgCluster::start(pg_port, BRENVIKA_API_EXE);
        ASSERT_TRUE(pg) << pg.error();
        backend_->pg = std::move(*pg);

        auto& o = backend_->options;
        o.executable = BRENVIKA_API_EXE;
        o.port = env_int("VOST_TEST_API_PORT", vost::testing::free_port());
        o.database_url = backend_->pg->dsn();
        o.jwt_secret = "test-secret-0123456789abcdef0123456789abcdef";
        o.cors_origin = kCors;
        o.log_path = backend_->pg->dir() + "/api.log";
        o.log_level = "debug";
        o.start_timeout = std::chrono::milliseconds(env_int("VOST_TEST_START_TIMEOUT_MS", 20000));
        // A nullopt value is passed on untouched. In the others the first {dir} is replaced, 5
        // being its length: with a cluster in /tmp/pg, "{dir}/rates.json" becomes
        // "/tmp/pg/rates.json".
        for (auto& [k, v] : extra_env) {
            // "{dir}" stands for the cluster's directory, where the stand-ins' files go.
            if (v && v->find("{dir}") != std::string::npos)
                v->replace(v->find("{dir}"), 5, backend_->pg->dir());
        }
        o.extra_env = std::move(extra_env);
        auto api = ApiServer::start(o);
        ASSERT_TRUE(api) << api.error() << "\n" << read_file(o.log_path);
        backend_->api = std::move(*api);
    }

    static void stop_backend() {
        delete backend_;
        backend_ = nullptr;
    }

    void SetUp() override {
        ASSERT_NE(backend_, nullptr);
        ASSERT_NE(backend_->api, nullptr);
        // CASCADE also empties the tables that refer to these by foreign key. Other tables keep
        // their rows from test to test, so a test that needs them empty clears them itself.
        sql("TRUNCATE companies, users, sessions CASCADE");
    }

    // The commit makes the change visible to the service before the next request. An empty param
    // means the statement takes none, so an empty string cannot be passed as $1.
    static pqxx::result sql(const std::string& statement, const std::string& param = {}) {
        pqxx::connection conn(backend_->pg->dsn());
        pqxx::work tx(conn);
        auto r = param.empty() ? tx.exec(statement) : tx.exec_params(statement, param);
        tx.commit();
        return r;
    }

    static Answer call(const std::string& method, const std::string& path,
                       const std::optional<std::string>& body = std::nullopt,
                       httplib::Headers headers = {}, int port = 0,
                       const std::string& host = "127.0.0.1") {
        // Port 0 stands for the suite's own service; another port reaches a further process, such
        // as a second one on the same database.
        return vost::testing::api::call_at(port != 0 ? port : backend_->api->port(), method, path,
                                           body, std::move(headers), host);
    }

    static Answer post(const std::string& path, const json& body, httplib::Headers headers = {}) {
        return call("POST", "/api/v1" + path, body.dump(), std::move(headers));
    }
    static Answer get(const std::string& path, httplib::Headers headers = {}) {
        return call("GET", "/api/v1" + path, std::nullopt, std::move(headers));
    }
    static httplib::Headers bearer(const std::string& token) {
        return {{"Authorization", "Bearer " + token}};
    }

    static json company(const std::string& username, const std::string& email,
                        const std::string& company_name = "Altın Kuyumculuk") {
        return {{"company_name", company_name}, {"owner_name", "Ayşe Yılmaz"},
                {"username", username},         {"email", email},
                {"password", kPassword},        {"base_currency", "USD"}};
    }

    // Registers and returns the sign-in answer's data.
    static json registered(const std::string& username, const std::string& email) {
        const auto a = post("/auth/register", company(username, email));
        EXPECT_EQ(a.status, 201) << a.body.dump();
        return a.body["data"];
    }

    static inline Backend* backend_ = nullptr;
};

}  // namespace vost::testing::api
