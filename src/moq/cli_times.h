// Times as moq shows them.
#pragma once

#include <string>

#include "fs/archive_time.h"

// An archive's local time as ISO 8601 in UTC: "2024-05-01T12:30:00Z", with
// seven decimals of a second when the time has a fraction. Empty for an
// absent time or fields that form no date.
std::string IsoUtcTime(const ArchiveTime& time);
