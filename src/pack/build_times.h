// Which times an archive stores, and the ceiling that makes rebuilds from
// unchanged inputs give the same bytes: with a ceiling (SOURCE_DATE_EPOCH),
// no stored time is later than it, so touching or copying the inputs after
// that moment changes nothing in the archive.
#pragma once

#include "fs/archive_time.h"

struct TimePolicy {
  bool accessTimes = false;  // last access changes with every read: off unless asked
  bool clamped = false;
  FileTime ceiling = 0;      // with clamped: the latest time stored, UTC
};

// SOURCE_DATE_EPOCH's value: decimal seconds since 1970-01-01 UTC, nothing
// else around them. False for anything else (empty, a sign, spaces, or a
// date past the year 9999).
bool ParseSourceDateEpoch(const char* value, FileTime& out);

// Applies the policy to the times found on disk: drops the access time
// unless asked for, and lowers every present time above the ceiling to it.
void ApplyTimePolicy(const TimePolicy& policy, ArchiveTime& mtime, ArchiveTime& ctime, ArchiveTime& atime);
