// The product dictionary and the accounts' labour rates against the real brenvika-api and
// PostgreSQL: names the same after Turkish title case and folding are one product, the search
// ranks the exact name first, a rate is unique per account, product and fineness.

#include "api_fixture.hpp"

namespace {

using namespace vost::testing::api;

// Tests of product names and labour rates as the owner of one company. SetUp inserts two accounts
// by SQL, since rates hang on an account, and keeps their ids in accounts_ under the account
// names. Products have no helper: tests post them directly, or let a new rate add its product to
// the dictionary.
class Products : public ApiFixture {
  protected:
    static void SetUpTestSuite() { start_backend(); }
    static void TearDownTestSuite() { stop_backend(); }

    void SetUp() override {
        ApiFixture::SetUp();
        const auto owner = registered("kasa", "kasa@example.com");
        company_id_ = owner["company_id"];
        owner_ = bearer(owner["token"]);
        for (const char* key : {"musteri", "atolye"})
            accounts_[key] = account(company_id_, key);
    }

    // Takes the company as a parameter so that a test can also create an account the owner must
    // not reach. Both values are joined into the SQL text and must not contain quotes.
    static std::string account(const std::string& company, const std::string& name) {
        return sql("INSERT INTO accounts (company_id, name, type) VALUES ('" + company + "', '" +
                   name + "', 'CUSTOMER') RETURNING id")[0][0]
            .as<std::string>();
    }

    // Serves both creation and change: without an id it addresses the collection, with one the
    // single rate.
    Answer rate(const std::string& account, const json& body, const char* method = "POST",
                const std::string& id = "") {
        return call(method,
                    "/api/v1/accounts/" + account + "/labor-rates" + (id.empty() ? "" : "/" + id),
                    body.dump(), owner_);
    }

    std::string company_id_;
    httplib::Headers owner_;
    std::map<std::string, std::string> accounts_;
};

TEST_F(Products, OneNamePerTitleCaseAndFolding) {
    // The order matters: "kolye ucu" must come first, as it creates the product (201) that the
    // next three spellings find again (200). They differ in capitals, in spaces and in ü and ç,
    // which fold to u and c. "ıŞık" checks the Turkish pair ı and I. A null name means the name in
    // the answer is not compared.
    const struct {
        std::string typed;
        int status;
        const char* name;
    } cases[] = {
        {"kolye ucu", 201, "Kolye Ucu"},
        {"KOLYE UCU", 200, "Kolye Ucu"},
        {"  Kolye   Ucu ", 200, "Kolye Ucu"},
        {"kolye üçü", 200, "Kolye Ucu"},
        {"ıŞık", 201, "Işık"},
        {std::string(120, 'x'), 201, nullptr},
        {"", 400, nullptr},
        {"   ", 400, nullptr},
        {std::string(121, 'x'), 400, nullptr},
    };
    std::string first_id;
    for (const auto& c : cases) {
        const auto a = post("/product-kinds", {{"name", c.typed}}, owner_);
        EXPECT_EQ(a.status, c.status) << c.typed << ": " << a.body.dump();
        if (c.name == nullptr)
            continue;
        EXPECT_EQ(a.body["data"]["name"], c.name) << c.typed;
        if (c.typed == "kolye ucu")
            first_id = a.body["data"]["id"];
        else if (c.name == std::string("Kolye Ucu"))
            EXPECT_EQ(a.body["data"]["id"], first_id) << c.typed;
    }
    // One product for each 201 in the table: Kolye Ucu, Işık and the name of 120 characters.
    EXPECT_EQ(sql("SELECT count(*) FROM product_kinds")[0][0].as<int>(), 3);
}

TEST_F(Products, SearchRanksTheExactNameThenItsBeginningsAndPages) {
    for (const char* n : {"Kolye Ucu", "Uçurum Kolye", "Ucu", "Bilezik", "Yüzük Ucu"})
        ASSERT_EQ(post("/product-kinds", {{"name", n}}, owner_).status, 201) << n;
    // Another company's product that would match "ucu"; it must appear neither in the names nor in
    // the totals.
    const auto other = registered("diger", "diger@example.com");
    post("/product-kinds", {{"name", "Ucu Başka"}}, bearer(other["token"]));

    // The first query decodes to "UÇU", which folds to "ucu". Ucu matches exactly, Uçurum Kolye
    // begins with it, and Kolye Ucu and Yüzük Ucu contain it, in alphabetical order. A query of
    // spaces lists everything by name, and repeated spaces inside a query count as one.
    const struct {
        const char* query;
        std::vector<std::string> names;
        int total;
    } cases[] = {
        {"q=U%C3%87U", {"Ucu", "Uçurum Kolye", "Kolye Ucu", "Yüzük Ucu"}, 4},
        {"q=ucu&limit=2", {"Ucu", "Uçurum Kolye"}, 4},
        {"q=ucu&limit=2&offset=2", {"Kolye Ucu", "Yüzük Ucu"}, 4},
        {"q=%20%20", {"Bilezik", "Kolye Ucu", "Ucu", "Uçurum Kolye", "Yüzük Ucu"}, 5},
        {"q=kolye%20%20ucu", {"Kolye Ucu"}, 1},
        {"q=zzz", {}, 0},
    };
    for (const auto& c : cases) {
        const auto a = get(std::string("/product-kinds?") + c.query, owner_);
        ASSERT_EQ(a.status, 200) << c.query << ": " << a.body.dump();
        std::vector<std::string> names;
        for (const auto& k : a.body["data"])
            names.push_back(k["name"]);
        EXPECT_EQ(names, c.names) << c.query;
        // The total counts all matches, not the page: it stays 4 when the limit is 2.
        EXPECT_EQ(a.body["meta"]["total"], c.total) << c.query;
    }
    // Paging values out of range are refused, not cut to the nearest allowed one.
    EXPECT_EQ(get("/product-kinds?limit=201", owner_).status, 400);
    EXPECT_EQ(get("/product-kinds?offset=-1", owner_).status, 400);
}

TEST_F(Products, LabourRatesAreOnePerAccountProductAndFineness) {
    const auto& musteri = accounts_["musteri"];
    // The double space and the third decimal are deliberate: the name must be stored as "Kolye
    // Ucu" and the fineness rounded from 916.555 to 916.56.
    const json base{{"product_name", "kolye  ucu"},
                    {"millesimal", 916.555},
                    {"labor_type", "mm"},
                    {"labor_rate", 25}};
    const auto made = rate(musteri, base);
    ASSERT_EQ(made.status, 201) << made.body.dump();
    EXPECT_EQ(made.body["data"]["product_name"], "Kolye Ucu");
    EXPECT_DOUBLE_EQ(made.body["data"]["millesimal"].get<double>(), 916.56);
    EXPECT_EQ(made.body["data"]["labor_rate"], 25);
    const std::string id = made.body["data"]["id"];
    // The product joined the dictionary.
    EXPECT_EQ(get("/product-kinds?q=kolye", owner_).body["meta"]["total"], 1);

    // Changes one field in a copy, so base stays the same for every case.
    const auto with = [&](const char* field, json value) {
        json b = base;
        b[field] = std::move(value);
        return b;
    };
    // The rows build on the rate made above and on each other. The first two clash with it because
    // names are compared after folding and finenesses after rounding; the rates at 750 and 585 are
    // created here and used again below.
    const struct {
        const char* what;
        std::string account;
        json body;
        int status;
        const char* code;
    } cases[] = {
        {"same product in capitals, same fineness rounded", musteri,
         with("product_name", "KOLYE UCU"), 409, "LABOR_RATE_EXISTS"},
        {"same fineness given as 916.56", musteri, with("millesimal", 916.56), 409,
         "LABOR_RATE_EXISTS"},
        {"another fineness", musteri, with("millesimal", 750), 201, ""},
        {"per piece", musteri, with("millesimal", 585), 201, ""},
        {"another account", accounts_["atolye"], base, 201, ""},
        {"rate 0", musteri, with("labor_rate", 0), 400, "VALIDATION_ERROR"},
        {"rate 12.5", musteri, with("labor_rate", 12.5), 400, "VALIDATION_ERROR"},
        {"rate 10000", musteri, with("labor_rate", 10000), 400, "VALIDATION_ERROR"},
        {"rate as text", musteri, with("labor_rate", "12"), 400, "VALIDATION_ERROR"},
        {"fineness 0", musteri, with("millesimal", 0), 400, "VALIDATION_ERROR"},
        {"fineness 1000.01", musteri, with("millesimal", 1000.01), 400, "VALIDATION_ERROR"},
        {"fineness as text", musteri, with("millesimal", "916"), 400, "VALIDATION_ERROR"},
        {"no fineness", musteri, with("millesimal", nullptr), 400, "VALIDATION_ERROR"},
        {"labour type", musteri, with("labor_type", "gram"), 400, "VALIDATION_ERROR"},
        {"empty product", musteri, with("product_name", " "), 400, "VALIDATION_ERROR"},
        {"121-character product", musteri, with("product_name", std::string(121, 'x')), 400,
         "VALIDATION_ERROR"},
        {"another company's account",
         account(registered("diger", "diger@example.com")["company_id"], "x"), base, 404,
         "ACCOUNT_NOT_FOUND"},
        {"malformed account", "not-a-uuid", base, 404, "ACCOUNT_NOT_FOUND"},
    };
    for (const auto& c : cases) {
        const auto a = rate(c.account, c.body);
        EXPECT_EQ(a.status, c.status) << c.what << ": " << a.body.dump();
        EXPECT_EQ(a.code(), c.code) << c.what;
    }

    const auto list = get("/accounts/" + musteri + "/labor-rates", owner_);
    ASSERT_EQ(list.status, 200);
    std::vector<double> finenesses;
    for (const auto& r : list.body["data"])
        finenesses.push_back(r["millesimal"]);
    // Sorted by fineness, although they were created as 916.56, 750, 585. The rate of the other
    // account is absent.
    EXPECT_EQ(finenesses, (std::vector<double>{585, 750, 916.56}));

    // Moving the first rate to 750 would collide with the one from the table, so uniqueness holds
    // for changes too.
    EXPECT_EQ(rate(musteri, with("millesimal", 750), "PUT", id).code(), "LABOR_RATE_EXISTS");
    // Product and fineness stay the same here; a rate must not count as a duplicate of itself.
    const auto changed = rate(musteri, with("labor_rate", 30), "PUT", id);
    EXPECT_EQ(changed.status, 200) << changed.body.dump();
    EXPECT_EQ(changed.body["data"]["labor_rate"], 30);
    // That account has an equal rate of its own, but this id belongs to musteri, so it is not
    // found there.
    EXPECT_EQ(rate(accounts_["atolye"], base, "PUT", id).status, 404);
    EXPECT_EQ(
        call("DELETE", "/api/v1/accounts/" + musteri + "/labor-rates/" + id, std::nullopt, owner_)
            .status,
        204);
    // Deleting a second time reports the rate as missing instead of succeeding again.
    EXPECT_EQ(
        call("DELETE", "/api/v1/accounts/" + musteri + "/labor-rates/" + id, std::nullopt, owner_)
            .code(),
        "LABOR_RATE_NOT_FOUND");
}

}  // namespace
