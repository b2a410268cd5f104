// Runs the stand-in web service (tests/session/web/standin.py) on a free loopback port for one test.
#pragma once

#include <string>
#include <vector>

struct StandIn {
  int pid = -1;
  int port = 0;
  std::string folder;
  // fixturesJson: the fixture table (see standin.py); https: TLS with a fresh self-signed
  // certificate; serviceJson: when not empty, the service mode's accounts and seeded entries.
  // Fails the test when the service does not come up.
  explicit StandIn(const std::string& fixturesJson, bool https = false, const std::string& serviceJson = "");
  ~StandIn();
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;

  bool https = false;
  std::string url(const std::string& path) const;
  // The base address the game is given ("http://127.0.0.1:port" or https).
  std::string base() const;
  // The PEM certificate of an https stand-in.
  std::string certificatePath() const;
  // The requests received so far, one JSON object per entry.
  std::vector<std::string> requests() const;
};

// A loopback port on which nothing listens.
int closedLoopbackPort();
