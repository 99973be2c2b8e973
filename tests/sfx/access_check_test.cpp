// The destination check: which steps run, when an elevated copy is asked
// for, and what the user is told, for every outcome of the system's steps.
#include "sfx/access_check.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Answers each step as told and writes down, one letter per call, what was
// done: C(reate) E(nter) P(robe) R(estart) N(ot accessible).
class ScriptedAccessHost final : public AccessCheckHost {
public:
  // Each step appends its letter before returning its configured outcome. As a result, calls shows
  // both the order of the steps and which steps were reached.
  AccessStep CreateFolders(const char*) override { return Record('C', create); }
  AccessStep EnterFolder(const char*) override { return Record('E', enter); }
  AccessStep WriteProbeFile() override { return Record('P', probe); }
  // Setting restartStarts to false models an elevated copy that cannot be started. The check then
  // falls through to ReportNotAccessible.
  bool RestartElevated(const char*) override {
    calls += 'R';
    return restartStarts;
  }
  void ReportNotAccessible(const char*) override { calls += 'N'; }

  // The defaults are all Done with a restart that succeeds, so each case sets only the outcomes it
  // varies.
  AccessStep create = AccessStep::Done;
  AccessStep enter = AccessStep::Done;
  AccessStep probe = AccessStep::Done;
  bool restartStarts = true;
  std::string calls;

private:
  AccessStep Record(char call, AccessStep outcome) {
    calls += call;
    return outcome;
  }
};

constexpr AccessStep Done = AccessStep::Done;
constexpr AccessStep Failed = AccessStep::Failed;
constexpr AccessStep Denied = AccessStep::Denied;

}  // namespace

TEST(AccessCheck, StepsElevationAndRefusal) {
  struct Case {
    const char* what;
    AccessStep create, enter, probe;
    bool accessControl, elevated, restartStarts;
    AccessResult result;
    const char* calls;
  };
  // The table shows these rules. A create failure alone does not stop the check. A Denied step
  // leads to a restart unless the process is already elevated, even without access control, and
  // even when the step after it failed. A plain Failed step with no denial, an elevated copy, or a
  // restart that cannot start ends at N. The probe runs only with access control and only outside
  // an elevated copy.
  const Case cases[] = {
      {"writable", Done, Done, Done, true, false, true, AccessResult::Writable, "CEP"},
      {"folders exist already", Failed, Done, Done, true, false, true, AccessResult::Writable, "CEP"},
      {"no access control: nothing to probe", Done, Done, Denied, false, false, true, AccessResult::Writable, "CE"},
      {"the elevated copy does not probe", Done, Done, Denied, true, true, true, AccessResult::Writable, "CE"},
      {"probe denied: elevate", Done, Done, Denied, true, false, true, AccessResult::Restarted, "CEPR"},
      {"entering denied: elevate", Done, Denied, Done, true, false, true, AccessResult::Restarted, "CER"},
      {"creating denied, entering failed", Denied, Failed, Done, true, false, true, AccessResult::Restarted, "CER"},
      {"elevation refused", Done, Done, Denied, true, false, false, AccessResult::Refused, "CEPRN"},
      {"the elevated copy never restarts", Denied, Denied, Done, true, true, true, AccessResult::Refused, "CEN"},
      {"a failure that is no denial", Failed, Failed, Done, true, false, true, AccessResult::Refused, "CEN"},
      {"probe failed without denial", Done, Done, Failed, true, false, true, AccessResult::Refused, "CEPN"},
      {"no access control, entering denied", Done, Denied, Done, false, false, true, AccessResult::Restarted, "CER"},
  };
  for (const Case& c : cases) {
    // A fresh host for each case means calls holds only that case's letters.
    ScriptedAccessHost host;
    host.create = c.create;
    host.enter = c.enter;
    host.probe = c.probe;
    host.restartStarts = c.restartStarts;
    AccessCheckMode mode;
    mode.accessControl = c.accessControl;
    mode.elevated = c.elevated;
    EXPECT_EQ(DecideDestinationAccess(host, "C:\\Dest", mode), c.result) << c.what;
    EXPECT_EQ(host.calls, c.calls) << c.what;
  }
}
