// Critical sections and threads exist on every Windows; condition variables
// only from Vista on, so they are looked up rather than imported: the stub
// must still start on an older system, and decodes on one thread there.
#include <windows.h>

#include "support/memory.h"
#include "support/threads.h"

namespace {

using InitializeConditionFunction = VOID(WINAPI*)(PVOID);
using SleepConditionFunction = BOOL(WINAPI*)(PVOID, PCRITICAL_SECTION, DWORD);
using WakeAllConditionFunction = VOID(WINAPI*)(PVOID);

// The flag is set even when the lookup finds nothing, so the lookup runs only once.
struct ConditionCalls {
  bool lookedUp = false;
  InitializeConditionFunction initialize = nullptr;
  SleepConditionFunction sleep = nullptr;
  WakeAllConditionFunction wakeAll = nullptr;
};

// Filled by the first ThreadsAvailable, which callers make before they
// start any thread.
ConditionCalls conditionCalls;

template <typename Function>
Function KernelFunction(HMODULE kernel, const char* name) {
  // GetProcAddress gives null for a missing export, and ThreadsAvailable tests for that; the cast
  // through void* turns the export into the typed function pointer.
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(kernel, name)));
}

struct StartRecord {
  void (*run)(void*);
  void* context;
};

DWORD WINAPI ThreadMain(void* record) {
  // The record is copied and then freed before run, so it never lasts as long as the thread's
  // work.
  const StartRecord start = *static_cast<StartRecord*>(record);
  DeleteObject(static_cast<StartRecord*>(record));
  start.run(start.context);
  return 0;
}

}  // namespace

struct Mutex::Impl {
  CRITICAL_SECTION section;
};

struct Condition::Impl {
  void* variable = nullptr;  // a CONDITION_VARIABLE: one pointer, zero when new
};

bool ThreadsAvailable() {
  if (!conditionCalls.lookedUp) {
    conditionCalls.lookedUp = true;
    // GetModuleHandleA takes no reference, so there is nothing to free later.
    if (HMODULE kernel = GetModuleHandleA("kernel32.dll")) {
      conditionCalls.initialize = KernelFunction<InitializeConditionFunction>(kernel, "InitializeConditionVariable");
      conditionCalls.sleep = KernelFunction<SleepConditionFunction>(kernel, "SleepConditionVariableCS");
      conditionCalls.wakeAll = KernelFunction<WakeAllConditionFunction>(kernel, "WakeAllConditionVariable");
    }
  }
  // Threads need all three calls; one missing leaves the program on a single thread.
  return conditionCalls.initialize != nullptr && conditionCalls.sleep != nullptr &&
         conditionCalls.wakeAll != nullptr;
}

uint32_t ProcessorCount() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  // The mask has one bit for each processor the process may use; a failed call or an empty mask
  // gives 1.
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0) return 1;
  uint32_t count = 0;
  // Each step clears the lowest set bit, so the loop counts set bits: 0b1011 becomes 0b1010, then
  // 0b1000, then 0, a count of 3.
  for (; process != 0; process &= process - 1) count++;
  return count;
}

Mutex::Mutex() : impl(NewObject<Impl>()) {
  if (impl == nullptr) OutOfMemory();
  InitializeCriticalSection(&impl->section);
}

Mutex::~Mutex() {
  DeleteCriticalSection(&impl->section);
  DeleteObject(impl);
}

void Mutex::Lock() {
  EnterCriticalSection(&impl->section);
}

void Mutex::Unlock() {
  LeaveCriticalSection(&impl->section);
}

Condition::Condition() : impl(NewObject<Impl>()) {
  if (impl == nullptr) OutOfMemory();
  // Without the calls the variable stays zero, and Thread::Start then refuses to start threads.
  if (ThreadsAvailable()) conditionCalls.initialize(&impl->variable);
}

Condition::~Condition() {
  // Windows condition variables have no delete call, so only the Impl is freed.
  DeleteObject(impl);
}

void Condition::Wait(MutexLock& lock) {
  // Sleeping releases the critical section and enters it again before returning, as Wait promises.
  conditionCalls.sleep(&impl->variable, &lock.Held().impl->section, INFINITE);
}

void Condition::WaitFor(MutexLock& lock, uint32_t milliseconds) {
  conditionCalls.sleep(&impl->variable, &lock.Held().impl->section, milliseconds);
}

void Condition::NotifyAll() {
  // The pointer is tested here, so a notify made while threads are unavailable does nothing.
  if (conditionCalls.wakeAll != nullptr) conditionCalls.wakeAll(&impl->variable);
}

bool Thread::Start(void (*run)(void*), void* context) {
  // Without condition variables no thread starts, and callers stay on one thread.
  if (!ThreadsAvailable()) return false;
  StartRecord* record = NewObject<StartRecord>(StartRecord{run, context});
  if (record == nullptr) return false;
  HANDLE thread = CreateThread(nullptr, 0, ThreadMain, record, 0, nullptr);
  if (thread == nullptr) {
    DeleteObject(record);
    return false;
  }
  handle_ = reinterpret_cast<uintptr_t>(thread);
  started_ = true;
  return true;
}

void Thread::Join() {
  if (!started_) return;
  HANDLE thread = reinterpret_cast<HANDLE>(handle_);
  WaitForSingleObject(thread, INFINITE);
  // The handle is closed only after the thread has ended, and started_ is cleared so the
  // destructor's Join does nothing.
  CloseHandle(thread);
  started_ = false;
}
