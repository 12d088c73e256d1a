// Array of text strings: virtual-table pointer, elements, count, capacity and
// growth step, as the host reads it in place.
#pragma once

#include <cstddef>

#include "classlib/cstring.h"
#include "classlib/object.h"

class CStringArray : public CObject {
public:
    CStringArray() = default;
    ~CStringArray();
    DECLARE_DELETING_DESTRUCTOR()

    int GetSize() const { return m_nSize; }
    int GetCount() const { return m_nSize; }
    bool IsEmpty() const { return m_nSize == 0; }

    // growBy 0 grows geometrically.
    void SetSize(int newSize, int growBy = -1);
    void RemoveAll() { SetSize(0); }

    const CString& GetAt(int index) const { return m_pData[index]; }
    const CString& operator[](int index) const { return m_pData[index]; }
    CString& ElementAt(int index) { return m_pData[index]; }

    int Add(const CString& text);
    int Add(CString&& text);
    int Append(const CStringArray& other);
    void Copy(const CStringArray& other);

    const CString* GetData() const { return m_pData; }

private:
    // Throws std::bad_alloc; std::bad_array_new_length (a bad_alloc) for a
    // capacity whose bytes cannot be counted in a size_t.
    void Reserve(size_t capacity);

    CString* m_pData = nullptr;
    int m_nSize = 0;
    int m_nMaxSize = 0;
    int m_nGrowBy = 0;
};

static_assert(sizeof(CStringArray) == 20, "the host reads the string array in place");
