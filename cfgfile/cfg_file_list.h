// The ordered list of captured records that a result header points to. The
// list owns its records.
#pragma once

#include "cfgfile/cfg_file_data.h"
#include "classlib/object_list.h"

class CCfgFileList final : public CObject {
public:
    CCfgFileList() : m_list(10) {}
    ~CCfgFileList() { RemoveAll(); }
    DECLARE_DELETING_DESTRUCTOR()

    // Destroys every record, head first.
    void RemoveAll();
    // Replaces the records by deep copies of the source's; a list assigned
    // to itself stays as it is.
    CCfgFileList& operator=(const CCfgFileList& source);

    void Render(CStringArray& lines, int width) const;
    int WriteToArchive(CArchive& archive) const;
    int LoadFromArchive(CArchive& archive);

    void AddTail(CCfgFileData* record) { m_list.AddTail(record); }
    int GetCount() const { return m_list.GetCount(); }
    bool IsEmpty() const { return m_list.IsEmpty(); }
    POSITION GetHeadPosition() const { return m_list.GetHeadPosition(); }
    static CCfgFileData* GetNext(POSITION& position) { return CTypedPtrList<CObList, CCfgFileData*>::GetNext(position); }

    CTypedPtrList<CObList, CCfgFileData*> m_list;
};

static_assert(sizeof(CCfgFileList) == 32, "the host reads the list in place");
