// VESKARO.DLL as a host of the platform's usual object model sees it: the
// result header, the captured-file list and record, the file status, and the
// class library's string, string array and object list, declared from the
// interface alone and read in place. Header only: the host calls the
// objects' virtual functions through their tables and links none of them.
#pragma once

#if !defined(_MSC_VER) || !defined(_M_IX86)
#error "the host's view is built with the platform's usual object model, 32-bit x86"
#endif

#include <stddef.h>

namespace veskaro {

typedef int int32;
typedef unsigned int uint32;
typedef unsigned char uint8;

// ---- base object ----

struct CRuntimeClass {
    const char* m_lpszClassName;
    int m_nObjectSize;
    unsigned m_wSchema;
    const CRuntimeClass* m_pBaseClass;
};

class CArchive;  // only passed on to Serialize

// Three virtual slots; the destructor is the deleting destructor of this
// object model (slot 1, flags argument).
class CObject {
public:
    virtual const CRuntimeClass* GetRuntimeClass() const;
    virtual ~CObject();
    virtual void Serialize(CArchive& archive);
};

// The same table spelled out, as the module fills it.
struct CObjectSlots {
    const CRuntimeClass*(__thiscall* GetRuntimeClass)(const CObject* self);
    CObject*(__thiscall* DeletingDestructor)(CObject* self, unsigned flags);  // bit 0: free the memory
    void(__thiscall* Serialize)(CObject* self, CArchive* archive);
};
const unsigned kDeleteObjectMemory = 1;

inline const CObjectSlots& SlotsOf(const CObject* object)
{
    return **reinterpret_cast<const CObjectSlots* const*>(object);
}

// ---- text string ----

struct CStringData {
    long nRefs;  // -1: the shared empty text
    int nDataLength;
    int nAllocLength;
};

class CString {
public:
    const char* c_str() const { return m_pchData; }
    const CStringData* GetData() const { return reinterpret_cast<const CStringData*>(m_pchData) - 1; }
    int GetLength() const { return GetData()->nDataLength; }

    char* m_pchData;
};

// ---- string array ----

class CStringArray : public CObject {
public:
    int GetSize() const { return m_nSize; }
    const CString& GetAt(int index) const { return m_pData[index]; }

    CString* m_pData;
    int m_nSize;
    int m_nMaxSize;
    int m_nGrowBy;
};

// ---- object list ----

class CObList : public CObject {
public:
    struct CNode {
        CNode* pNext;
        CNode* pPrev;
        CObject* data;
    };

    int GetCount() const { return m_nCount; }

    CNode* m_pNodeHead;
    CNode* m_pNodeTail;
    int m_nCount;
    CNode* m_pNodeFree;
    void* m_pBlocks;
    int m_nBlockSize;
};

// Adds no fields.
template <class BaseList, class Type>
class CTypedPtrList : public BaseList {
public:
    Type Head() const { return BaseList::m_pNodeHead ? static_cast<Type>(BaseList::m_pNodeHead->data) : 0; }
};

// ---- captured files ----

struct CFileStatus {
    int32 m_ctime;  // seconds since 1970, UTC
    int32 m_mtime;
    int32 m_atime;
    int32 m_size;
    uint8 m_attribute;
    uint8 _m_padding;
    char m_szFullName[260];
};

enum CfgFileKind { kCfgFileError = 0, kCfgFileText = 1, kCfgFileBinary = 2, kCfgFileUnicode = 3 };

class CCfgFileData : public CObject {
public:
    CString m_strName;
    CString m_strFolder;
    int32 m_nKind;
    CStringArray m_saLines;
    uint8* m_pBytes;
    int32 m_nByteCount;
    CFileStatus m_Status;
};

class CCfgFileList : public CObject {
public:
    CTypedPtrList<CObList, CCfgFileData*> m_list;
};

const uint32 kCfgInfoHeaderKind = 0x88000000u;

struct CFGINFO_HEADER {
    uint32 size;  // 28
    uint32 kind;  // kCfgInfoHeaderKind when list is set
    uint32 reserved[4];
    CCfgFileList* list;
};

// The exports: C calling convention, no arguments.
typedef void (*StartDLLFunction)();
typedef void (*StopDLLFunction)();
typedef const char* (*GetExtDLLVersionFunction)();
typedef CFGINFO_HEADER* (*GetCfgFileInfoFunction)();

// ---- the layout as the interface gives it ----

#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Winvalid-offsetof"  // classes with virtual functions, laid out by this object model

static_assert(sizeof(CObjectSlots) == 3 * sizeof(void*), "three virtual slots");
static_assert(offsetof(CObjectSlots, GetRuntimeClass) == 0, "slot 0: run-time class");
static_assert(offsetof(CObjectSlots, DeletingDestructor) == 4, "slot 1: deleting destructor");
static_assert(offsetof(CObjectSlots, Serialize) == 8, "slot 2: serialisation");
static_assert(sizeof(CObject) == 4, "the object header is the table pointer alone");

static_assert(sizeof(CFGINFO_HEADER) == 28, "result header");
static_assert(offsetof(CFGINFO_HEADER, kind) == 4, "kind");
static_assert(offsetof(CFGINFO_HEADER, reserved) == 8, "four reserved words");
static_assert(offsetof(CFGINFO_HEADER, list) == 24, "list pointer");

static_assert(sizeof(CString) == 4, "one text pointer");
static_assert(sizeof(CStringData) == 12, "reference count, length, capacity before the text");

static_assert(sizeof(CStringArray) == 20, "string array");
static_assert(offsetof(CStringArray, m_pData) == 4, "elements");
static_assert(offsetof(CStringArray, m_nSize) == 8, "count");
static_assert(offsetof(CStringArray, m_nMaxSize) == 12, "capacity");
static_assert(offsetof(CStringArray, m_nGrowBy) == 16, "growth step");

static_assert(sizeof(CObList) == 28, "object list");
static_assert(offsetof(CObList, m_pNodeHead) == 4, "head node");
static_assert(offsetof(CObList, m_pNodeTail) == 8, "tail node");
static_assert(offsetof(CObList, m_nCount) == 12, "count");
static_assert(offsetof(CObList, m_pNodeFree) == 16, "free-node chain");
static_assert(offsetof(CObList, m_pBlocks) == 20, "block chain");
static_assert(offsetof(CObList, m_nBlockSize) == 24, "block size");
static_assert(sizeof(CObList::CNode) == 12, "node");
static_assert(offsetof(CObList::CNode, pNext) == 0, "next node");
static_assert(offsetof(CObList::CNode, pPrev) == 4, "previous node");
static_assert(offsetof(CObList::CNode, data) == 8, "record pointer");
static_assert(sizeof(CTypedPtrList<CObList, CCfgFileData*>) == 28, "the typed list adds no fields");

static_assert(sizeof(CFileStatus) == 280, "file status");
static_assert(offsetof(CFileStatus, m_ctime) == 0, "creation time");
static_assert(offsetof(CFileStatus, m_mtime) == 4, "modification time");
static_assert(offsetof(CFileStatus, m_atime) == 8, "access time");
static_assert(offsetof(CFileStatus, m_size) == 12, "size");
static_assert(offsetof(CFileStatus, m_attribute) == 16, "attribute");
static_assert(offsetof(CFileStatus, _m_padding) == 17, "padding");
static_assert(offsetof(CFileStatus, m_szFullName) == 18, "full path");

static_assert(sizeof(CCfgFileData) == 324, "captured-file record");
static_assert(offsetof(CCfgFileData, m_strName) == 4, "name");
static_assert(offsetof(CCfgFileData, m_strFolder) == 8, "folder");
static_assert(offsetof(CCfgFileData, m_nKind) == 12, "kind");
static_assert(offsetof(CCfgFileData, m_saLines) == 16, "lines");
static_assert(offsetof(CCfgFileData, m_pBytes) == 36, "bytes");
static_assert(offsetof(CCfgFileData, m_nByteCount) == 40, "byte count");
static_assert(offsetof(CCfgFileData, m_Status) == 44, "status");

static_assert(sizeof(CCfgFileList) == 32, "captured-file list");
static_assert(offsetof(CCfgFileList, m_list) == 4, "object list after the table pointer");

#pragma clang diagnostic pop

}  // namespace veskaro
