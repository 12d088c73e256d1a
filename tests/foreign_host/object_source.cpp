// Objects of the class library that a test host owns and destroys itself,
// through their deleting-destructor slot. A test-only DLL built from the
// module's own sources: the shipped DLL hands out nothing of the kind.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "cfgfile/cfg_file_list.h"

namespace {

// Objects made with new and not yet freed.
long g_liveObjects = 0;

// Texts every record made here shares, so that a host sees a record's
// destructor give its references back.
const CString& SharedName()
{
    static const CString text("owned.ini");
    return text;
}
const CString& SharedLine()
{
    static const CString text("key=value");
    return text;
}

void Fill(CCfgFileData& record)
{
    record.m_strName = SharedName();
    record.m_strFolder = "C:\\owned";
    record.m_nKind = kCfgFileText;
    record.m_saLines.Add(SharedLine());
    record.m_saLines.Add(SharedLine());
}

}  // namespace

void* operator new(size_t size)
{
    void* block = std::malloc(size ? size : 1);
    if (!block) throw std::bad_alloc();
    ++g_liveObjects;
    return block;
}
static void Release(void* block) noexcept
{
    if (block) --g_liveObjects;
    std::free(block);
}
void operator delete(void* block) noexcept { Release(block); }
void operator delete(void* block, size_t) noexcept { Release(block); }

extern "C" {

long ObjectSourceLiveObjects() { return g_liveObjects; }

// A record in 324 bytes of the caller's (destroyed with flags 0, the memory
// staying the caller's), or on the heap when storage is null.
CCfgFileData* ObjectSourceMakeRecord(void* storage)
{
    CCfgFileData* record = storage ? new (storage) CCfgFileData : new CCfgFileData;
    Fill(*record);
    return record;
}

CCfgFileList* ObjectSourceMakeList(int count)
{
    auto* list = new CCfgFileList;
    for (int i = 0; i < count; ++i) list->AddTail(ObjectSourceMakeRecord(nullptr));
    return list;
}

CStringArray* ObjectSourceMakeLines()
{
    auto* lines = new CStringArray;
    lines->Add(SharedLine());
    return lines;
}

}  // extern "C"
