/*
 * Exercises a browser sign-in over real loopback sockets, from the PKCE values and the
 * authorization address to the listener that waits for the redirect and the command that reports
 * the outcome as an event. In the listener tests that send requests, run_login_listener works on a
 * second thread while the test thread plays the browser and compares the raw answers. The command
 * tests put a scripted browser in place through environment variables, then read its log and the
 * events the frontend recorded. Of the three durations passed in, the first limits the whole wait
 * and the last limits one request line.
 */
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <sstream>

#include "shell/context.hpp"
#include "shell/google_auth.hpp"
#include "support/recording_frontend.hpp"

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using vost::platform::AppHandle;
using vost::platform::Json;
using vost::testing::RecordingFrontend;
using namespace std::chrono_literals;

namespace {

// Expected both as the listener's error and as the message in the payload of the error event.
constexpr const char* kStateMessage =
    "Google yanıtı doğrulanamadı (state eşleşmedi). Güvenlik gereği giriş iptal edildi.";
// Answers are compared byte for byte, so the order and spelling of the headers count too.
constexpr const char* kNoContent =
    "HTTP/1.1 204 No Content\r\nContent-Type: text/plain\r\nContent-Length: 0\r\nConnection: "
    "close\r\n\r\n";
// The length 15 is the byte count of "Gecersiz istek.", which is plain ASCII, so bytes and letters
// agree.
constexpr const char* kBadRequest =
    "HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: "
    "15\r\nConnection: close\r\n\r\nGecersiz istek.";
// Stops right before the digits of the length, so page_body can parse the number at the offset
// strlen(kPageHead).
constexpr const char* kPageHead =
    "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: ";

// Gives a connected descriptor that the caller has to close, or -1 when the connection fails. The
// refusal is a result in its own right: one test uses it to see that a port has been closed.
int connect_to(std::uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Plays the browser: sends `request` and reads the answer to its end.
std::string browse(std::uint16_t port, const std::string& request) {
    int fd = connect_to(port);
    if (fd < 0)
        return "<refused>";
    // A listener that does not answer must not hang the test: after five seconds recv fails, the
    // loop below ends, and the bytes read so far are returned.
    timeval limit{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    // The listener may have closed its end already, and without MSG_NOSIGNAL the resulting SIGPIPE
    // would end the whole test program.
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    // Closes the sending side only. The listener then sees the end of input, which is what
    // finishes the empty request and the request line without a newline, while the answer can
    // still come back.
    shutdown(fd, SHUT_WR);
    std::string answer;
    char buffer[4096];
    ssize_t n;
    // The end of the answer is the listener closing the connection, not the length it announced;
    // page_body compares the length afterwards.
    while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0)
        answer.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    return answer;
}

// The target goes in as it stands, so callers write their own percent escapes, and a "{S}" in it
// stays until the table test replaces it.
std::string get(const std::string& target) {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/html\r\n\r\n";
}

// The body of a 200 page answer, after checking its head and length.
std::string page_body(const std::string& answer) {
    // A failed EXPECT does not leave the function, so an answer without a blank line still has to
    // be handled below.
    EXPECT_THAT(answer, StartsWith(kPageHead));
    auto blank = answer.find("\r\n\r\n");
    if (blank == std::string::npos)
        return "";
    std::string body = answer.substr(blank + 4);
    // The parse stops at the carriage return after the digits. The length counts bytes, as
    // body.size() does, so a letter such as "ş" counts as two in UTF-8.
    auto length = std::stoul(answer.substr(std::strlen(kPageHead)));
    EXPECT_EQ(length, body.size());
    return body;
}

struct Listening {
    vost::LoopbackListener listener;
    std::uint16_t port;
};

// The port is bound and known before a listener thread starts, so a test can connect straight
// after launching the thread. The port is read before the listener is moved into the result.
Listening listen_now() {
    auto listener = vost::LoopbackListener::bind();
    EXPECT_TRUE(listener);
    auto port = listener->port();
    EXPECT_TRUE(port);
    return {std::move(*listener), *port};
}

}  // namespace

// The challenge is the SHA-256 digest in base64url without padding: 32 bytes of digest become 43
// characters.
TEST(Pkce, MatchesTheTestVectorOfRfc7636) {
    EXPECT_EQ(vost::code_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(Pkce, ValuesAreRandomUuidDigits) {
    auto a = vost::make_pkce_values();
    auto b = vost::make_pkce_values();
    // A version 4 UUID without its hyphens: 12 digits, the version 4, 3 digits, one of 8, 9, a or
    // b, and 15 digits make 32. The verifier is two of these in a row. As regex_match has to cover
    // the whole rest after the first 32, its length is exactly 64, inside the 43 to 128 characters
    // that PKCE allows.
    std::regex uuid4("[0-9a-f]{12}4[0-9a-f]{3}[89ab][0-9a-f]{15}");
    EXPECT_TRUE(std::regex_match(a.verifier.substr(0, 32), uuid4)) << a.verifier;
    EXPECT_TRUE(std::regex_match(a.verifier.substr(32), uuid4)) << a.verifier;
    EXPECT_TRUE(std::regex_match(a.state, uuid4)) << a.state;
    EXPECT_EQ(a.challenge, vost::code_challenge(a.verifier));
    EXPECT_EQ(a.challenge.size(), 43u);
    EXPECT_NE(a.verifier, b.verifier);
    EXPECT_NE(a.state, b.state);
}

// The whole address is compared, so the order of the parameters is fixed as well. In the values
// ":" becomes %3A, "/" becomes %2F and a space becomes %20 rather than "+"; port_of further down
// relies on the first two.
TEST(AuthorizationAddress, IsFilledInFromTheSettings) {
    vost::GoogleLoginSettings settings{"https://accounts.example/o/oauth2/v2/auth",
                                       "123456789012-abc.apps.example", "openid email profile"};
    EXPECT_EQ(vost::redirect_address(43123), "http://127.0.0.1:43123/oauth2callback");
    EXPECT_EQ(vost::authorization_address(settings, vost::redirect_address(43123), "st", "ch"),
              "https://accounts.example/o/oauth2/v2/auth?client_id=123456789012-abc.apps.example&"
              "redirect_uri=http%3A%2F%2F127.0.0.1%3A43123%2Foauth2callback&response_type=code&"
              "scope=openid%20email%20profile&state=st&access_type=online&prompt=select_account&"
              "code_challenge=ch&code_challenge_method=S256");
}

TEST(AuthorizationAddress, SettingsComeFromTheConfiguration) {
    auto config = vost::builtin_app_config();
    ASSERT_TRUE(config);
    auto settings = vost::google_login_settings(*config);
    ASSERT_TRUE(settings) << settings.error();
    EXPECT_EQ(settings->authorization_endpoint, "https://accounts.google.com/o/oauth2/v2/auth");
    EXPECT_EQ(settings->scope, "openid email profile");
    EXPECT_TRUE(
        std::regex_match(settings->client_id,
                         std::regex("[0-9]{12}-[0-9a-z]{32}\\.apps\\.googleusercontent\\.com")));

    auto bare = vost::testing::test_app_config();
    EXPECT_FALSE(vost::google_login_settings(bare));
    // A clientId of the wrong type, here a number, is reported like an absent one. The other two
    // settings are valid strings, so the error must name this one.
    bare.raw = {
        {"googleSignIn", {{"authorizationEndpoint", "x"}, {"clientId", 5}, {"scope", "s"}}}};
    EXPECT_EQ(vost::google_login_settings(bare).error(),
              "the googleSignIn setting clientId is missing");
}

// Every case gets its own listener and sends its requests one after another. All but the last
// leave the sign-in waiting, and the last one settles the outcome.
TEST(LoginListener, AnswersEveryRequestAsTheRedirectDeserves) {
    // Requests and answers are paired by index, so both lists of a case need the same length.
    struct Case {
        const char* name;
        std::vector<std::string> requests;  // "{S}" is the expected state
        std::vector<std::string> answers;   // exact, or "page" for a 200 page
        std::string outcome;                // "code:<code>" or the message
    };
    // The letters in it matter: the case that sends the state in capitals could not differ from it
    // if it held digits alone.
    const std::string S = "0123456789abcdef0123456789abcdef";
    // The rules behind the rows: "4%2F0Ab+c" decodes to "4/0Ab c", as %2F is a slash and "+" a
    // space. A request with neither code nor error gets 204 and the wait goes on, even with the
    // right state. A code needs the exact state, while an error ends the sign-in without one and
    // wins over a code. The path is not checked, as "/cb" works too. Of a repeated name the last
    // value counts. A line that is too long or not UTF-8 ends the sign-in with no answer at all.
    std::vector<Case> cases = {
        {"redirect",
         {get("/oauth2callback?state={S}&code=4%2F0Ab+c&scope=email")},
         {"page"},
         "code:4/0Ab c"},
        {"stray requests first",
         {get("/favicon.ico"), get("/"), get("/oauth2callback?"), get("/x?foo=bar"),
          get("/oauth2callback?state={S}"), "", get("/oauth2callback?code=c&state={S}")},
         {kNoContent, kNoContent, kNoContent, kNoContent, kNoContent, kNoContent, "page"},
         "code:c"},
        {"wrong state", {get("/oauth2callback?code=c&state=evil")}, {kBadRequest}, kStateMessage},
        {"missing state", {get("/oauth2callback?code=c")}, {kBadRequest}, kStateMessage},
        {"state in another letter case",
         {get("/oauth2callback?code=c&state=0123456789ABCDEF0123456789ABCDEF")},
         {kBadRequest},
         kStateMessage},
        {"cancelled",
         {get("/oauth2callback?error=access_denied&state={S}")},
         {"page"},
         "Google girişi iptal edildi."},
        {"provider error",
         {get("/oauth2callback?error=server+error%21")},
         {"page"},
         "Google girişi başarısız: server error!"},
        {"error before code",
         {get("/oauth2callback?code=c&state={S}&error=access_denied")},
         {"page"},
         "Google girişi iptal edildi."},
        {"later values replace earlier ones",
         {get("/cb?code=first&state=evil&code=second&state={S}")},
         {"page"},
         "code:second"},
        {"a later wrong state wins",
         {get("/cb?code=c&state={S}&state=evil")},
         {kBadRequest},
         kStateMessage},
        {"a second question mark ends the query",
         {get("/cb?code=c&state={S}?state=evil")},
         {"page"},
         "code:c"},
        {"bare line", {"GET /cb?code=c&state={S}"}, {"page"}, "code:c"},
        {"escapes that decode to no UTF-8 leave their value out",
         {get("/cb?code=%E9%FF&state={S}"), get("/cb?error=%A6"), get("/cb?code=c&state={S}")},
         {kNoContent, kNoContent, "page"},
         "code:c"},
        {"a line too long",
         {"GET /cb?code=" + std::string(9000, 'x')},
         {""},
         "HTTP isteği okunamadı: the request line is longer than 8192 bytes"},
        {"not UTF-8",
         {"GET /cb?code=\xff\xfe&state={S} HTTP/1.1\r\n\r\n"},
         {""},
         "HTTP isteği okunamadı: stream did not contain valid UTF-8"},
    };
    for (auto& c : cases) {
        auto [listener, port] = listen_now();
        // The thread uses the listener by reference, so it has to finish first. result.get() sees
        // to that, and if an assertion leaves early, the future is destroyed before the listener
        // and its destructor waits for the thread.
        auto result = std::async(std::launch::async, [&, port = port] {
            return vost::run_login_listener(listener, "verifier", S, port, {5s, 20ms, 2s});
        });
        for (std::size_t i = 0; i < c.requests.size(); ++i) {
            std::string request = std::regex_replace(c.requests[i], std::regex("\\{S\\}"), S);
            // Returns after the listener has closed the connection, so two requests of a case do
            // not overlap.
            std::string answer = browse(port, request);
            if (c.answers[i] == "page") {
                std::string body = page_body(answer);
                EXPECT_THAT(body, HasSubstr("<meta charset=\"utf-8\">")) << c.name;
            } else {
                // An expected "" means the connection was accepted and closed without a reply; a
                // refused one would give "<refused>" and fail here.
                EXPECT_EQ(answer, c.answers[i]) << c.name << " #" << i;
            }
        }
        auto outcome = result.get();
        // The prefix tells the two kinds of outcome apart, and substr(5) drops it: "code:second"
        // stands for the code "second".
        if (c.outcome.starts_with("code:")) {
            ASSERT_TRUE(outcome) << c.name << ": " << outcome.error();
            EXPECT_EQ(outcome->code, c.outcome.substr(5)) << c.name;
            EXPECT_EQ(outcome->code_verifier, "verifier");
            EXPECT_EQ(outcome->redirect_uri, vost::redirect_address(port));
            // Comparing the whole object also catches a field that should not be handed to the
            // page.
            EXPECT_EQ(vost::to_json(*outcome).dump(),
                      Json({{"code", outcome->code},
                            {"code_verifier", "verifier"},
                            {"redirect_uri", vost::redirect_address(port)}})
                          .dump());
        } else {
            ASSERT_FALSE(outcome) << c.name;
            EXPECT_EQ(outcome.error(), c.outcome) << c.name;
        }
    }
}

// Checks fragments instead of the full text, so the layout around them may change. page_body has
// already checked the status, which is 200 for the failure page too.
TEST(LoginListener, ThePagesSayWhatHappenedInTurkish) {
    auto [listener, port] = listen_now();
    auto ok = std::async(std::launch::async, [&, port = port] {
        return vost::run_login_listener(listener, "v", "s", port, {5s, 20ms, 2s});
    });
    std::string success = page_body(browse(port, get("/oauth2callback?code=c&state=s")));
    ASSERT_TRUE(ok.get());
    for (const char* text :
         {"<html lang=\"tr\">", "<title>Brenvika — Giriş Başarılı</title>", "name=\"viewport\"",
          "max-width: 440px", "#b8960c", "#d4af37", "prefers-color-scheme: dark", "Giriş Başarılı",
          "Brenvika'a giriş yapıldı",
          "Google hesabınızla kimliğiniz doğrulandı. Bu sekmeyi kapatıp Brenvika uygulamasına "
          "dönebilirsiniz.",
          "Bu pencere birkaç saniye içinde otomatik olarak kapanmayı deneyecek.", "2500",
          "window.close()"})
        EXPECT_THAT(success, HasSubstr(text));

    // The first listener's run ended with its result, so the failure page needs a new listener and
    // port.
    auto [listener2, port2] = listen_now();
    auto failed = std::async(std::launch::async, [&, port2 = port2] {
        return vost::run_login_listener(listener2, "v", "s", port2, {5s, 20ms, 2s});
    });
    std::string failure = page_body(browse(port2, get("/oauth2callback?error=access_denied")));
    EXPECT_FALSE(failed.get());
    for (const char* text :
         {"<title>Brenvika</title>", "padding: 3rem", "<h1>Giriş tamamlanmadı</h1>",
          "<p>Bu sekmeyi kapatabilirsiniz.</p>", "system-ui"})
        EXPECT_THAT(failure, HasSubstr(text));
}

TEST(LoginListener, GivesUpOnARequestLineThatNeverEnds) {
    auto [listener, port] = listen_now();
    auto result = std::async(std::launch::async, [&, port = port] {
        // The limit for the request line is 300 ms, far below the 5 s for the whole wait, so the
        // error has to come from the line.
        return vost::run_login_listener(listener, "v", "s", port, {5s, 20ms, 300ms});
    });
    int fd = connect_to(port);
    ASSERT_GE(fd, 0);
    // Dribbled bytes do not stretch the time limit of the line.
    for (int i = 0; i < 5; ++i) {
        // Five bytes at 100 ms each take 500 ms, past the limit, though no single gap reaches 300
        // ms. A limit that started again with each byte would not run out during the loop. Later
        // bytes may meet a closed connection, hence MSG_NOSIGNAL.
        send(fd, "G", 1, MSG_NOSIGNAL);
        std::this_thread::sleep_for(100ms);
    }
    auto outcome = result.get();
    close(fd);
    ASSERT_FALSE(outcome);
    // This is the system's text for EAGAIN, the error a socket read gives when its receive timeout
    // expires.
    EXPECT_EQ(outcome.error(), "HTTP isteği okunamadı: Resource temporarily unavailable");
}

TEST(LoginListener, GivesUpAfterTheDeadline) {
    auto [listener, port] = listen_now();
    auto started = std::chrono::steady_clock::now();
    // Nobody connects, so no second thread is needed and the call can block the test itself.
    auto outcome = vost::run_login_listener(listener, "v", "s", port, {400ms, 50ms, 1s});
    EXPECT_GE(std::chrono::steady_clock::now() - started, 400ms);
    ASSERT_FALSE(outcome);
    // The five minutes are fixed wording: the same text comes back although the limit here is 400
    // ms.
    EXPECT_EQ(outcome.error(),
              "Google girişi zaman aşımına uğradı (5 dk). Lütfen yeniden deneyin.");
}

// --- the command, with a scripted browser ------------------------------------------------------

class GoogleLoginTest : public ::testing::Test {
  protected:
    // Has to stay above app, because members are initialised in the order of declaration and app
    // is created from it.
    std::shared_ptr<RecordingFrontend> frontend = std::make_shared<RecordingFrontend>();
    AppHandle app = AppHandle::create(vost::testing::test_app_config(), frontend);
    vost::GoogleLoginSettings settings{"https://accounts.example/o/oauth2/v2/auth",
                                       "123456789012-abcdefghijklmnopqrstuvwxyz012345.apps.example",
                                       "openid email profile"};
    fs::path log;

    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so it needs a buffer of its own that it may
        // change.
        std::string pattern = (fs::temp_directory_path() / "vost-login-XXXXXX").string();
        log = fs::path(mkdtemp(pattern.data())) / "browser.log";
        setenv("BROWSER", VOST_TEST_DATA "/links/fake-browser", 1);
        setenv("FAKE_BROWSER_LOG", log.c_str(), 1);
    }
    void TearDown() override { fs::remove_all(log.parent_path()); }

    // Holds the targets for the browser script as a JSON array: strings to request, or an object
    // such as {"sleep": 0.3}. It has to be called before the sign-in starts, since a started
    // program gets the environment as it is at that moment.
    void plan(const Json& targets) { setenv("FAKE_BROWSER_PLAN", targets.dump().c_str(), 1); }

    // The log holds one JSON value per line. A log that was not written gives an empty list, not
    // an error.
    std::vector<Json> browser_log() {
        std::ifstream in(log);
        std::vector<Json> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(Json::parse(line));
        return lines;
    }

    static std::uint16_t port_of(const std::string& address) {
        std::smatch m;
        EXPECT_TRUE(std::regex_search(address, m, std::regex("127\\.0\\.0\\.1%3A([0-9]+)%2F")));
        return static_cast<std::uint16_t>(std::stoi(m[1]));
    }

    // Waits for the one closing event of the sign-ins started so far.
    std::vector<RecordingFrontend::Emitted> outcomes(std::size_t count) {
        // A sign-in ends on its own time, so the queue is drained again and again until enough
        // events are there. After ten seconds the events so far are returned, and the caller's
        // check of the count fails instead of the test hanging. With a count of 0 the loop ends on
        // its first pass and just the pause below remains.
        auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            frontend->drain();
            if (frontend->emitted().size() >= count)
                break;
            std::this_thread::sleep_for(20ms);
        }
        std::this_thread::sleep_for(200ms);  // nothing more may follow
        frontend->drain();
        return frontend->emitted();
    }
};

TEST_F(GoogleLoginTest, TheRedirectReachesThePageWithTheVerifier) {
    // The stray icon request comes first to show that it does not use up the sign-in.
    plan({"/favicon.ico", "/oauth2callback?state={state}&code=4%2F0AbCd&scope=email+openid"});
    auto started = vost::start_google_id_login(app, settings, {5s, 20ms, 2s});
    ASSERT_TRUE(started) << started.error();
    EXPECT_TRUE(*started);

    auto events = outcomes(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, "google-login-success");
    auto lines = browser_log();
    // One line more than the plan has targets: the first one carries the address the browser was
    // opened with.
    ASSERT_EQ(lines.size(), 3u);
    std::string address = lines[0]["address"];
    auto port = port_of(address);
    const Json& payload = events[0].payload;
    // The verifier is random, so this comparison takes it from the payload itself. The check of
    // the challenge below is what proves it is the right one.
    EXPECT_EQ(payload.dump(), Json({{"code", "4/0AbCd"},
                                    {"code_verifier", payload["code_verifier"]},
                                    {"redirect_uri", vost::redirect_address(port)}})
                                  .dump());
    std::string verifier = payload["code_verifier"];
    EXPECT_THAT(address, HasSubstr("&code_challenge=" + vost::code_challenge(verifier) +
                                   "&code_challenge_method=S256"));
    EXPECT_THAT(address,
                StartsWith(settings.authorization_endpoint + "?client_id=" + settings.client_id));

    // The port is closed once the sign-in has ended.
    int fd = -1;
    // The event can arrive shortly before the socket is closed, so the port is tried for about two
    // seconds. A refused connection leaves fd at -1; if all attempts succeed, fd keeps its last
    // value and the check fails.
    for (int i = 0; i < 100; ++i) {
        fd = connect_to(port);
        if (fd < 0)
            break;
        close(fd);
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_LT(fd, 0);
}

TEST_F(GoogleLoginTest, AWrongStateEndsTheSignInWithoutTheCode) {
    plan({"/oauth2callback?code=stolen&state=forged"});
    ASSERT_TRUE(vost::start_google_id_login(app, settings, {5s, 20ms, 2s}));
    auto events = outcomes(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, "google-login-error");
    // The payload must equal this object, so nothing but the message reaches the page.
    EXPECT_EQ(events[0].payload, Json({{"message", kStateMessage}}));
    EXPECT_THAT(events[0].payload.dump(), ::testing::Not(HasSubstr("stolen")));
}

TEST_F(GoogleLoginTest, NobodyComingBackEndsWithTheTimeOut) {
    // With no targets the browser starts but sends no request, which leaves the 500 ms limit as
    // the way out.
    plan(Json::array());
    ASSERT_TRUE(vost::start_google_id_login(app, settings, {500ms, 50ms, 2s}));
    auto events = outcomes(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].payload["message"],
              "Google girişi zaman aşımına uğradı (5 dk). Lütfen yeniden deneyin.");
}

TEST_F(GoogleLoginTest, TwoSignInsListenOnTwoPortsAndEndOnTheirOwn) {
    // The pause of 0.3 s holds the first redirect back so that the second sign-in can start while
    // the first still waits. Both browsers run the same plan, and each needs the state of its own
    // sign-in.
    plan({{{"sleep", 0.3}}, "/oauth2callback?code=c&state={state}"});
    ASSERT_TRUE(vost::start_google_id_login(app, settings, {5s, 20ms, 2s}));
    ASSERT_TRUE(vost::start_google_id_login(app, settings, {5s, 20ms, 2s}));
    auto events = outcomes(2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].event, "google-login-success");
    EXPECT_EQ(events[1].event, "google-login-success");
    EXPECT_NE(events[0].payload["redirect_uri"], events[1].payload["redirect_uri"]);
    EXPECT_NE(events[0].payload["code_verifier"], events[1].payload["code_verifier"]);
}

TEST_F(GoogleLoginTest, ABrowserThatCannotStartIsTheCommandsError) {
    // Neither the named browser nor xdg-open can be found.
    setenv("BROWSER", "/nonexistent/browser", 1);
    // Copied into a string, because the pointer from getenv may no longer be valid after setenv.
    std::string path = std::getenv("PATH");
    // The test's own folder holds no programs, so the search for xdg-open fails with the "No such
    // file or directory" expected below.
    setenv("PATH", log.parent_path().c_str(), 1);
    auto started = vost::start_google_id_login(app, settings, {5s, 20ms, 2s});
    ASSERT_FALSE(started);
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(started.error(), "Tarayıcı açılamadı: No such file or directory");
    // The failure is told once, through the return value, and no event follows it.
    EXPECT_TRUE(outcomes(0).empty());
}

TEST_F(GoogleLoginTest, ClosingTheProgramStopsAWaitingSignInQuietly) {
    plan(Json::array());
    auto started_at = std::chrono::steady_clock::now();
    {
        // A separate application, so that clearing its state leaves the fixture's own one alone.
        auto local_frontend = std::make_shared<RecordingFrontend>();
        auto local = AppHandle::create(vost::testing::test_app_config(), local_frontend);
        // With a limit of 60 s, finishing within 5 s shows that the shutdown ended the wait and
        // not the deadline.
        ASSERT_TRUE(vost::start_google_id_login(local, settings, {60s, 20ms, 2s}));
        std::this_thread::sleep_for(100ms);
        local.core()->state.clear();  // what the application does at its end
        EXPECT_TRUE(local_frontend->emitted().empty());
    }
    // Measured after the block, so the time for destroying the application and its frontend counts
    // as well.
    EXPECT_LT(std::chrono::steady_clock::now() - started_at, 5s);
}
