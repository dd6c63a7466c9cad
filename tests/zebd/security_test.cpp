// SPDX-License-Identifier: MIT
// What zebd refuses: requests without the token, from other sites, bad
// bodies and paths that try to leave the web root. After each refusal
// nothing has changed and the service still serves.
#include "harness.h"


using zebdtest::Parse;
using zebdtest::Raw;
using zebdtest::Text;
using zebdtest::Zebd;

namespace {

// Fixture that gives its tests a running service with a small web root, and a way to tell whether
// a refused request left a trace. SetUp records the ETag of ZEBCFG_SYS; a test sends its request,
// most often as raw text through Request, checks the status, then calls Unchanged to compare the
// ETag again. A stored row such as one with hostname "intruder" would show up there. A test may
// replace zebd with a new instance on the same directory, but cli and etag still belong to the
// first one.
class ZebdSecurity : public ::testing::Test {
 protected:
    // A failed ASSERT here ends SetUp and the test body is skipped, yet TearDown still runs. That
    // is why TearDown asks whether zebd exists before it stops it.
    void SetUp() override {
        dir = zebdtest::TempDir();
        ::mkdir((dir + "/web").c_str(), 0755);
        ::mkdir((dir + "/web/assets").c_str(), 0755);
        zebdtest::WriteFile(dir + "/web/index.html", "<!doctype html><title>editor</title>");
        zebdtest::WriteFile(dir + "/web/assets/app.js", "console.log('editor');");
        // The file lies beside the web root, not in it, and a link inside the root points to it.
        // The word SECRET in an answer therefore proves that a path or the link led outside.
        zebdtest::WriteFile(dir + "/secret.txt", "SECRET-OUTSIDE-THE-ROOT");
        ::symlink((dir + "/secret.txt").c_str(), (dir + "/web/assets/link.txt").c_str());
        zebd = std::make_unique<Zebd>(dir);
        // The body limit of 1048576 bytes is what the 100 MB request below runs into. The access
        // log is on because the token test looks for request lines in it.
        ASSERT_TRUE(zebd->Start({"--web", dir + "/web", "--max-body", "1048576", "--access-log", "1000"})) << zebd->Logs();
        cli = zebd->Client();
        auto r = cli->Get("/api/config/ZEBCFG_SYS");
        ASSERT_TRUE(r);
        // The reference value for Unchanged, taken once. A test that writes with success can call
        // Unchanged afterwards only if its write leaves this ETag as it was.
        etag = r->get_header_value("ETag");
    }
    // An exit status other than 0 fails the test, so one whose service is meant to exit with an
    // error must reset zebd first.
    void TearDown() override {
        if (zebd) {
            EXPECT_EQ(zebd->Stop(), 0) << zebd->Logs();
        }
    }

    // The table is as it was and the service answers.
    void Unchanged(const std::string& what) {
        // The ASSERT leaves only this helper, not the calling test; the caller goes on with its
        // next step. The text in what names the case in the failure output.
        auto r = cli->Get("/api/config/ZEBCFG_SYS");
        ASSERT_TRUE(r) << what;
        EXPECT_EQ(r->status, 200) << what;
        EXPECT_EQ(r->get_header_value("ETag"), etag) << what;
    }

    // Builds the request by hand so that path and headers reach the service exactly as written.
    // The extra text must consist of whole header lines, each with its own CRLF, as the blank line
    // is added after it. An empty body sends no Content-Length at all.
    std::string Request(const std::string& method, const std::string& path, const std::string& extra,
                        const std::string& body = "") {
        std::string req = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(zebd->Port()) +
                          "\r\nConnection: close\r\n" + extra;
        if (!body.empty()) req += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        return Raw(zebd->Port(), req + "\r\n" + body);
    }
    // Reads the token at the time of the call, so it fits whichever instance zebd holds then.
    std::string Auth() const { return "Authorization: Bearer " + zebd->Token() + "\r\n"; }
    static int Status(const std::string& answer) {
        // Stays 0 when the answer is empty or does not start with an HTTP/1.1 status line, so a
        // missing answer fails any comparison with a real status.
        int status = 0;
        std::sscanf(answer.c_str(), "HTTP/1.1 %d", &status);
        return status;
    }

    std::string dir, etag;
    std::unique_ptr<Zebd> zebd;
    std::unique_ptr<httplib::Client> cli;
};

TEST_F(ZebdSecurity, TokenFileIsPrivateAndTheTokenNeverShown) {
    struct stat st;
    ASSERT_EQ(::stat((dir + "/token").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(zebd->Token().size(), 64u);
    // With the length checked above, this pins the form to 64 lowercase hex digits; npos means no
    // other character was found.
    EXPECT_EQ(zebd->Token().find_first_not_of("0123456789abcdef"), std::string::npos) << zebd->Token();
    cli->Get("/api/records");
    // A client without the token, so this request ends as 401 while the one before it ends as 200.
    // The query x=1 is there to show, further down, that the log leaves query strings out.
    zebd->Client(false)->Get("/api/records?x=1");
    const std::string logs = zebd->LogsWith("GET /api/records 401 ");
    EXPECT_NE(logs.find("token file: " + dir + "/token"), std::string::npos) << logs;
    EXPECT_EQ(logs.find(zebd->Token()), std::string::npos);
    EXPECT_NE(logs.find("GET /api/records 200 "), std::string::npos) << logs;
    EXPECT_NE(logs.find("GET /api/records 401 "), std::string::npos) << logs;
    EXPECT_EQ(logs.find("x=1"), std::string::npos);

    // The next start reads the same token; a file others can read is refused.
    const std::string token = zebd->Token();
    // The first instance has to be gone before another starts on the same directory, since both
    // use the same store and token file.
    EXPECT_EQ(zebd->Stop(), 0);
    zebd = std::make_unique<Zebd>(dir);
    ASSERT_TRUE(zebd->Start()) << zebd->Logs();
    EXPECT_EQ(zebd->Token(), token);
    EXPECT_EQ(zebd->Stop(), 0);
    ::chmod((dir + "/token").c_str(), 0644);
    zebd = std::make_unique<Zebd>(dir);
    EXPECT_FALSE(zebd->Start());
    // Wait gives the exit status of the process that refused to start: 1, not the 0 of a normal
    // stop.
    EXPECT_EQ(zebd->Wait(), 1);
    // Without this TearDown would call Stop on a service that has already exited with 1 and would
    // expect 0.
    zebd.reset();
}

TEST_F(ZebdSecurity, RequestsWithoutTheRightTokenAreRefused) {
    const std::string token = zebd->Token();
    // Each entry misses the valid header by one detail: no header, no token, another token,
    // another scheme, one character short (63), one too many (65), two spaces, no space. A check
    // by prefix or by trimmed text would let some of them through.
    const std::string headers[] = {"",
                                   "Authorization: Bearer\r\n",
                                   "Authorization: Bearer wrong\r\n",
                                   "Authorization: Basic " + token + "\r\n",
                                   "Authorization: Bearer " + token.substr(0, 63) + "\r\n",
                                   "Authorization: Bearer " + token + "0\r\n",
                                   "Authorization: Bearer  " + token + "\r\n",
                                   "Authorization: Bearer" + token + "\r\n"};
    // A body that would be stored if the token check let it pass; the changed hostname would then
    // change the ETag.
    const std::string body = "{\"rows\":[{\"hostname\":\"intruder\"}]}";
    for (const std::string& h : headers) {
        for (const char* method : {"GET", "PUT"}) {
            const std::string answer = Request(method, "/api/config/ZEBCFG_SYS", h + "Content-Type: application/json\r\n",
                                               std::string(method) == "PUT" ? body : "");
            EXPECT_EQ(Status(answer), 401) << h << answer;
            // HTTP requires a 401 to name the scheme it expects in this header.
            EXPECT_NE(answer.find("WWW-Authenticate: Bearer"), std::string::npos);
            EXPECT_NE(answer.find("\"error\""), std::string::npos);
        }
        Unchanged(h);
    }
    // The token in the URL is no token.
    EXPECT_EQ(Status(Request("GET", "/api/records?access_token=" + token, "")), 401);
    // The health check and the page need none.
    EXPECT_EQ(Status(Request("GET", "/health", "")), 200);
    // A browser opening the page cannot add an Authorization header to that first request, so the
    // page itself has to load without one.
    EXPECT_EQ(Status(Request("GET", "/", "")), 200);
}

TEST_F(ZebdSecurity, CrossSiteRequestsAreRefused) {
    const std::string body = "{\"rows\":[{\"hostname\":\"forged\"}]}";
    const std::string json = "Content-Type: application/json\r\n";
    const std::string port = std::to_string(zebd->Port());
    // Another site's page, even with the token (it cannot have it, but the check holds anyway).
    EXPECT_EQ(Status(Request("PUT", "/api/config/ZEBCFG_SYS", Auth() + json + "Origin: https://evil.example\r\n", body)),
              403);
    // Browsers send the origin "null" for pages without a usable one, such as sandboxed frames, so
    // it must not count as the service's own. The third case differs from the real origin in the
    // port alone, which makes it another origin too.
    EXPECT_EQ(Status(Request("POST", "/api/reset", Auth() + "Origin: null\r\n")), 403);
    EXPECT_EQ(Status(Request("PUT", "/api/config/ZEBCFG_SYS", Auth() + json + "Origin: http://127.0.0.1:1\r\n", body)),
              403);
    Unchanged("cross-origin");
    // A name that merely resolves to this machine (DNS rebinding).
    std::string req = "GET /api/records HTTP/1.1\r\nHost: evil.example:" + port + "\r\nConnection: close\r\n" + Auth() + "\r\n";
    EXPECT_EQ(Status(Raw(zebd->Port(), req)), 403);
    // No answer ever allows every origin.
    const std::string answer = Request("GET", "/api/records", Auth() + "Origin: https://evil.example\r\n");
    // Without this header a browser keeps the answer from the script that asked for it.
    EXPECT_EQ(answer.find("Access-Control-Allow-Origin"), std::string::npos);
    // A browser sends the preflight without credentials, so this request has no token either.
    const std::string preflight = Request("OPTIONS", "/api/config/ZEBCFG_SYS", "Origin: https://evil.example\r\n");
    EXPECT_EQ(preflight.find("Access-Control-Allow-Origin"), std::string::npos);
    // The page's own origin is served.
    EXPECT_EQ(Status(Request("PUT", "/api/config/ZEBCFG_SYS", Auth() + json + "Origin: http://127.0.0.1:" + port + "\r\n",
                             "{\"rows\":[{}]}")),
              200);
}

TEST_F(ZebdSecurity, StaticFilesCarryTheirHeadersAndStayInTheRoot) {
    auto page = zebd->Client(false)->Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->body, "<!doctype html><title>editor</title>");
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    // Compared as a whole, so any change of the policy in the service has to be made here as well.
    EXPECT_EQ(page->get_header_value("Content-Security-Policy"),
              "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src 'self'; "
              "frame-ancestors 'none'; base-uri 'none'; form-action 'none'");
    EXPECT_EQ(page->get_header_value("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(page->get_header_value("Referrer-Policy"), "no-referrer");
    auto js = zebd->Client(false)->Get("/assets/app.js");
    ASSERT_TRUE(js);
    EXPECT_EQ(js->status, 200);
    EXPECT_EQ(js->get_header_value("Content-Type"), "text/javascript; charset=utf-8");

    // Ways to write a step out of the root: plain and percent-encoded dots, encoded slashes and
    // backslashes, a doubled slash, a NUL before a second extension, the /api prefix, and the
    // symbolic link made in SetUp.
    const char* tricks[] = {"/../secret.txt",           "/assets/../../secret.txt", "/%2e%2e/secret.txt",
                            "/assets/..%2f..%2fsecret.txt", "/assets%2f..%2f..%2fsecret.txt", "/assets/link.txt",
                            "//secret.txt",             "/assets/%2e%2e%2f%2e%2e%2fsecret.txt", "/..%5csecret.txt",
                            "/index.html%00.js",        "/api/../../secret.txt",    "/assets/app.js/.."};
    for (const char* path : tricks) {
        const std::string answer = Request("GET", path, Auth());
        EXPECT_EQ(answer.find("SECRET"), std::string::npos) << path;
        const int status = Status(answer);
        // Which of the three refusals comes depends on where the path is stopped, and the test
        // leaves that open. A 200 fails even when the answer does not hold the secret.
        EXPECT_TRUE(status == 404 || status == 400 || status == 401) << path << " " << status;
    }
    EXPECT_EQ(Status(Request("GET", "/api/config/ZEBCFG_SYS%2F..%2F..%2Fsecret.txt", Auth())), 404);
    // Decoded and then normalised, this would be the path of the real table. The 404 shows that
    // the encoded slashes stay part of the name.
    EXPECT_EQ(Status(Request("GET", "/api/config/..%2Fconfig%2FZEBCFG_SYS", Auth())), 404);
    EXPECT_EQ(Status(Request("GET", "/" + std::string(5000, 'a'), "")), 414);
    Unchanged("paths");
}

TEST_F(ZebdSecurity, BadBodiesAreRefusedWithTheDocumentedError) {
    std::string deep;
    for (int i = 0; i < 300; ++i) deep += "[";
    for (int i = 0; i < 300; ++i) deep += "]";
    // The outer object, the rows array and the row make three levels, and 250 inner objects bring
    // it to 253. The first text reaches 300 levels with bare arrays, before any row could be
    // looked at.
    std::string deepRows = "{\"rows\":[{\"hostname\":";
    for (int i = 0; i < 250; ++i) deepRows += "{\"a\":";
    deepRows += "1";
    for (int i = 0; i < 250; ++i) deepRows += "}";
    deepRows += "}]}";
    // The field says is a piece of the expected error text, not the whole message, so the wording
    // around it may change.
    struct Case {
        std::string body;
        int status;
        const char* says;
    };
    // Some entries sit next to valid input. One has an escaped quote and // inside a string, which
    // is no comment, and a real comment after it. The bytes ed a0 80 encode a surrogate, which
    // UTF-8 forbids. Rows count from 0, so the bad second row is reported as row 1.
    const Case cases[] = {
        {"{", 400, "malformed"},
        {"{\"rows\": [}", 400, "malformed"},
        {"{\"rows\": []} trailing", 400, "malformed"},
        {"{\"rows\": [] /* comment */}", 400, "comments"},
        {"// comment\n{\"rows\": []}", 400, "comments"},
        {"{\"rows\": [{\"hostname\": \"a/b\\\"//\"}], \"x\": 1 // c\n}", 400, "comments"},
        {"{\"rows\": [], \"rows\": []}", 400, "malformed"},
        {"{\"rows\": [{\"hostname\": \"\xff\xfe\"}]}", 400, "UTF-8"},
        {"{\"rows\": [{\"hostname\": \"\xed\xa0\x80\"}]}", 400, "UTF-8"},
        {deep, 400, "nested deeper"},
        {deepRows, 400, "nested deeper"},
        {"[]", 400, "rows"},
        {"{\"rows\": {}}", 400, "rows"},
        {"{\"rows\": [1]}", 400, "row 0"},
        {"{\"rows\": [{}, \"x\"]}", 400, "row 1"},
    };
    for (const Case& c : cases) {
        auto r = cli->Put("/api/config/ZEBCFG_SYS", c.body, "application/json");
        ASSERT_TRUE(r) << c.body.substr(0, 40);
        EXPECT_EQ(r->status, c.status) << c.body.substr(0, 40);
        const Json::Value e = Parse(r->body);
        EXPECT_NE(e["error"].asString().find(c.says), std::string::npos) << r->body;
        Unchanged(c.body.substr(0, 40));
    }
    auto r = cli->Put("/api/config/ZEBCFG_SYS", "{\"rows\": [1]}", "application/json");
    // The same place is given in two notations: a JSON Pointer for programs and a path in index
    // form.
    EXPECT_EQ(Parse(r->body)["pointer"], "/rows/0");
    EXPECT_EQ(Parse(r->body)["path"], "rows[0]");
    // A depth of 200 is read, and a slash in a text is no comment.
    std::string ok = "{\"rows\":[{\"hostname\":\"a/b\\\"/\",\"x\":";
    // Three outer levels and 196 arrays give 199, which is accepted, while the 253 above are
    // refused; the limit lies between.
    for (int i = 0; i < 196; ++i) ok += "[";
    for (int i = 0; i < 196; ++i) ok += "]";
    ok += "}]}";
    auto fine = cli->Post("/api/config/ZEBCFG_SYS/check", ok, "application/json");
    ASSERT_TRUE(fine);
    EXPECT_EQ(fine->status, 200) << fine->body;
}

TEST_F(ZebdSecurity, WrongContentTypesAndLargeBodies) {
    const std::string body = "{\"rows\":[{\"hostname\":\"typed\"}]}";
    for (const char* type : {"text/plain", "application/x-www-form-urlencoded", "multipart/form-data; boundary=x",
                             "application/jsonx", ""}) {
        // The empty entry stands for a request with no Content-Type header at all. The entry
        // application/jsonx shows that a match on the beginning of the type is not enough.
        const std::string header = std::string(type).empty() ? "" : std::string("Content-Type: ") + type + "\r\n";
        const std::string answer = Request("PUT", "/api/config/ZEBCFG_SYS", Auth() + header, body);
        EXPECT_EQ(Status(answer), 415) << type << answer;
        EXPECT_NE(answer.find("\"error\""), std::string::npos);
        Unchanged(type);
    }
    // A charset parameter is allowed. This PUT is stored, yet the Unchanged calls below still
    // compare with the ETag from SetUp, so they rely on one empty row giving the same ETag.
    EXPECT_EQ(Status(Request("PUT", "/api/config/ZEBCFG_SYS", Auth() + "Content-Type: application/json; charset=utf-8\r\n",
                             "{\"rows\":[{}]}")),
              200);

    // 100 MB announced: refused at once, before the body is read.
    const std::string head = "PUT /api/config/ZEBCFG_SYS HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(zebd->Port()) +
                             "\r\n" + Auth() + "Content-Type: application/json\r\nContent-Length: 104857600\r\n\r\n";
    // Of the 104857600 bytes announced, a hundred times the limit, only 65545 are sent. The
    // service would wait for the rest if it read the body first, so an answer within the second
    // must come from the head.
    const std::string answer =
        Raw(zebd->Port(), head + "{\"rows\":[" + std::string(65536, ' '), std::chrono::milliseconds(1000));
    EXPECT_EQ(Status(answer), 413) << answer.substr(0, 200);
    EXPECT_NE(answer.find("\"error\""), std::string::npos);
    Unchanged("100 MB");
    // Sent in chunks without a length: refused before it is read.
    const std::string chunked = "PUT /api/config/ZEBCFG_SYS HTTP/1.1\r\nHost: 127.0.0.1:" +
                                std::to_string(zebd->Port()) + "\r\n" + Auth() +
                                "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n10000\r\n" +
                                std::string(65536, ' ') + "\r\n";
    // The chunk size 10000 is hex for the 65536 spaces sent, and the closing chunk is left out.
    // The body never ends, so the 411 has to come from the headers.
    EXPECT_EQ(Status(Raw(zebd->Port(), chunked, std::chrono::milliseconds(1000))), 411);
    Unchanged("chunked");
}

TEST_F(ZebdSecurity, AClientThatLeavesMidRequestHarmsNothing) {
    const std::string head = "PUT /api/config/ZEBCFG_SYS HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(zebd->Port()) +
                             "\r\n" + Auth() + "Content-Type: application/json\r\nContent-Length: 1000\r\n\r\n";
    // 26 of the 1000 announced bytes arrive before the client goes. The half-sent row must not be
    // stored.
    for (int i = 0; i < 5; ++i) Raw(zebd->Port(), head + "{\"rows\":[{\"hostname\":\"half", std::chrono::milliseconds(50));
    // The blank line that ends a head is missing, so this request never becomes complete.
    Raw(zebd->Port(), "GET /api/events HTTP/1.1\r\nHost: 127.0.0.1\r\n" + Auth(), std::chrono::milliseconds(50));
    Unchanged("left mid-request");
    EXPECT_EQ(cli->Get("/health")->status, 200);
}

TEST(ZebdStart, NonLoopbackNeedsAConfiguredToken) {
    const std::string dir = zebdtest::TempDir();
    Zebd refused(dir);
    EXPECT_FALSE(refused.Spawn({ZEBD_PROGRAM, "--store", dir + "/zebd.db", "--listen", "0.0.0.0:0"}));
    EXPECT_EQ(refused.Wait(), 2);
    EXPECT_NE(refused.Logs().find("loopback"), std::string::npos) << refused.Logs();
    // A token file made for the occasion is no configured token: it is refused too, and removed.
    Zebd fresh(dir);
    EXPECT_FALSE(fresh.Spawn({ZEBD_PROGRAM, "--store", dir + "/zebd.db", "--listen", "0.0.0.0:0", "--token-file",
                              dir + "/new-token"}));
    EXPECT_EQ(fresh.Wait(), 2);
    // access returns 0 for a file that exists, so anything else means that no token file was left
    // behind.
    EXPECT_NE(::access((dir + "/new-token").c_str(), F_OK), 0);
}

TEST(ZebdStart, ServesHttpsWithTheGivenCertificate) {
    const std::string dir = zebdtest::TempDir();
    const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout '" + dir +
                             "/key.pem' -out '" + dir + "/cert.pem' >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) GTEST_SKIP() << "no openssl command to make a certificate";
    Zebd zebd(dir);
    // A failed start counts as a skip only if the log says that TLS is not built in; any other
    // reason fails the test at the ASSERT.
    if (!zebd.Start({"--tls-cert", dir + "/cert.pem", "--tls-key", dir + "/key.pem"})) {
        ASSERT_NE(zebd.Logs().find("built without TLS"), std::string::npos) << zebd.Logs();
        GTEST_SKIP() << "built without TLS";
    }
    httplib::SSLClient tls("127.0.0.1", zebd.Port());
    // The certificate was just made and signed by itself, so no authority could vouch for it.
    tls.enable_server_certificate_verification(false);
    tls.set_default_headers({{"Authorization", "Bearer " + zebd.Token()}});
    auto r = tls.Get("/api/config/ZEBCFG_SYS");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(Parse(r->body)["rows"].size(), 1u);
    // Plain HTTP on the same port gets nothing.
    httplib::Client plain("127.0.0.1", zebd.Port());
    plain.set_read_timeout(2, 0);
    auto p = plain.Get("/health");
    // Both outcomes are accepted, no answer or an error status, as long as /health is not served
    // in plain text.
    EXPECT_TRUE(!p || p->status != 200);
    EXPECT_EQ(zebd.Stop(), 0);
}

}  // namespace
