// The fatal path of the real process: the "App error" box and status 255.
#include "engine/core/error.h"
#include "tests/common/test_support.h"

TEST(AppErrorDeath, BoxTextAndStatus255) {
  EXPECT_EXIT(
      {
        removeAppErrorThrow();
        appError("map is damaged (%d)", 7);
      },
      testing::ExitedWithCode(255), "^App error: map is damaged \\(7\\)\n$");
}

TEST(AppError, HookSeesTheFormattedText) {
  EXPECT_APP_ERROR(appError("Increase %s", "UpdateItemNum"), "Increase UpdateItemNum");
}
