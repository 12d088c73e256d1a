// Base object of the class library: run-time class, destructor and
// serialisation, in this slot order, as the host expects of every record.
//
// The host is built by the platform's usual compiler, whose object model
// gives a class one destructor slot: a deleting destructor that takes flags (bit 0: free the
// memory too), is called __thiscall (the callee pops the flags) and returns
// this. A virtual C++ destructor would take two slots here and move
// Serialize, so the destructor is not virtual: slot 1 is DeletingDestructor,
// and every class names its own with DECLARE_DELETING_DESTRUCTOR(). Deleting
// through a base pointer goes through that slot (DeleteObject).
#pragma once

#include <type_traits>

class CArchive;
class CObject;

struct CRuntimeClass {
    const char* m_lpszClassName;
    int m_nObjectSize;
    unsigned m_wSchema;
    const CRuntimeClass* m_pBaseClass;

    bool IsDerivedFrom(const CRuntimeClass* base) const;
};

// Bit 0 of the deleting destructor's flags.
constexpr unsigned kDeleteObjectMemory = 1;

// Slot 1 of the class it is written in: destroys the object as that class
// and frees it when the flags ask for it.
#define DECLARE_DELETING_DESTRUCTOR()                                                   \
    CObject* __attribute__((thiscall)) DeletingDestructor(unsigned flags) override     \
    {                                                                                   \
        return CObject::Destroy(this, flags);                                           \
    }

class CObject {
public:
    static const CRuntimeClass classCObject;

    virtual const CRuntimeClass* GetRuntimeClass() const;
    virtual CObject* __attribute__((thiscall)) DeletingDestructor(unsigned flags);
    virtual void Serialize(CArchive& archive);

    bool IsKindOf(const CRuntimeClass* runtimeClass) const;

    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

protected:
    CObject() = default;
    // Not virtual and not public: an object is deleted through slot 1.
    ~CObject() = default;

    template <class Class>
    static CObject* Destroy(Class* object, unsigned flags)
    {
        CObject* self = object;
        object->Class::~Class();
        if (flags & kDeleteObjectMemory) ::operator delete(static_cast<void*>(object));
        return self;
    }
};

// Whether a class wrote DECLARE_DELETING_DESTRUCTOR() itself: one that
// inherits the slot would be destroyed as its base.
template <class Class>
constexpr bool kHasOwnDeletingDestructor =
    std::is_same_v<decltype(&Class::DeletingDestructor), CObject* (Class::*)(unsigned)>;

// delete for any object of the library, through its deleting destructor.
inline void DeleteObject(CObject* object)
{
    if (object) object->DeletingDestructor(kDeleteObjectMemory);
}
