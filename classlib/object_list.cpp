/*
 * Links elements through nodes carved from malloc'd blocks, so an insertion allocates only when no
 * free node is left. NewNode takes a node off the free chain and the add methods link it in; the
 * remove methods unlink a node and pass it to FreeNode, which puts it back on the chain. Blocks
 * are given back only together, when the list becomes empty or is destroyed. The objects pointed
 * to are never deleted here.
 */
#include "classlib/object_list.h"

#include <cstdlib>
#include <new>

#include "classlib/checked_size.h"

// A size of zero or less becomes 10, so a new block holds at least one node.
CObList::CObList(int blockSize) : m_nBlockSize(blockSize > 0 ? blockSize : 10) {}

CObList::~CObList() { RemoveAll(); }

CObList::CNode* CObList::NewNode(CNode* prev, CNode* next)
{
    if (m_pNodeFree == nullptr) {
        // With 4-byte pointers and a block size of 10 this is 4 + 10 * 12 = 124 bytes.
        const size_t bytes = CheckedAdd(sizeof(CPlex), CheckedMultiply(m_nBlockSize, sizeof(CNode)));
        auto* block = static_cast<CPlex*>(std::malloc(bytes));
        // Thrown before any link or count changes, so the list stays as it was.
        if (!block) throw std::bad_alloc();
        block->pNext = m_pBlocks;
        m_pBlocks = block;
        // Chain the new nodes in address order so they are used front to back.
        CNode* node = block->Nodes() + m_nBlockSize - 1;
        for (int i = m_nBlockSize - 1; i >= 0; --i, --node) {
            node->pNext = m_pNodeFree;
            m_pNodeFree = node;
        }
    }
    CNode* node = m_pNodeFree;
    m_pNodeFree = node->pNext;
    node->pPrev = prev;
    node->pNext = next;
    node->data = nullptr;
    ++m_nCount;
    return node;
}

// Callers read what they need from the node first: giving up the last one frees its block too.
void CObList::FreeNode(CNode* node)
{
    node->pNext = m_pNodeFree;
    m_pNodeFree = node;
    if (--m_nCount == 0) RemoveAll();  // an empty list gives its blocks back
}

POSITION CObList::AddHead(CObject* element)
{
    CNode* node = NewNode(nullptr, m_pNodeHead);
    node->data = element;
    if (m_pNodeHead) m_pNodeHead->pPrev = node;
    else m_pNodeTail = node;
    m_pNodeHead = node;
    return reinterpret_cast<POSITION>(node);
}

POSITION CObList::AddTail(CObject* element)
{
    CNode* node = NewNode(m_pNodeTail, nullptr);
    node->data = element;
    if (m_pNodeTail) m_pNodeTail->pNext = node;
    else m_pNodeHead = node;
    m_pNodeTail = node;
    return reinterpret_cast<POSITION>(node);
}

CObject* CObList::RemoveHead()
{
    CNode* old = m_pNodeHead;
    CObject* element = old->data;
    m_pNodeHead = old->pNext;
    if (m_pNodeHead) m_pNodeHead->pPrev = nullptr;
    else m_pNodeTail = nullptr;
    FreeNode(old);
    return element;
}

CObject* CObList::RemoveTail()
{
    CNode* old = m_pNodeTail;
    CObject* element = old->data;
    m_pNodeTail = old->pPrev;
    if (m_pNodeTail) m_pNodeTail->pNext = nullptr;
    else m_pNodeHead = nullptr;
    FreeNode(old);
    return element;
}

void CObList::RemoveAt(POSITION position)
{
    CNode* old = reinterpret_cast<CNode*>(position);
    // A node at an end has no neighbour on that side, so the end pointer moves instead of a
    // neighbour's link.
    if (old == m_pNodeHead) m_pNodeHead = old->pNext;
    else old->pPrev->pNext = old->pNext;
    if (old == m_pNodeTail) m_pNodeTail = old->pPrev;
    else old->pNext->pPrev = old->pPrev;
    FreeNode(old);
}

void CObList::RemoveAll()
{
    m_nCount = 0;
    m_pNodeHead = m_pNodeTail = m_pNodeFree = nullptr;
    while (m_pBlocks) {
        CPlex* next = m_pBlocks->pNext;
        std::free(m_pBlocks);
        m_pBlocks = next;
    }
}

CObject*& CObList::GetNext(POSITION& position)
{
    CNode* node = reinterpret_cast<CNode*>(position);
    // Moved on before the return, so the caller may remove the node just visited and carry on; the
    // returned reference dies with that node.
    position = reinterpret_cast<POSITION>(node->pNext);
    return node->data;
}

CObject*& CObList::GetPrev(POSITION& position)
{
    CNode* node = reinterpret_cast<CNode*>(position);
    position = reinterpret_cast<POSITION>(node->pPrev);
    return node->data;
}

POSITION CObList::Find(const CObject* element, POSITION startAfter) const
{
    // Begins after startAfter, so passing the previous result finds the next duplicate.
    CNode* node = startAfter ? reinterpret_cast<CNode*>(startAfter)->pNext : m_pNodeHead;
    for (; node; node = node->pNext) {
        if (node->data == element) return reinterpret_cast<POSITION>(node);
    }
    return nullptr;
}
