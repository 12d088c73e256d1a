/*
 * Destroys the list's records, or replaces them with deep copies.
 */
#include "cfgfile/cfg_file_list.h"

#include <memory>

void CCfgFileList::RemoveAll()
{
    while (!m_list.IsEmpty()) DeleteObject(m_list.RemoveHead());
}

// Each copy stays with its unique_ptr until AddTail returns, so a throw frees it.
CCfgFileList& CCfgFileList::operator=(const CCfgFileList& source)
{
    // RemoveAll would otherwise destroy the records to be copied.
    if (&source == this) return *this;
    RemoveAll();
    for (POSITION position = source.GetHeadPosition(); position;) {
        auto copy = std::make_unique<CCfgFileData>();
        copy->CopyFrom(*GetNext(position));
        m_list.AddTail(copy.get());
        copy.release();
    }
    return *this;
}
