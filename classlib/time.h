// 32-bit time value: seconds since 1970-01-01 00:00 UTC, as the host reads
// it in the file status. The 32 bits are unsigned: they reach to 2106, and
// no capture holds a time before 1970. Local fields come from the
// platform's time zone.
#pragma once

#include <windows.h>

#include <cstdint>

#include "classlib/cstring.h"

class CTime {
public:
    CTime() = default;
    explicit CTime(int32_t seconds) : m_time(seconds) {}
    // From local date and time fields; an unrepresentable date gives 0.
    CTime(int year, int month, int day, int hour, int minute, int second);
    explicit CTime(const FILETIME& utc);

    static CTime GetCurrentTime();

    // The 32 bits as they are kept and stored.
    int32_t GetTime() const { return m_time; }
    // The seconds they mean, 0 to 4,294,967,295.
    int64_t GetSeconds() const { return static_cast<uint32_t>(m_time); }
    bool ToFileTime(FILETIME& utc) const;

    // Local fields.
    int GetYear() const { return Local().wYear; }
    int GetMonth() const { return Local().wMonth; }
    int GetDay() const { return Local().wDay; }
    int GetHour() const { return Local().wHour; }
    int GetMinute() const { return Local().wMinute; }
    int GetSecond() const { return Local().wSecond; }

    // Local time through a strftime-like format: %Y %m %d %H %M %S %y %%.
    CString Format(const char* format) const;

    bool operator==(CTime other) const { return m_time == other.m_time; }
    bool operator!=(CTime other) const { return m_time != other.m_time; }

private:
    SYSTEMTIME Local() const;

    int32_t m_time = 0;
};

static_assert(sizeof(CTime) == 4, "the file status holds 32-bit times");
