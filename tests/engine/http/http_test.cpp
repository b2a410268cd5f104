// HTTP requests against the stand-in web service.
#include <cstring>
#include <string>
#include <thread>

#include "engine/http/http.h"
#include "tests/common/test_support.h"
#include "tests/common/standin.h"

namespace {
const char* FIXTURES = R"({
  "/echo": {"echo": true},
  "/big": {"body": "0123456789", "repeat": 1000, "content_length": "none"},
  "/announced": {"body": "0123456789", "repeat": 1000, "content_length": 10000},
  "/exact": {"body": "abcdefgh", "repeat": 1024},
  "/slow": {"body": "done", "delay": 0.3}
})";

// One request in the order every web request uses. Returns the reply, or "(null)".
std::string request(const std::string& url, int method, const char* a, const char* b,
                    int* result = nullptr) {
  httpLock();
  std::string out;
  {
    // The inner block ends the object's life before the lock is released, and the reply is copied
    // out while the object still exists.
    t_http http;
    EXPECT_TRUE(http.init());
    http.setUrl(url.c_str());
    http.setMethod(method);
    if (a) {
      EXPECT_TRUE(http.addParam("a", a));
    }
    if (b) {
      EXPECT_TRUE(http.addParam("b", b));
    }
    const char* reply = http.perform();
    out = reply ? reply : "(null)";
    if (result) *result = http.result;
  }
  httpUnlock();
  return out;
}

// Searches the log line as text, so it depends on the exact spacing after the colon and on values
// that need no escaping.
bool recorded(const std::string& line, const std::string& field, const std::string& value) {
  return line.find("\"" + field + "\": \"" + value + "\"") != std::string::npos;
}
}  // namespace

TEST(Http, QueryStringAndPostBodyArriveAsSent) {
  StandIn web(FIXTURES);
  EXPECT_EQ(request(web.url("/echo"), HTTP_GET, "1", "x"), "a=1&b=x");
  // Values are sent exactly as given: %20 is neither decoded nor encoded again, so callers must
  // encode them first.
  EXPECT_EQ(request(web.url("/echo"), HTTP_POST, "1", "x%20y"), "a=1&b=x%20y");
  {
    httpLock();
    t_http http;
    ASSERT_TRUE(http.init());
    http.setUrl(web.url("/echo").c_str());
    http.setMethod(HTTP_POST);
    EXPECT_TRUE(http.addParamInt("n", -42));
    EXPECT_TRUE(http.addParam("k", ""));
    EXPECT_STREQ(http.perform(), "n=-42&k=");
    // An object performs once: its handle is gone.
    EXPECT_EQ(http.perform(), nullptr);
    httpUnlock();
  }
  auto lines = web.requests();
  // Four calls to perform but three requests: the repeated one sent nothing.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(recorded(lines[0], "method", "GET"));
  EXPECT_TRUE(recorded(lines[0], "query", "a=1&b=x"));
  EXPECT_TRUE(recorded(lines[1], "method", "POST"));
  EXPECT_TRUE(recorded(lines[1], "body", "a=1&b=x%20y"));
  EXPECT_TRUE(recorded(lines[1], "query", ""));
  EXPECT_TRUE(recorded(lines[2], "body", "n=-42&k="));
}

TEST(Http, ReplyPastItsLimitCountsAsNone) {
  StandIn web(FIXTURES);
  // Unannounced and announced, one byte past the limit: no reply, with cut set.
  EXPECT_EQ(request(web.url("/big"), HTTP_GET, nullptr, nullptr), "(null)");
  EXPECT_EQ(request(web.url("/exact"), HTTP_GET, nullptr, nullptr), "(null)");
  // /big is 10 * 1000 bytes without a stated length, /exact is 8 * 1024 = 8192 with one. The cut
  // flag separates a reply that is too long from one that failed.
  for (const char* path : {"/big", "/exact"}) {
    httpLock();
    t_http http;
    ASSERT_TRUE(http.init());
    http.setUrl(web.url(path).c_str());
    http.setMethod(HTTP_GET);
    EXPECT_EQ(http.perform(), nullptr) << path;
    EXPECT_EQ(http.cut, 1) << path;
    httpUnlock();
  }
  // A larger limit takes them whole.
  httpLock();
  {
    t_http http;
    ASSERT_TRUE(http.init());
    http.setUrl(web.url("/big").c_str());
    http.setMethod(HTTP_GET);
    http.setReplyLimit(65536);
    const char* reply = http.perform();
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(http.replyLength, 10000);
    EXPECT_EQ(http.cut, 0);
    // The length found by strlen matches replyLength, so the reply is terminated right after its
    // last byte.
    EXPECT_EQ(std::strlen(reply), 10000u);
  }
  httpUnlock();
}

TEST(Http, FailuresGiveNull) {
  StandIn web(FIXTURES);
  int result = 0;
  EXPECT_EQ(request(web.url("/announced"), HTTP_GET, nullptr, nullptr, &result), "(null)");
  EXPECT_NE(result, 0);
  // Nothing listens on this port, so the connection itself fails.
  std::string refused = "http://127.0.0.1:" + std::to_string(closedLoopbackPort()) + "/echo";
  EXPECT_EQ(request(refused, HTTP_GET, "1", nullptr, &result), "(null)");
  EXPECT_NE(result, 0);

  t_http unset;
  EXPECT_EQ(unset.perform(), nullptr);  // no handle
  t_http noUrl;
  ASSERT_TRUE(noUrl.init());
  noUrl.setMethod(HTTP_GET);
  EXPECT_EQ(noUrl.perform(), nullptr);
  t_http noHandle;
  EXPECT_FALSE(noHandle.addParam("a", "1"));
}

TEST(Http, SelfSignedCertificateIsRefused) {
  StandIn web(FIXTURES, true);
  std::string url = "https://127.0.0.1:" + std::to_string(web.port) + "/echo";
  int result = 0;
  EXPECT_EQ(request(url, HTTP_GET, "1", nullptr, &result), "(null)");
  EXPECT_EQ(result, 60);  // the peer's certificate failed verification
}

TEST(Http, OversizedRequestsAreRefusedNotCut) {
  StandIn web(FIXTURES);
  // The value alone is as long as the whole buffer, leaving no room for its name.
  std::string longValue(HTTP_BUFFER_SIZE, 'v');
  {
    t_http http;
    ASSERT_TRUE(http.init());
    http.setUrl(web.url("/echo").c_str());
    http.setMethod(HTTP_POST);
    EXPECT_TRUE(http.addParam("a", "1"));
    EXPECT_FALSE(http.addParam("b", longValue.c_str()));
    // The refused parameter also blocks the request, although the first one was accepted;
    // otherwise the server would get an incomplete set.
    EXPECT_EQ(http.perform(), nullptr);
  }
  {
    // Parameters that fit their buffer but not the URL of a GET.
    t_http http;
    ASSERT_TRUE(http.init());
    http.setUrl(web.url("/echo").c_str());
    http.setMethod(HTTP_GET);
    EXPECT_TRUE(http.addParam("a", std::string(HTTP_URL_SIZE, 'q').c_str()));
    EXPECT_EQ(http.perform(), nullptr);
  }
  {
    t_http http;
    ASSERT_TRUE(http.init());
    // A URL that does not fit is refused, and perform then sends nothing instead of using a
    // shortened address.
    EXPECT_FALSE(http.setUrl((web.url("/echo?") + std::string(HTTP_URL_SIZE, 'u')).c_str()));
    http.setMethod(HTTP_POST);
    EXPECT_EQ(http.perform(), nullptr);
  }
  // The empty record proves that the three requests were stopped before reaching the server.
  EXPECT_TRUE(web.requests().empty());
}

TEST(Http, WorkersNeverOverlap) {
  StandIn web(FIXTURES);
  std::string replies[3];
  std::thread workers[3];
  // Each thread takes i by value, because the loop changes it, and writes its own string, so the
  // replies need no lock. They are read only after the joins.
  for (int i = 0; i < 3; i++)
    workers[i] = std::thread([&, i] { replies[i] = request(web.url("/slow"), HTTP_GET, nullptr, nullptr); });
  for (auto& w : workers) w.join();
  for (auto& r : replies) EXPECT_EQ(r, "done");
  auto lines = web.requests();
  ASSERT_EQ(lines.size(), 3u);
  // The 0.3 second delay would make unlocked requests overlap at the server. The comma in the
  // search text keeps 1 from also matching 10.
  for (auto& line : lines) EXPECT_NE(line.find("\"max_active\": 1,"), std::string::npos) << line;
}
