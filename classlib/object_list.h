// Doubly linked list of object pointers, its nodes carved from blocks:
// virtual-table pointer, head, tail, count, free-node chain, block chain and
// block size, as the host reads it in place.
#pragma once

#include "classlib/object.h"

// Opaque face of CNode: a POSITION is a node's address, null past either end, and good only until
// that node is removed.
struct __POSITION {};
using POSITION = __POSITION*;

class CObList : public CObject {
public:
    struct CNode {
        CNode* pNext;
        CNode* pPrev;
        CObject* data;
    };

    explicit CObList(int blockSize = 10);
    ~CObList();
    DECLARE_DELETING_DESTRUCTOR()

    int GetCount() const { return m_nCount; }
    bool IsEmpty() const { return m_nCount == 0; }

    // GetHead, GetTail and both end removals need a non-empty list: the end pointer is followed
    // without a null check.
    CObject*& GetHead() { return m_pNodeHead->data; }
    CObject*& GetTail() { return m_pNodeTail->data; }

    POSITION AddHead(CObject* element);
    POSITION AddTail(CObject* element);
    CObject* RemoveHead();
    CObject* RemoveTail();
    void RemoveAt(POSITION position);
    void RemoveAll();

    POSITION GetHeadPosition() const { return reinterpret_cast<POSITION>(m_pNodeHead); }
    POSITION GetTailPosition() const { return reinterpret_cast<POSITION>(m_pNodeTail); }
    // Needs a non-null position; returns its element and moves position on, to null after the
    // last.
    static CObject*& GetNext(POSITION& position);
    static CObject*& GetPrev(POSITION& position);
    static CObject*& GetAt(POSITION position) { return reinterpret_cast<CNode*>(position)->data; }
    POSITION Find(const CObject* element, POSITION startAfter = nullptr) const;

private:
    // Header of one block. The nodes follow it directly, the first at offset 4 and the second at
    // 16.
    struct CPlex {
        CPlex* pNext;
        CNode* Nodes() { return reinterpret_cast<CNode*>(this + 1); }
    };

    CNode* NewNode(CNode* prev, CNode* next);
    void FreeNode(CNode* node);

    CNode* m_pNodeHead = nullptr;
    CNode* m_pNodeTail = nullptr;
    int m_nCount = 0;
    // Chained through pNext alone; a free node's other fields are stale.
    CNode* m_pNodeFree = nullptr;
    CPlex* m_pBlocks = nullptr;
    int m_nBlockSize;
};

// Seven 4-byte slots: the virtual-table pointer and six fields.
static_assert(sizeof(CObList) == 28, "the host reads the object list in place");
static_assert(sizeof(CObList::CNode) == 12, "node: next, previous, data");

// Type-safe face over a pointer list; adds no fields.
template <class BaseList, class Type>
class CTypedPtrList : public BaseList {
public:
    explicit CTypedPtrList(int blockSize = 10) : BaseList(blockSize) {}
    // Needed although no field is added: the inherited slot would destroy the object as BaseList.
    DECLARE_DELETING_DESTRUCTOR()

    Type& GetHead() { return reinterpret_cast<Type&>(BaseList::GetHead()); }
    // Refers to the stored pointer itself, so assigning through it changes the list. Reading that
    // CObject pointer as Type holds only where the CObject base sits at the very start of the
    // object.
    Type& GetTail() { return reinterpret_cast<Type&>(BaseList::GetTail()); }
    Type RemoveHead() { return static_cast<Type>(BaseList::RemoveHead()); }
    Type RemoveTail() { return static_cast<Type>(BaseList::RemoveTail()); }
    POSITION AddHead(Type element) { return BaseList::AddHead(element); }
    POSITION AddTail(Type element) { return BaseList::AddTail(element); }
    static Type& GetNext(POSITION& position) { return reinterpret_cast<Type&>(BaseList::GetNext(position)); }
    static Type& GetPrev(POSITION& position) { return reinterpret_cast<Type&>(BaseList::GetPrev(position)); }
    static Type& GetAt(POSITION position) { return reinterpret_cast<Type&>(BaseList::GetAt(position)); }
};
