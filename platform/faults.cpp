/*
 * Keeps the injector's state in three function-local statics: a plan for file operations, a plan
 * for one system call, and a watch over all system calls. Each arming replaces a whole plan, which
 * zeroes its count and drops any observer set by Observe. ObserveCalls and FailCalls each replace
 * the whole watch, so setting one removes the other. CheckCall asks the watch before the call
 * plan, so an errno from decide wins over FailCall.
 */
#include "platform/faults.h"

#include <utility>

namespace platform {

namespace {

struct Plan {
  bool armed = false;
  bool onlyOneOp = false;
  bool fromThenOn = false;
  FileOp op = FileOp::kOpen;
  long failAt = 0;
  long counted = 0;
  ErrorCode code = kOk;
  std::function<void(FileOp, long)> observer;
};

struct CallPlan {
  bool armed = false;
  SystemCall call{};
  long failAt = 0;
  long counted = 0;
  int err = 0;
};

struct CallWatch {
  long counted = 0;
  std::function<void(SystemCall, long)> observer;
  std::function<int(SystemCall, long)> decide;
};

CallWatch& TheCallWatch() {
  static CallWatch watch;
  return watch;
}

CallPlan& TheCallPlan() {
  static CallPlan plan;
  return plan;
}

Plan& ThePlan() {
  static Plan plan;
  return plan;
}

}  // namespace

void FaultInjector::FailNth(long n, ErrorCode code) {
  // The fields are set by position: armed, onlyOneOp, fromThenOn, op, failAt, counted, code,
  // observer. Here op is ignored because onlyOneOp is false.
  ThePlan() = Plan{true, false, false, FileOp::kOpen, n, 0, code, {}};
}

void FaultInjector::FailNthOf(FileOp op, long n, ErrorCode code) {
  ThePlan() = Plan{true, true, false, op, n, 0, code, {}};
}

void FaultInjector::FailFrom(long n, ErrorCode code) {
  ThePlan() = Plan{true, false, true, FileOp::kOpen, n, 0, code, {}};
}

void FaultInjector::FailCall(SystemCall call, long n, int err) {
  TheCallPlan() = CallPlan{true, call, n, 0, err};
}

void FaultInjector::ObserveCalls(std::function<void(SystemCall call, long n)> observer) {
  TheCallWatch() = CallWatch{0, std::move(observer), {}};
}

void FaultInjector::FailCalls(std::function<int(SystemCall call, long n)> decide) {
  TheCallWatch() = CallWatch{0, {}, std::move(decide)};
}

void FaultInjector::Reset() {
  ThePlan() = Plan{};
  TheCallPlan() = CallPlan{};
  TheCallWatch() = CallWatch{};
}

void FaultInjector::Observe(std::function<void(FileOp op, long n)> observer) {
  ThePlan().observer = std::move(observer);
}

long FaultInjector::Counted() { return ThePlan().counted; }

ErrorCode FaultInjector::Check(FileOp op) {
  Plan& plan = ThePlan();
  if (plan.onlyOneOp && op != plan.op) return kOk;
  ++plan.counted;
  if (plan.observer) plan.observer(op, plan.counted);
  if (!plan.armed) return kOk;
  // Example: FailFrom(3, c) returns kOk for counts 1 and 2 and c for 3, 4 and every later count,
  // while FailNth(3, c) fails only count 3.
  if (plan.counted == plan.failAt || (plan.fromThenOn && plan.counted > plan.failAt)) {
    return plan.code;
  }
  return kOk;
}

int FaultInjector::CheckCall(SystemCall call) {
  CallWatch& watch = TheCallWatch();
  // The watch counts only while a callback is set, so numbering restarts at 1 after each
  // ObserveCalls or FailCalls.
  if (watch.observer || watch.decide) ++watch.counted;
  if (watch.observer) watch.observer(call, watch.counted);
  if (watch.decide) {
    if (const int err = watch.decide(call, watch.counted); err != 0) return err;
  }
  CallPlan& plan = TheCallPlan();
  if (!plan.armed || call != plan.call) return 0;
  return ++plan.counted == plan.failAt ? plan.err : 0;
}

}  // namespace platform
