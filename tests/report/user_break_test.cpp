#include "report/user_break.h"

#include <gtest/gtest.h>

#include "report/errors.h"
#include "report/hooks.h"
#include "report/tick_count.h"
#include "testlib/scripted_hooks.h"

namespace {

uint32_t fakeTicks = 0;
uint32_t FakeTicks() {
  return fakeTicks;
}

class UserBreakTest : public testing::Test {
protected:
  UserBreakTest() {
    Errors().code = ExitCode::Success;
    // A user break must not end the test program.
    Errors().exitOnBreak = false;
    previousTicks_ = SetTickSource(FakeTicks);
    ResetUserBreakClock();
  }
  ~UserBreakTest() override {
    SetTickSource(previousTicks_);
    ResetUserBreakClock();
    Errors().code = ExitCode::Success;
  }

  ScriptedHooks hooks;

private:
  TickSource previousTicks_ = nullptr;
};

}  // namespace

TEST_F(UserBreakTest, IsQuietForTheFirstHundredMilliseconds) {
  Interaction().cancelState = CancelState::Cancelled;
  fakeTicks = 5000;
  CheckUserBreak();
  fakeTicks = 5100;
  CheckUserBreak();
  EXPECT_EQ(hooks.pumps, 0);
  EXPECT_EQ(Errors().code, ExitCode::Success);

  // Afterwards every call looks: here the break is raised, but the process
  // goes on because no run has armed the exit yet.
  fakeTicks = 5101;
  CheckUserBreak();
  EXPECT_EQ(Errors().code, ExitCode::UserBreak);
  Interaction().cancelState = CancelState::Running;
  CheckUserBreak();
  EXPECT_EQ(hooks.pumps, 1);
}

TEST_F(UserBreakTest, PumpsAtMostOnceInTenMilliseconds) {
  fakeTicks = 7000;
  CheckUserBreak();
  fakeTicks = 7101;
  CheckUserBreak();
  CheckUserBreak();
  fakeTicks = 7110;
  CheckUserBreak();
  EXPECT_EQ(hooks.pumps, 1);
  fakeTicks = 7111;
  CheckUserBreak();
  EXPECT_EQ(hooks.pumps, 2);

  // A cancel is still seen by a call that does not pump.
  Interaction().cancelState = CancelState::Cancelled;
  CheckUserBreak();
  EXPECT_EQ(Errors().code, ExitCode::UserBreak);
  EXPECT_EQ(hooks.pumps, 2);
  Interaction().cancelState = CancelState::Running;
}
