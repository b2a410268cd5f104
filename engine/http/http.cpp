// HTTP requests over libcurl's easy interface.
#include "engine/http/http.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "engine/core/alloc.h"
#include "engine/core/lock.h"

// Builds one request in a t_http and runs it to its end inside perform. init has to come first,
// since it makes the libcurl handle and the parameter buffer; the setters and addParam then fill
// the object, and perform joins URL and parameters and starts the transfer. libcurl passes the
// object back to the two callbacks, which share reply, replyLength, replyLimit and cut with
// perform. A part that does not fit sets overflow, and perform then refuses.
static t_spinLock httpFlag;

void httpLock() { spinLock(httpFlag, 100); }
void httpUnlock() { spinUnlock(httpFlag); }

t_http::~t_http() {
  // Only a handle that perform did not take is still here: perform nulls the field before its own
  // cleanup, so no handle is released twice.
  if (curl) curl_easy_cleanup(static_cast<CURL*>(curl));
  curl = nullptr;
  if (params) pfree2(params, 1);
  if (reply) pfree2(reply, 2);
  if (paramCopy) pfree2(paramCopy, 3);
  params = reply = paramCopy = nullptr;
}

bool t_http::init() {
  // The library's global set-up is not thread-safe; the first request does it once.
  static std::once_flag globalInit;
  std::call_once(globalInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  replyLength = 0;
  cut = 0;
  if (!params) params = static_cast<char*>(palloc(HTTP_BUFFER_SIZE, "temp del HTTP", true));
  curl = curl_easy_init();
  return curl != nullptr;
}

bool t_http::setUrl(const char* address) {
  size_t n = std::strlen(address);
  // The terminator needs a byte, so 1023 characters is the longest URL that fits.
  if (n >= HTTP_URL_SIZE) {
    overflow = 1;
    url[0] = 0;
    return false;
  }
  std::memcpy(url, address, n + 1);
  return true;
}

void t_http::setMethod(int m) { method = m; }

void t_http::setReplyLimit(int bytes) {
  // 0 becomes 1 and 70000 becomes 65535. perform sizes the reply buffer from this value, so it
  // must not change during a transfer.
  replyLimit = bytes < 1 ? 1 : bytes > HTTP_REPLY_LIMIT_MAX ? HTTP_REPLY_LIMIT_MAX : bytes;
}

bool t_http::setCaFile(const char* path) {
  // A null path counts as empty, and perform then leaves CURLOPT_CAINFO alone.
  size_t n = path ? std::strlen(path) : 0;
  if (n >= sizeof caFile) {
    overflow = 1;
    return false;
  }
  std::memcpy(caFile, path ? path : "", n + 1);
  return true;
}

bool t_http::addParam(const char* key, const char* value) {
  if (!curl || !params) return false;
  // a=1 followed by b=2 gives "a=1&b=2" and a paramLength of 7.
  const char* separator = firstParam ? "" : "&";
  int n = std::snprintf(params + paramLength, size_t(HTTP_BUFFER_SIZE - paramLength), "%s%s=%s",
                        separator, key, value);
  // snprintf returns the length it wanted to write, so a sum of 8192 or more means the text was
  // cut. With 8187 bytes held, "&a=b" still fits (8191 and the terminator); with 8188 it does not.
  if (n < 0 || paramLength + n >= HTTP_BUFFER_SIZE) {
    params[paramLength] = 0;  // keep what fitted before, but never send it
    overflow = 1;
    return false;
  }
  paramLength += n;
  firstParam = 0;
  return true;
}

bool t_http::addParamInt(const char* key, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return addParam(key, text);
}

static size_t receiveReply(char* data, size_t size, size_t count, void* target) {
  auto* http = static_cast<t_http*>(target);
  size_t n = size * count;
  // Cannot wrap below zero: replyLength grows only by blocks that fit in the room left.
  size_t room = size_t(http->replyLimit - http->replyLength);
  // More than the limit: the transfer stops and the reply counts as none.
  if (n > room) {
    http->cut = 1;
    // Taking fewer bytes than offered makes libcurl abort the transfer with a write error.
    return 0;
  }
  std::memcpy(http->reply + http->replyLength, data, n);
  http->replyLength += int(n);
  http->reply[http->replyLength] = 0;
  return n;
}

// A reply announced larger than the limit fails the request before its body arrives; one that
// announces nothing is stopped by receiveReply when it passes the limit.
static size_t receiveHeader(char* data, size_t size, size_t count, void* target) {
  auto* http = static_cast<t_http*>(target);
  size_t n = size * count;
  static const char name[] = "content-length:";
  size_t nameLength = sizeof name - 1;
  // A header line comes without a terminator, so each read here is bounded by n. Header names
  // ignore case.
  if (n > nameLength && strncasecmp(data, name, nameLength) == 0) {
    unsigned long long announced = 0;
    size_t i = nameLength;
    while (i < n && (data[i] == ' ' || data[i] == '\t')) i++;
    while (i < n && data[i] >= '0' && data[i] <= '9') {
      announced = announced * 10 + unsigned(data[i] - '0');
      // Tested after each digit, so a long number cannot overflow: with a limit of 8191, "99999"
      // stops at its fourth digit.
      if (announced > unsigned(http->replyLimit)) {
        http->cut = 1;
        return 0;
      }
      i++;
    }
  }
  return n;
}

char* t_http::perform() {
  CURL* handle = static_cast<CURL*>(curl);
  if (!handle || !url[0] || (method != HTTP_GET && method != HTTP_POST) || overflow) return nullptr;
  // From here each way out must clean up the local handle. A second perform finds null and is
  // refused until init runs again.
  curl = nullptr;
  if (reply) pfree2(reply, 2);
  // One byte over the limit, for the terminator receiveReply writes after each block.
  reply = static_cast<char*>(palloc(replyLimit + 1, "out del HTTP", true));
  replyLength = 0;
  cut = 0;

  if (paramCopy) pfree2(paramCopy, 3);
  // libcurl does not copy CURLOPT_POSTFIELDS, so this text has to outlive the transfer.
  paramCopy = static_cast<char*>(palloc(paramLength + 1, "copia de parametros del HTTP", false));
  std::memcpy(paramCopy, params, size_t(paramLength) + 1);

  char fullUrl[HTTP_URL_SIZE];
  if (method == HTTP_GET) {
    int n = std::snprintf(fullUrl, sizeof fullUrl, "%s?%s", url, paramCopy);
    // Both parts may fit alone and still be too long together: a 600-byte URL and 500 bytes of
    // parameters make 1101.
    if (n < 0 || n >= HTTP_URL_SIZE) {
      overflow = 1;
      curl_easy_cleanup(handle);
      return nullptr;
    }
  } else {
    std::snprintf(fullUrl, sizeof fullUrl, "%s", url);
  }

  curl_easy_setopt(handle, CURLOPT_URL, fullUrl);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, receiveReply);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, receiveHeader);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  if (caFile[0]) curl_easy_setopt(handle, CURLOPT_CAINFO, caFile);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, long(HTTP_TIMEOUT_SECONDS));
  // Worker threads: no signals for the time-out.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  if (method == HTTP_POST) {
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, paramCopy);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, long(paramLength));
  }
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);

  result = int(curl_easy_perform(handle));
  // An error page is no reply.
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  // With redirects off, a 302 fails here just as a 404 does.
  if (result == 0 && (status < 200 || status > 299)) {
    result = int(CURLE_HTTP_RETURNED_ERROR);
    std::snprintf(errorText, sizeof errorText, "HTTP status %ld", status);
  }
  curl_easy_cleanup(handle);
  // The library's message may quote the address; a secret query keeps the failure's name only.
  if (secretQuery && result != int(CURLE_HTTP_RETURNED_ERROR))
    std::snprintf(errorText, sizeof errorText, "%s", curl_easy_strerror(CURLcode(result)));
  std::memset(fullUrl, 0, sizeof fullUrl);
  if (result != 0 || cut) return nullptr;
  // The object keeps ownership: the text lives until the next perform that gets past its checks,
  // or the destructor.
  return reply;
}
