// Objects of the class library that a test host owns and destroys itself,
// through their deleting-destructor slot. A test-only DLL built from the
// module's own sources: the shipped DLL hands out nothing of the kind.
#include <windows.h>

#include <new>

#include "cfgfile/cfg_file_list.h"
#include "tests/support/counted_new.h"

namespace {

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

extern "C" {

long ObjectSourceLiveObjects() { return LiveAllocations(); }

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
