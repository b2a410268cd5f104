// Runs the stand-in web service (tests/web/standin.py) on a free loopback port for one test.
#pragma once

#include <string>
#include <vector>

struct StandIn {
  int pid = -1;
  int port = 0;
  std::string folder;
  // fixturesJson: the fixture table (see standin.py); https: TLS with a fresh self-signed
  // certificate. Fails the test when the service does not come up.
  explicit StandIn(const std::string& fixturesJson, bool https = false);
  ~StandIn();
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;

  std::string url(const std::string& path) const;
  // The requests received so far, one JSON object per entry.
  std::vector<std::string> requests() const;
};

// A loopback port on which nothing listens.
int closedLoopbackPort();
