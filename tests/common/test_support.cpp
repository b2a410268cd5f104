// Test support shared by every suite.
#include "tests/common/test_support.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/alloc.h"
#include "engine/core/error.h"
#include "engine/files/packed.h"
#include "game/session/shell/session_hooks.h"

static void throwingHook(const char* text) { throw AppErrorException(text); }

void installAppErrorThrow() { setAppErrorHook(throwingHook); }
void removeAppErrorThrow() { setAppErrorHook(nullptr); }

namespace {
// Every test starts with the throwing hook; death tests remove it inside the child.
struct HookListener : testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override {
    installAppErrorThrow();
    installSessionHooks();
  }
};
struct Registrar {
  Registrar() {
    installSessionHooks();
    testing::UnitTest::GetInstance()->listeners().Append(new HookListener);
  }
} registrar;
}  // namespace

TempWorkDir::TempWorkDir() {
  static std::atomic<int> counter{0};
  previous = std::filesystem::current_path().string();
  auto base = std::filesystem::temp_directory_path() / "morvak_tests";
  path = (base / (std::to_string(getpid()) + "_" + std::to_string(counter++))).string();
  std::filesystem::remove_all(path);
  std::filesystem::create_directories(path);
  std::filesystem::current_path(path);
}

TempWorkDir::~TempWorkDir() {
  std::filesystem::current_path(previous);
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

void writeFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::string readFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string unpackedFileBytes(const std::string& path) {
  std::string bytes = readFileBytes(path);
  if (bytes.empty()) return bytes;
  auto* copy = static_cast<uint8_t*>(palloc(int(bytes.size()), "test map", false));
  std::memcpy(copy, bytes.data(), bytes.size());
  int length = 0, error = 0;
  uint8_t* out = unpackBuffer(copy, int(bytes.size()), &length, "test map", &error);
  if (!out) return std::string();
  std::string result(reinterpret_cast<char*>(out), size_t(length));
  pfree2(out, 0);
  return result;
}

// The system's D-Bus library, which SDL's video start loads, keeps a block until process end;
// window tests would otherwise fail at exit whenever leak detection is on.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
