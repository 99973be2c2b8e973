// Threads for work that runs beside the main thread, with a lock and a
// condition to hand work over: POSIX threads, or on Windows the system's
// own. The C++ library's threads are not used: they would bring its
// exception machinery into the stub. Where a system lacks what these need
// (Windows before Vista has no condition variables), ThreadsAvailable is
// false and callers work on one thread.
#pragma once

#include <cstdint>

bool ThreadsAvailable();
// The processors this process may run on; at least 1.
uint32_t ProcessorCount();

class Mutex {
public:
  Mutex();
  ~Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void Lock();
  void Unlock();

  struct Impl;
  Impl* impl;
};

// Holds a mutex for its scope; Unlock and Lock let a section in the middle
// run without it.
class MutexLock {
public:
  explicit MutexLock(Mutex& mutex) : mutex_(mutex) { mutex_.Lock(); }
  ~MutexLock() {
    if (held_) mutex_.Unlock();
  }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

  void Unlock() {
    held_ = false;
    mutex_.Unlock();
  }
  void Lock() {
    mutex_.Lock();
    held_ = true;
  }
  Mutex& Held() { return mutex_; }

private:
  Mutex& mutex_;
  bool held_ = true;
};

class Condition {
public:
  Condition();
  ~Condition();
  Condition(const Condition&) = delete;
  Condition& operator=(const Condition&) = delete;

  // Releases the held mutex while waiting and takes it again before
  // returning. A wait may also end without a signal: callers test their
  // own state in a loop.
  void Wait(MutexLock& lock);
  // As Wait, for at most `milliseconds`.
  void WaitFor(MutexLock& lock, uint32_t milliseconds);
  void NotifyAll();

  struct Impl;
  Impl* impl;
};

class Thread {
public:
  Thread() = default;
  // Joins a thread still running.
  ~Thread() { Join(); }
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Runs `run(context)` on a new thread; false when none could be started.
  bool Start(void (*run)(void*), void* context);
  // Waits for the thread's end; nothing when none was started.
  void Join();

private:
  uintptr_t handle_ = 0;
  bool started_ = false;
};
