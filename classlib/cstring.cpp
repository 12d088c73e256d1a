#include "classlib/cstring.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "classlib/checked_size.h"
#include "classlib/string_pool.h"

namespace {

// The one empty text every empty string points to; never counted or freed.
struct EmptyStringBlock {
    CStringData header;
    char text[4];
};
const EmptyStringBlock g_emptyString = {{-1, 0, 0}, {0, 0, 0, 0}};

// Never written: its count of -1 keeps every writer off it.
char* EmptyText() { return const_cast<char*>(g_emptyString.text); }

int LengthOf(const char* text) { return text ? CheckedToInt(std::strlen(text)) : 0; }

}  // namespace

CString::CString() noexcept : m_pchData(EmptyText()) {}

CString::CString(const CString& other) noexcept : m_pchData(other.m_pchData)
{
    if (GetData()->nRefs >= 0) InterlockedIncrement(&GetData()->nRefs);
}

CString::CString(CString&& other) noexcept : m_pchData(other.m_pchData)
{
    // The reference passes over without touching the count, and other is left valid and empty, so
    // its destructor frees nothing.
    other.m_pchData = EmptyText();
}

CString::CString(const char* text) : m_pchData(EmptyText()) { AssignCopy(text, LengthOf(text)); }

CString::CString(const char* text, int length) : m_pchData(EmptyText())
{
    AssignCopy(text, text && length > 0 ? length : 0);
}

CString::CString(char ch, int repeat) : m_pchData(EmptyText())
{
    if (repeat > 0) {
        AllocBuffer(repeat);
        std::memset(m_pchData, ch, repeat);
    }
}

CString::~CString() { Release(GetData()); }

void CString::Release(CStringData* data) noexcept
{
    if (data->nRefs < 0) return;  // the shared empty text
    // A sole owner is the string being let go: no other string can take a
    // share of it meanwhile, so it needs no locked decrement.
    if (data->nRefs == 1 || InterlockedDecrement(&data->nRefs) <= 0) FreeStringData(data);
}

// The text is left unset apart from its closing NUL; the caller fills all length bytes or corrects
// nDataLength, as GetBuffer does.
void CString::AllocBuffer(int length)
{
    if (length == 0) {
        m_pchData = EmptyText();
        return;
    }
    CStringData* data = AllocateStringData(length);
    data->nRefs = 1;
    data->nDataLength = length;
    data->data()[length] = '\0';
    m_pchData = data->data();
}

void CString::AssignCopy(const char* text, int length)
{
    if (length == 0) {
        Empty();
        return;
    }
    // text may lie inside our own buffer: keep the old block until copied.
    CStringData* old = GetData();
    // Only a sole owner with enough room writes in place; the empty text's count of -1 fails the
    // test too. memmove is needed because the text may overlap the buffer, as when a string is
    // assigned its own tail.
    if (old->nRefs == 1 && length <= old->nAllocLength) {
        std::memmove(m_pchData, text, length);
    } else {
        AllocBuffer(length);
        std::memcpy(m_pchData, text, length);
        Release(old);
    }
    GetData()->nDataLength = length;
    m_pchData[length] = '\0';
}

void CString::CopyBeforeWrite()
{
    CStringData* data = GetData();
    if (data->nRefs > 1) {
        AllocBuffer(data->nDataLength);
        std::memcpy(m_pchData, data->data(), data->nDataLength + 1);
        Release(data);
    }
}

void CString::Empty()
{
    Release(GetData());
    m_pchData = EmptyText();
}

CString& CString::operator=(const CString& other)
{
    if (m_pchData != other.m_pchData) {
        CStringData* theirs = other.GetData();
        if (theirs->nRefs >= 0) InterlockedIncrement(&theirs->nRefs);
        Release(GetData());
        m_pchData = other.m_pchData;
    }
    return *this;
}

CString& CString::operator=(CString&& other) noexcept
{
    // The test is on the object, not the text: when two strings share a block with count 2,
    // releasing ours leaves 1, which is the reference taken over from other.
    if (this != &other) {
        Release(GetData());
        m_pchData = other.m_pchData;
        other.m_pchData = EmptyText();
    }
    return *this;
}

CString& CString::operator=(const char* text)
{
    AssignCopy(text, LengthOf(text));
    return *this;
}

// Doubles the capacity so that repeated appends stay linear; the doubling
// stops at the largest length, the length needed is checked.
void CString::Append(const char* text, int length)
{
    if (length <= 0) return;
    CStringData* data = GetData();
    const int oldLength = data->nDataLength;
    const int newLength = CheckedToInt(CheckedAdd(oldLength, length));
    if (data->nRefs != 1 || newLength > data->nAllocLength) {
        int capacity = newLength;
        // Twice INT_MAX is 4294967294, which still fits a 32-bit size_t, so the multiplication
        // itself does not refuse. With 10 bytes in a full block of 10, adding 3 needs 13 and gets
        // 20; a shared or empty string gets exactly the length needed.
        const size_t doubled = std::min<size_t>(CheckedMultiply(oldLength, 2), INT_MAX);
        if (data->nRefs == 1 && doubled > static_cast<size_t>(capacity)) capacity = static_cast<int>(doubled);
        CStringData* grown = AllocateStringData(capacity);
        grown->nRefs = 1;
        std::memcpy(grown->data(), data->data(), oldLength);
        std::memcpy(grown->data() + oldLength, text, length);  // text may be ours: copy first
        m_pchData = grown->data();
        Release(data);
    } else {
        std::memmove(m_pchData + oldLength, text, length);
    }
    GetData()->nDataLength = newLength;
    m_pchData[newLength] = '\0';
}

CString& CString::operator+=(const CString& other)
{
    // In that case keep raises the count to 2, so Append takes a new block and the source text
    // stays whole while it is copied.
    const CString keep(other);  // other may be this string
    Append(keep.m_pchData, keep.GetLength());
    return *this;
}

CString& CString::operator+=(const char* text)
{
    Append(text, LengthOf(text));
    return *this;
}

CString& CString::operator+=(char ch)
{
    Append(&ch, 1);
    return *this;
}

void CString::SetAt(int index, char ch)
{
    CopyBeforeWrite();
    m_pchData[index] = ch;
}

int CString::Compare(const char* text) const { return std::strcmp(m_pchData, text ? text : ""); }

bool CString::operator==(const CString& other) const
{
    return GetLength() == other.GetLength() && std::memcmp(m_pchData, other.m_pchData, GetLength()) == 0;
}

CString CString::Mid(int first, int count) const
{
    const int length = GetLength();
    // Clamping makes any range valid: on "abcde", Mid(3, 10) has 2 bytes left after position 3 and
    // gives "de". Comparing count with length - first avoids the overflow that first + count could
    // meet.
    if (first < 0) first = 0;
    if (count < 0) count = 0;
    if (first > length) first = length;
    if (count > length - first) count = length - first;
    if (first == 0 && count == length) return *this;
    return CString(m_pchData + first, count);
}

CString CString::Mid(int first) const { return Mid(first, GetLength() - (first < 0 ? 0 : first)); }

CString CString::Left(int count) const { return Mid(0, count); }

CString CString::Right(int count) const
{
    const int length = GetLength();
    if (count > length) count = length;
    if (count < 0) count = 0;
    return Mid(length - count, count);
}

int CString::Find(char ch, int start) const
{
    if (start < 0 || start >= GetLength()) return -1;
    const void* hit = std::memchr(m_pchData + start, static_cast<unsigned char>(ch), GetLength() - start);
    return hit ? static_cast<int>(static_cast<const char*>(hit) - m_pchData) : -1;
}

int CString::Find(const char* text, int start) const
{
    // A start equal to the length is allowed here, unlike in the search for a char, so an empty
    // text is found at the end: Find("", 5) on "abcde" gives 5.
    if (start < 0 || start > GetLength() || !text) return -1;
    const char* hit = std::strstr(m_pchData + start, text);
    return hit ? static_cast<int>(hit - m_pchData) : -1;
}

void CString::FormatV(const char* format, va_list args)
{
    va_list measure;
    // vsnprintf uses up its argument list, so the measuring pass runs on a copy and args stays
    // fresh for the writing pass.
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0) {
        Empty();
        return;
    }
    // Written to a separate string because an argument may point into this one's text, which the
    // move then releases.
    CString result;
    result.AllocBuffer(length);
    std::vsnprintf(result.m_pchData, static_cast<size_t>(length) + 1, format, args);
    *this = std::move(result);
}

void CString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::MakeUpper()
{
    // Also keeps the in-place conversion off the shared empty text, which CopyBeforeWrite would
    // not replace.
    if (IsEmpty()) return;
    CopyBeforeWrite();
    CharUpperBuffA(m_pchData, static_cast<DWORD>(GetLength()));
}

char* CString::GetBuffer(int minLength)
{
    if (minLength < 0) minLength = 0;
    CStringData* data = GetData();
    // Writing needs a block that is ours alone and large enough. Do not copy the string until
    // ReleaseBuffer: a copy would share the block and change with the writes.
    if (data->nRefs > 1 || data->nRefs < 0 || minLength > data->nAllocLength) {
        const int length = data->nDataLength;
        const int capacity = minLength > length ? minLength : length;
        if (capacity == 0) {
            // Callers may write the NUL at index 0: hand out a real block.
            CStringData* block = AllocateStringData(0);
            block->nRefs = 1;
            block->nDataLength = 0;
            block->data()[0] = '\0';
            Release(data);
            m_pchData = block->data();
            return m_pchData;
        }
        CString grown;
        grown.AllocBuffer(capacity);
        std::memcpy(grown.m_pchData, m_pchData, length + 1);
        // AllocBuffer set the length to the full capacity; only the old text counts until
        // ReleaseBuffer.
        grown.GetData()->nDataLength = length;
        *this = std::move(grown);
    }
    return m_pchData;
}

void CString::ReleaseBuffer(int newLength)
{
    CStringData* data = GetData();
    if (data->nRefs < 0) return;
    // Without a given length the text ends at its first NUL, searched for no further than the
    // capacity.
    if (newLength < 0) newLength = static_cast<int>(strnlen(m_pchData, data->nAllocLength));
    if (newLength > data->nAllocLength) newLength = data->nAllocLength;
    data->nDataLength = newLength;
    m_pchData[newLength] = '\0';
}

char* CString::GetBufferSetLength(int newLength)
{
    char* buffer = GetBuffer(newLength);
    ReleaseBuffer(newLength < 0 ? 0 : newLength);
    return buffer;
}

CString operator+(const CString& a, const CString& b)
{
    // The copy shares a's block, so appending finds it shared and builds a new one, leaving a
    // unchanged.
    CString result(a);
    result += b;
    return result;
}

CString operator+(const CString& a, const char* b)
{
    CString result(a);
    result += b;
    return result;
}

CString operator+(const char* a, const CString& b)
{
    CString result(a);
    result += b;
    return result;
}
