// Field offsets the host relies on, measured on real objects (offsetof is
// only conditionally supported on classes with virtual functions). The
// sizes are the headers' own static_asserts.
#include <gtest/gtest.h>

#include <cstdint>

#include "cfgfile/cfg_file_list.h"
#include "classlib/application.h"
#include "classlib/file.h"
#include "extdll/cfginfo_header.h"
#include "extdll/veskaro_app.h"

namespace {

// Slot 1 destroys an object as its own class only if the class names it.
static_assert(kHasOwnDeletingDestructor<CObject>);
static_assert(kHasOwnDeletingDestructor<CCfgFileData>);
static_assert(kHasOwnDeletingDestructor<CCfgFileList>);
static_assert(kHasOwnDeletingDestructor<CStringArray>);
static_assert(kHasOwnDeletingDestructor<CObList>);
static_assert(kHasOwnDeletingDestructor<CTypedPtrList<CObList, CCfgFileData*>>);
static_assert(kHasOwnDeletingDestructor<CFile>);
static_assert(kHasOwnDeletingDestructor<CException>);
static_assert(kHasOwnDeletingDestructor<CFileException>);
static_assert(kHasOwnDeletingDestructor<CWinApp>);
static_assert(kHasOwnDeletingDestructor<CVeskaroApp>);
// The record offsets below rest on this: m_strFolder sits four bytes after m_strName, which leaves
// no room for a virtual table pointer inside a string.
static_assert(!std::is_polymorphic_v<CString>, "a text string is its pointer alone");

// The difference is taken between byte pointers, so it counts bytes. Both pointers must lie in the
// same live object, or the subtraction has no defined meaning.
ptrdiff_t OffsetOf(const void* object, const void* member)
{
    return static_cast<const uint8_t*>(member) - static_cast<const uint8_t*>(object);
}

TEST(LayoutTest, CfgFileData)
{
    CCfgFileData record;
    EXPECT_EQ(OffsetOf(&record, &record.m_strName), 4);
    EXPECT_EQ(OffsetOf(&record, &record.m_strFolder), 8);
    EXPECT_EQ(OffsetOf(&record, &record.m_nKind), 12);
    // The array fills 20 bytes, from 16 up to 36: its table pointer and the four 4-byte fields
    // that the StringArray test reads at 4, 8, 12 and 16.
    EXPECT_EQ(OffsetOf(&record, &record.m_saLines), 16);
    EXPECT_EQ(OffsetOf(&record, &record.m_pBytes), 36);
    EXPECT_EQ(OffsetOf(&record, &record.m_nByteCount), 40);
    EXPECT_EQ(OffsetOf(&record, &record.m_Status), 44);
}

TEST(LayoutTest, FileStatus)
{
    CFileStatus status;
    // The first time stands at 0 because the struct has no virtual table pointer. Inside a record
    // these offsets shift by 44, so m_size is found at 44 + 12 = 56.
    EXPECT_EQ(OffsetOf(&status, &status.m_ctime), 0);
    EXPECT_EQ(OffsetOf(&status, &status.m_mtime), 4);
    EXPECT_EQ(OffsetOf(&status, &status.m_atime), 8);
    EXPECT_EQ(OffsetOf(&status, &status.m_size), 12);
    EXPECT_EQ(OffsetOf(&status, &status.m_attribute), 16);
    EXPECT_EQ(OffsetOf(&status, &status.m_szFullName), 18);
}

// The array's fields are private: read them as the host does, by offset.
TEST(LayoutTest, StringArray)
{
    CStringArray lines;
    // Two entries make the count exact and force an allocation. The capacity is checked as a lower
    // bound because the array may reserve more than it holds.
    lines.Add(CString("a"));
    lines.Add(CString("b"));
    const auto* raw = reinterpret_cast<const uint8_t*>(&lines);
    EXPECT_EQ(*reinterpret_cast<const CString* const*>(raw + 4), lines.GetData());
    EXPECT_EQ(*reinterpret_cast<const int32_t*>(raw + 8), 2);    // count
    EXPECT_GE(*reinterpret_cast<const int32_t*>(raw + 12), 2);   // capacity
    EXPECT_EQ(*reinterpret_cast<const int32_t*>(raw + 16), 0);   // growth step
}

TEST(LayoutTest, ObjectListAndNodes)
{
    CCfgFileList list;
    auto* first = new CCfgFileData;
    auto* second = new CCfgFileData;
    list.AddTail(first);
    list.AddTail(second);

    EXPECT_EQ(OffsetOf(&list, &list.m_list), 4);
    // From here the offsets count from the inner list, not from the CCfgFileList around it: the
    // head pointer at 4 is 8 bytes into the outer object.
    const auto* raw = reinterpret_cast<const uint8_t*>(&list.m_list);
    const auto* head = *reinterpret_cast<const CObList::CNode* const*>(raw + 4);
    const auto* tail = *reinterpret_cast<const CObList::CNode* const*>(raw + 8);
    EXPECT_EQ(*reinterpret_cast<const int32_t*>(raw + 12), 2);   // count
    EXPECT_NE(*reinterpret_cast<void* const*>(raw + 20), nullptr);  // block chain
    EXPECT_EQ(*reinterpret_cast<const int32_t*>(raw + 24), 10);  // block size

    // Node: next, previous, data.
    const auto* node = reinterpret_cast<const uint8_t*>(head);
    // With two nodes the head's next is the tail and its previous is null, so swapping the two
    // links would fail both checks.
    EXPECT_EQ(*reinterpret_cast<const void* const*>(node + 0), tail);
    EXPECT_EQ(*reinterpret_cast<const void* const*>(node + 4), nullptr);
    EXPECT_EQ(*reinterpret_cast<CCfgFileData* const*>(node + 8), first);
    EXPECT_EQ(*reinterpret_cast<CCfgFileData* const*>(reinterpret_cast<const uint8_t*>(tail) + 8), second);
}

TEST(LayoutTest, ResultHeader)
{
    CFGINFO_HEADER header = {};
    EXPECT_EQ(OffsetOf(&header, &header.kind), 4);
    // The reserved area runs for 16 bytes, up to the list field at 24. Shortening it would move
    // that field.
    EXPECT_EQ(OffsetOf(&header, &header.reserved), 8);
    EXPECT_EQ(OffsetOf(&header, &header.list), 24);
}

}  // namespace
