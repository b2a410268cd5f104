// t_http: one HTTP request of the web service over libcurl, GET or POST, with a reply of
// at most HTTP_REPLY_MAX bytes; requests run one at a time under the HTTP lock.
#pragma once

#include <cstdint>

constexpr int HTTP_URL_SIZE = 1024;
constexpr int HTTP_BUFFER_SIZE = 8192;
constexpr int HTTP_REPLY_MAX = HTTP_BUFFER_SIZE - 1;  // and a terminator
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
  // Keys and values are appended unchanged: callers encode them. False when there is no
  // handle or the parameters would not fit.
  bool addParam(const char* key, const char* value);
  bool addParamInt(const char* key, int value);
  // The reply text, or null when the transfer failed or the request was not set up.
  char* perform();
};

// Process-wide, because the reply position is: take it around every request.
void httpLock();
void httpUnlock();
