// HTTP requests over libcurl's easy interface.
#include "engine/http/http.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "engine/core/alloc.h"
#include "engine/core/lock.h"

static t_spinLock httpFlag;
static int httpReplyPosition = 0;

void httpLock() { spinLock(httpFlag, 100); }
void httpUnlock() { spinUnlock(httpFlag); }

t_http::~t_http() {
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
  httpReplyPosition = 0;
  if (!params) params = static_cast<char*>(palloc(HTTP_BUFFER_SIZE, "temp del HTTP", true));
  if (!reply) reply = static_cast<char*>(palloc(HTTP_BUFFER_SIZE, "out del HTTP", true));
  curl = curl_easy_init();
  return curl != nullptr;
}

bool t_http::setUrl(const char* address) {
  size_t n = std::strlen(address);
  if (n >= HTTP_URL_SIZE) {
    overflow = 1;
    url[0] = 0;
    return false;
  }
  std::memcpy(url, address, n + 1);
  return true;
}

void t_http::setMethod(int m) { method = m; }

bool t_http::addParam(const char* key, const char* value) {
  if (!curl || !params) return false;
  const char* separator = firstParam ? "" : "&";
  int n = std::snprintf(params + paramLength, size_t(HTTP_BUFFER_SIZE - paramLength), "%s%s=%s",
                        separator, key, value);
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
  auto* reply = static_cast<char*>(target);
  size_t n = size * count;
  size_t room = size_t(HTTP_REPLY_MAX - httpReplyPosition);
  size_t take = n < room ? n : room;
  std::memcpy(reply + httpReplyPosition, data, take);
  httpReplyPosition += int(take);
  reply[httpReplyPosition] = 0;
  // Everything is reported as taken: what does not fit is dropped, not an error.
  return n;
}

// A reply announced larger than the transfer maximum fails the request. Checked here because
// the library's own size limit also refuses replies that announce no length at all.
static size_t receiveHeader(char* data, size_t size, size_t count, void*) {
  size_t n = size * count;
  static const char name[] = "content-length:";
  size_t nameLength = sizeof name - 1;
  if (n > nameLength && strncasecmp(data, name, nameLength) == 0) {
    unsigned long long announced = 0;
    size_t i = nameLength;
    while (i < n && (data[i] == ' ' || data[i] == '\t')) i++;
    while (i < n && data[i] >= '0' && data[i] <= '9') {
      announced = announced * 10 + unsigned(data[i] - '0');
      if (announced > HTTP_BUFFER_SIZE) return 0;
      i++;
    }
  }
  return n;
}

char* t_http::perform() {
  CURL* handle = static_cast<CURL*>(curl);
  if (!handle || !url[0] || (method != HTTP_GET && method != HTTP_POST) || overflow) return nullptr;
  curl = nullptr;

  if (paramCopy) pfree2(paramCopy, 3);
  paramCopy = static_cast<char*>(palloc(paramLength + 1, "copia de parametros del HTTP", false));
  std::memcpy(paramCopy, params, size_t(paramLength) + 1);

  char fullUrl[HTTP_URL_SIZE];
  if (method == HTTP_GET) {
    int n = std::snprintf(fullUrl, sizeof fullUrl, "%s?%s", url, paramCopy);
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
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, reply);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, receiveHeader);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, long(HTTP_TIMEOUT_SECONDS));
  // Worker threads: no signals for the time-out.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  if (method == HTTP_POST) {
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, paramCopy);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, long(paramLength));
  }
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);

  result = int(curl_easy_perform(handle));
  curl_easy_cleanup(handle);
  return result == 0 ? reply : nullptr;
}
