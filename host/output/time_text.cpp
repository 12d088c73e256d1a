/*
 * Writes times as ISO 8601 text with a zone offset. LocalIsoTime starts from UTC seconds and
 * LocalFieldsIsoTime from local fields; each has Windows convert to the other side, takes the
 * difference as the offset and passes it with the local fields to IsoTimeText. Since the offset
 * comes from the same conversion as the fields, the two agree.
 */
#include "host/output/time_text.h"

#include <cstdio>

namespace {

constexpr int64_t kUnixEpochIntervals = 116444736000000000LL;  // 100 ns from 1601 to 1970
constexpr int64_t kIntervalsPerSecond = 10000000LL;
constexpr int64_t kIntervalsPerMinute = 60 * kIntervalsPerSecond;

int64_t Intervals(const FILETIME& time)
{
    // The high half is widened before the shift, because shifting a 32-bit DWORD by 32 is
    // undefined.
    return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

// The offset of a local time from its UTC time, in whole minutes.
long OffsetMinutes(const FILETIME& local, const FILETIME& utc)
{
    return static_cast<long>((Intervals(local) - Intervals(utc)) / kIntervalsPerMinute);
}

}  // namespace

std::string IsoOffsetText(long offsetMinutes)
{
    // Split as a positive number, since / and % would each carry the minus sign: -330 gives 330,
    // then 5 and 30, so "-05:30".
    const long magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char text[16];
    std::snprintf(text, sizeof text, "%c%02ld:%02ld", offsetMinutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
    return text;
}

std::string IsoTimeText(const SYSTEMTIME& local, long offsetMinutes)
{
    char text[40];
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u", local.wYear, local.wMonth, local.wDay, local.wHour,
                  local.wMinute, local.wSecond);
    return text + IsoOffsetText(offsetMinutes);
}

std::string LocalIsoTime(int64_t utcSeconds)
{
    // Not through the class library's 32-bit time: a linker's time stamp
    // is unsigned and runs past 2038.
    const int64_t intervals = kUnixEpochIntervals + utcSeconds * kIntervalsPerSecond;
    FILETIME utc, local;
    utc.dwLowDateTime = static_cast<DWORD>(intervals);
    utc.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(intervals) >> 32);
    SYSTEMTIME fields;
    // When Windows cannot convert the time, the caller still gets text: the bare number of
    // seconds.
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &fields)) return std::to_string(utcSeconds);
    return IsoTimeText(fields, OffsetMinutes(local, utc));
}

std::string LocalFieldsIsoTime(const SYSTEMTIME& local)
{
    FILETIME localTime, utc;
    if (!SystemTimeToFileTime(&local, &localTime) || !LocalFileTimeToFileTime(&localTime, &utc)) return std::string();
    return IsoTimeText(local, OffsetMinutes(localTime, utc));
}
