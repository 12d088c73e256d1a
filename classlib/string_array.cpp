#include "classlib/string_array.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "classlib/checked_size.h"

// Text strings are one pointer each, so elements move by plain copy.
CStringArray::~CStringArray() { SetSize(0); }

namespace {

// Geometric growth stops where the bytes could no longer be counted.
constexpr size_t kMostElements = std::min<size_t>(INT_MAX, SIZE_MAX / sizeof(CString));

}  // namespace

// Grows by a step or geometrically, but never past what can be counted;
// a capacity beyond that throws before any memory is asked for.
void CStringArray::Reserve(size_t capacity)
{
    if (capacity <= static_cast<size_t>(m_nMaxSize)) return;
    const size_t step = m_nGrowBy > 0 ? static_cast<size_t>(m_nGrowBy) : std::max(m_nMaxSize / 2, 4);
    // With no growth step set, an empty array asked for 1 slot gets 4, and one of 16 asked for 17
    // gets 24.
    const size_t grown = std::max(capacity, std::min(kMostElements, static_cast<size_t>(m_nMaxSize) + step));
    // A throw from these checks or after a failed realloc, which keeps the old block, leaves the
    // array unchanged.
    const size_t bytes = CheckedMultiply(grown, sizeof(CString));
    const int counted = CheckedToInt(grown);
    void* block = std::realloc(static_cast<void*>(m_pData), bytes);
    if (!block) throw std::bad_alloc();
    m_pData = static_cast<CString*>(block);
    m_nMaxSize = counted;
}

void CStringArray::SetSize(int newSize, int growBy)
{
    if (growBy >= 0) m_nGrowBy = growBy;
    if (newSize < 0) newSize = 0;
    if (newSize > m_nSize) {
        Reserve(newSize);
        for (int i = m_nSize; i < newSize; ++i) new (&m_pData[i]) CString();
    } else {
        for (int i = newSize; i < m_nSize; ++i) m_pData[i].~CString();
    }
    m_nSize = newSize;
    // Size 0 also frees the block, which the destructor relies on; RemoveAt keeps the capacity
    // even when nothing is left.
    if (newSize == 0) {
        std::free(m_pData);
        m_pData = nullptr;
        m_nMaxSize = 0;
    }
}

int CStringArray::Add(const CString& text)
{
    CString copy(text);  // text may be an element that moves when we grow
    return Add(std::move(copy));
}

int CStringArray::Add(CString&& text)
{
    Reserve(CheckedAdd(m_nSize, 1));
    new (&m_pData[m_nSize]) CString(std::move(text));
    return m_nSize++;
}

int CStringArray::Append(const CStringArray& other)
{
    const int first = m_nSize;
    // Appended directly to itself, the loop below would never end, as its bound is the count it
    // raises.
    if (this == &other) {
        CStringArray copy;
        copy.Copy(other);
        return Append(copy);
    }
    Reserve(CheckedAdd(m_nSize, other.m_nSize));
    for (int i = 0; i < other.m_nSize; ++i) new (&m_pData[m_nSize++]) CString(other.m_pData[i]);
    return first;
}

void CStringArray::Copy(const CStringArray& other)
{
    if (this == &other) return;
    SetSize(0);
    Append(other);
}

