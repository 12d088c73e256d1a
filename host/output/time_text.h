// Times the host prints itself (diff's status lines, fileinfo, the pages),
// in one format: ISO 8601 with the zone offset, "2026-12-22T19:42:49+09:00".
// The module's report keeps its own layout.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// "+09:00" for local time 540 minutes ahead of UTC, "-05:30", "+00:00".
std::string IsoOffsetText(long offsetMinutes);

// Local date and time fields with their offset from UTC (local minus UTC).
std::string IsoTimeText(const SYSTEMTIME& local, long offsetMinutes);

// Seconds since 1970 (UTC) in this machine's local time, converted as the
// report's date line converts them.
std::string LocalIsoTime(int64_t utcSeconds);

// Local fields, as a file's MS-DOS date gives them; empty when they name no
// time.
std::string LocalFieldsIsoTime(const SYSTEMTIME& local);
