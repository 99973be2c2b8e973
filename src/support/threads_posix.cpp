/*
 * Implements the shared thread interface with POSIX threads. Mutex and Condition each own a heap
 * Impl holding the pthread object, and a Condition wait reaches the mutex through the MutexLock's
 * Held, so a wait must be made while that lock holds it. A thread starts from a heap StartRecord,
 * which the new thread copies and frees before it runs the callback. Threads are always reported
 * available here.
 */
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "support/memory.h"
#include "support/threads.h"

struct Mutex::Impl {
  pthread_mutex_t mutex;
};

struct Condition::Impl {
  pthread_cond_t condition;
};

bool ThreadsAvailable() {
  return true;
}

uint32_t ProcessorCount() {
  const long count = sysconf(_SC_NPROCESSORS_ONLN);
  // sysconf gives -1 when the count is unknown; that, like 0, falls back to 1, keeping the promise
  // of at least one processor.
  return count > 0 ? uint32_t(count) : 1;
}

Mutex::Mutex() : impl(NewObject<Impl>()) {
  // A constructor cannot report failure, so a failed allocation goes to OutOfMemory.
  if (impl == nullptr) OutOfMemory();
  pthread_mutex_init(&impl->mutex, nullptr);
}

Mutex::~Mutex() {
  pthread_mutex_destroy(&impl->mutex);
  DeleteObject(impl);
}

void Mutex::Lock() {
  pthread_mutex_lock(&impl->mutex);
}

void Mutex::Unlock() {
  pthread_mutex_unlock(&impl->mutex);
}

Condition::Condition() : impl(NewObject<Impl>()) {
  if (impl == nullptr) OutOfMemory();
  // The timed wait measures on the monotonic clock: a clock set back
  // must not stretch it.
  pthread_condattr_t attributes;
  pthread_condattr_init(&attributes);
  // The deadline in WaitFor is also read from CLOCK_MONOTONIC, so it must match the clock set
  // here.
  pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
  pthread_cond_init(&impl->condition, &attributes);
  pthread_condattr_destroy(&attributes);
}

Condition::~Condition() {
  pthread_cond_destroy(&impl->condition);
  DeleteObject(impl);
}

void Condition::Wait(MutexLock& lock) {
  pthread_cond_wait(&impl->condition, &lock.Held().impl->mutex);
}

void Condition::WaitFor(MutexLock& lock, uint32_t milliseconds) {
  timespec until;
  clock_gettime(CLOCK_MONOTONIC, &until);
  until.tv_sec += milliseconds / 1000;
  until.tv_nsec += long(milliseconds % 1000) * 1000000;
  // One carry is enough because both parts were below a second: at 5.9 s, a wait of 250 ms gives
  // 1,150,000,000 ns, carried to 6 s and 150,000,000 ns.
  if (until.tv_nsec >= 1000000000) {
    until.tv_sec++;
    until.tv_nsec -= 1000000000;
  }
  pthread_cond_timedwait(&impl->condition, &lock.Held().impl->mutex, &until);
}

void Condition::NotifyAll() {
  pthread_cond_broadcast(&impl->condition);
}

namespace {

struct StartRecord {
  void (*run)(void*);
  void* context;
};

void* ThreadMain(void* record) {
  // The record is copied and then freed before run, so it does not last as long as the thread's
  // work.
  const StartRecord start = *static_cast<StartRecord*>(record);
  DeleteObject(static_cast<StartRecord*>(record));
  start.run(start.context);
  return nullptr;
}

}  // namespace

bool Thread::Start(void (*run)(void*), void* context) {
  StartRecord* record = NewObject<StartRecord>(StartRecord{run, context});
  if (record == nullptr) return false;
  pthread_t thread;
  if (pthread_create(&thread, nullptr, ThreadMain, record) != 0) {
    // No thread took the record, so it is freed here.
    DeleteObject(record);
    return false;
  }
  handle_ = uintptr_t(thread);
  started_ = true;
  return true;
}

void Thread::Join() {
  if (!started_) return;
  pthread_join(pthread_t(handle_), nullptr);
  // Cleared so that a later Join, such as the destructor's, does nothing.
  started_ = false;
}
