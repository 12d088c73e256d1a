// The library's 8-bit text string: one pointer to NUL-terminated text in the
// ANSI code page, preceded by its reference count, length and capacity.
// Copies share the text until one of them is changed.
#pragma once

#include <cstdarg>
#include <cstddef>

struct CStringData {
    long nRefs;        // -1 marks the shared empty text, never freed
    int nDataLength;   // bytes, without the NUL
    int nAllocLength;  // bytes the text may hold, without the NUL

    char* data() { return reinterpret_cast<char*>(this + 1); }
};

class CString {
public:
    CString() noexcept;
    CString(const CString& other) noexcept;
    CString(CString&& other) noexcept;
    CString(const char* text);  // null gives the empty text
    CString(const char* text, int length);
    CString(char ch, int repeat = 1);
    ~CString();

    CString& operator=(const CString& other);
    CString& operator=(CString&& other) noexcept;
    CString& operator=(const char* text);
    CString& operator+=(const CString& other);
    CString& operator+=(const char* text);
    CString& operator+=(char ch);

    int GetLength() const { return GetData()->nDataLength; }
    bool IsEmpty() const { return GetLength() == 0; }
    void Empty();
    operator const char*() const { return m_pchData; }
    const char* c_str() const { return m_pchData; }
    char GetAt(int index) const { return m_pchData[index]; }
    char operator[](int index) const { return m_pchData[index]; }
    void SetAt(int index, char ch);

    int Compare(const char* text) const;
    bool operator==(const char* text) const { return Compare(text) == 0; }
    bool operator!=(const char* text) const { return Compare(text) != 0; }
    bool operator==(const CString& other) const;
    bool operator!=(const CString& other) const { return !(*this == other); }

    CString Left(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Right(int count) const;
    // Byte searches; callers that must respect double-byte text use the
    // helpers of util/.
    int Find(char ch, int start = 0) const;
    int Find(const char* text, int start = 0) const;

    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* format, va_list args);
    void MakeUpper();  // double-byte aware, through the platform

    // Writable text of at least minLength bytes; ReleaseBuffer ends it.
    char* GetBuffer(int minLength);
    void ReleaseBuffer(int newLength = -1);
    char* GetBufferSetLength(int newLength);

    // Number of strings sharing this text (-1 for the shared empty text).
    long GetRefCount() const { return GetData()->nRefs; }

private:
    CStringData* GetData() const { return reinterpret_cast<CStringData*>(m_pchData) - 1; }
    void AllocBuffer(int length);
    void AssignCopy(const char* text, int length);
    void Append(const char* text, int length);
    void CopyBeforeWrite();
    static void Release(CStringData* data) noexcept;

    char* m_pchData;
};

static_assert(sizeof(CString) == 4, "a text string is one pointer");
static_assert(sizeof(CStringData) == 12, "count, length and capacity precede the text");

CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, const char* b);
CString operator+(const char* a, const CString& b);
