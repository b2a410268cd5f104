// t_http: one HTTP request of the web service over libcurl, GET or POST, with a reply of at
// most replyLimit bytes (HTTP_REPLY_MAX unless set); requests run one at a time under the HTTP
// lock. Redirects are never followed and only http and https are spoken.
#pragma once

#include <cstdint>

constexpr int HTTP_URL_SIZE = 1024;
constexpr int HTTP_BUFFER_SIZE = 8192;
constexpr int HTTP_REPLY_MAX = HTTP_BUFFER_SIZE - 1;  // and a terminator
// The largest reply limit a request may ask for.
constexpr int HTTP_REPLY_LIMIT_MAX = 65535;
constexpr int HTTP_CA_FILE_SIZE = 256;
constexpr int HTTP_ERROR_SIZE = 256;
constexpr int HTTP_TIMEOUT_SECONDS = 15;
constexpr int HTTP_GET = 1;
constexpr int HTTP_POST = 2;

struct t_http {
  void* curl = nullptr;    // the easy handle; released by perform, so an object performs once
  int result = 0;          // of the last transfer, 0 = success
  int method = 0;
  int firstParam = 1;
  int paramLength = 0;
  // Set when a URL or a parameter did not fit: the request is refused rather than sent cut.
  int overflow = 0;
  char* paramCopy = nullptr;
  // Bytes of reply taken at most; a longer or longer-announced reply fails the request with
  // cut set, so a cut document never reaches a reader.
  int replyLimit = HTTP_REPLY_MAX;
  int replyLength = 0;
  int cut = 0;
  // Set for a request whose query carries a secret: the error text then names the failure only.
  int secretQuery = 0;
  char caFile[HTTP_CA_FILE_SIZE] = {};
  char url[HTTP_URL_SIZE] = {};
  char* params = nullptr;
  char* reply = nullptr;
  char errorText[HTTP_ERROR_SIZE] = {};

  t_http() = default;
  ~t_http();
  t_http(const t_http&) = delete;
  t_http& operator=(const t_http&) = delete;

  bool init();
  // False (and the request refused) when the URL is longer than HTTP_URL_SIZE - 1.
  bool setUrl(const char* address);
  void setMethod(int m);
  // 1..HTTP_REPLY_LIMIT_MAX bytes; before perform.
  void setReplyLimit(int bytes);
  // An extra PEM file of trusted certificates (empty: the system's only). False when too long.
  bool setCaFile(const char* path);
  // Keys and values are appended unchanged: callers encode them. False when there is no
  // handle or the parameters would not fit.
  bool addParam(const char* key, const char* value);
  bool addParamInt(const char* key, int value);
  // The reply text (replyLength bytes and a terminator), or null when the transfer failed, the
  // reply was cut, the status was not 2xx or the request was not set up.
  char* perform();
};

// Process-wide, because the reply position is: take it around every request.
void httpLock();
void httpUnlock();
