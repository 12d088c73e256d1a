#include "classlib/time.h"

#include <cstdio>

namespace {

// 100 ns intervals between 1601-01-01 and 1970-01-01.
constexpr int64_t kUnixEpochIntervals = 116444736000000000LL;
constexpr int64_t kIntervalsPerSecond = 10000000LL;

int64_t ToInt64(const FILETIME& ft)
{
    return static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

FILETIME FromInt64(int64_t value)
{
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(value);
    ft.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(value) >> 32);
    return ft;
}

int32_t SecondsFromFileTime(const FILETIME& utc)
{
    const int64_t seconds = (ToInt64(utc) - kUnixEpochIntervals) / kIntervalsPerSecond;
    if (seconds < 0 || seconds > UINT32_MAX) return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(seconds));
}

}  // namespace

CTime::CTime(int year, int month, int day, int hour, int minute, int second)
{
    SYSTEMTIME local = {};
    local.wYear = static_cast<WORD>(year);
    local.wMonth = static_cast<WORD>(month);
    local.wDay = static_cast<WORD>(day);
    local.wHour = static_cast<WORD>(hour);
    local.wMinute = static_cast<WORD>(minute);
    local.wSecond = static_cast<WORD>(second);
    FILETIME localFt, utcFt;
    // If either call fails, as for month 13, m_time keeps its initial 0. The platform applies the
    // daylight-saving offset in force now, not the one of the given date; Local does the same in
    // reverse.
    if (SystemTimeToFileTime(&local, &localFt) && LocalFileTimeToFileTime(&localFt, &utcFt)) {
        m_time = SecondsFromFileTime(utcFt);
    }
}

CTime::CTime(const FILETIME& utc) : m_time(SecondsFromFileTime(utc)) {}

CTime CTime::GetCurrentTime()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return CTime(now);
}

bool CTime::ToFileTime(FILETIME& utc) const
{
    utc = FromInt64(kUnixEpochIntervals + GetSeconds() * kIntervalsPerSecond);
    return true;
}

SYSTEMTIME CTime::Local() const
{
    FILETIME utc, local;
    SYSTEMTIME fields = {};
    ToFileTime(utc);
    if (FileTimeToLocalFileTime(&utc, &local)) FileTimeToSystemTime(&local, &fields);
    return fields;
}

CString CTime::Format(const char* format) const
{
    const SYSTEMTIME t = Local();
    CString out;
    char field[8];
    for (const char* p = format; *p; ++p) {
        // A lone % at the end is copied as it is; taking it as a field would step past the NUL.
        if (*p != '%' || p[1] == '\0') {
            out += *p;
            continue;
        }
        ++p;
        int value = -1;
        int digits = 2;
        switch (*p) {
        case 'Y': value = t.wYear; digits = 4; break;
        case 'y': value = t.wYear % 100; break;
        case 'm': value = t.wMonth; break;
        case 'd': value = t.wDay; break;
        case 'H': value = t.wHour; break;
        case 'M': value = t.wMinute; break;
        case 'S': value = t.wSecond; break;
        // Here continue goes on with the for loop, so the number formatting below is skipped.
        case '%': out += '%'; continue;
        default: out += '%'; out += *p; continue;
        }
        std::snprintf(field, sizeof field, "%0*d", digits, value);
        out += field;
    }
    return out;
}
