// A host built with the platform's usual object model, reading and calling
// VESKARO.DLL as the interface states: it loads the module, drives the
// exports, walks the result through veskaro_interface.h alone, calls the
// base slots of every object, and destroys objects it owns through their
// deleting destructor. No C runtime: kernel32 only.
//   host.exe VESKARO.DLL object_source.dll
// Prints what it read; exit code 0 when every check held.
#include "tests/foreign_host/veskaro_interface.h"

using namespace veskaro;

// ---- the few kernel32 functions the host needs ----

typedef void* HANDLE;
typedef void* HMODULE;
typedef int BOOL;
typedef unsigned long DWORD;
typedef int(__stdcall* FARPROC)();

extern "C" {
__declspec(dllimport) HMODULE __stdcall LoadLibraryA(const char* name);
__declspec(dllimport) FARPROC __stdcall GetProcAddress(HMODULE module, const char* name);
__declspec(dllimport) BOOL __stdcall FreeLibrary(HMODULE module);
__declspec(dllimport) HANDLE __stdcall GetStdHandle(DWORD which);
__declspec(dllimport) BOOL __stdcall WriteFile(HANDLE file, const void* buffer, DWORD count, DWORD* written,
                                               void* overlapped);
__declspec(dllimport) const char* __stdcall GetCommandLineA();
__declspec(dllimport) DWORD __stdcall GetLastError();
__declspec(dllimport) __declspec(noreturn) void __stdcall ExitProcess(unsigned code);

// What the compiler may call for copies and clears, without a C runtime.
void* memcpy(void* target, const void* source, size_t count)
{
    // A plain forward byte copy, so a target that starts inside the source region would read bytes
    // already overwritten. A count of 0 touches nothing and still returns the target.
    auto* to = static_cast<unsigned char*>(target);
    auto* from = static_cast<const unsigned char*>(source);
    while (count--) *to++ = *from++;
    return target;
}
void* memset(void* target, int value, size_t count)
{
    auto* to = static_cast<unsigned char*>(target);
    while (count--) *to++ = static_cast<unsigned char>(value);
    return target;
}
}

// Calls a slot that takes one stack argument as this object model does: this
// in ECX, the argument pushed, the callee pops it. Stores the slot's EAX in
// *returned and returns ESP after the call minus ESP before the push plus
// the argument's four bytes: 0 when the callee popped exactly its argument.
extern "C" __attribute__((naked)) int __cdecl CallSlotWithArgument(const void* object, unsigned slotOffset,
                                                                   unsigned argument, unsigned* returned)
{
    // ESI keeps the stack pointer from before the push, and a callee must preserve ESI, so the
    // difference taken after the call shows what the slot popped: 0 for four bytes, -4 if it left
    // the argument in place. The slot's EAX is stored first because the subtraction then reuses
    // EAX. ESP is restored from ESI whatever the difference, so a slot that pops the wrong amount
    // gives a failed check rather than a broken return.
    __asm__ volatile(
        "pushl %ebp\n\t"
        "movl %esp, %ebp\n\t"
        "pushl %esi\n\t"
        "movl 8(%ebp), %ecx\n\t"      // this
        "movl (%ecx), %eax\n\t"       // the table
        "movl 12(%ebp), %edx\n\t"
        "movl (%eax,%edx), %eax\n\t"  // the slot
        "movl %esp, %esi\n\t"
        "pushl 16(%ebp)\n\t"          // the argument
        "calll *%eax\n\t"
        "movl 20(%ebp), %edx\n\t"
        "movl %eax, (%edx)\n\t"
        "movl %esp, %eax\n\t"
        "subl %esi, %eax\n\t"
        "movl %esi, %esp\n\t"
        "popl %esi\n\t"
        "popl %ebp\n\t"
        "retl\n\t");
}

namespace {

const DWORD kStdOutput = static_cast<DWORD>(-11);

// ---- output ----

size_t Length(const char* text)
{
    size_t n = 0;
    while (text[n]) ++n;
    return n;
}

// The loop stops at the first difference or at the end of a, and the last comparison then decides:
// "ab" against "abc" compares the terminator with 'c' and gives false.
bool Equal(const char* a, const char* b)
{
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

bool SameBytes(const void* a, const void* b, size_t count)
{
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    for (size_t i = 0; i < count; ++i)
        if (x[i] != y[i]) return false;
    return true;
}

// Takes an explicit count, so callers can print a single digit, a pair of hex digits or a bounded
// field that has no terminator after it.
void Out(const char* text, size_t count)
{
    DWORD written = 0;
    WriteFile(GetStdHandle(kStdOutput), text, static_cast<DWORD>(count), &written, nullptr);
}
void Out(const char* text) { Out(text, Length(text)); }

void OutNumber(long value)
{
    char digits[16];
    int n = 0;
    // The negation is done in unsigned arithmetic because the most negative long has no positive
    // counterpart: -2147483648 becomes 2147483648 without overflow. That is ten digits, well
    // within the buffer.
    unsigned long magnitude = value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    // Digits come out lowest first and are printed from the end of the buffer: 120 is stored as
    // '0', '2', '1'. Testing after the body makes a value of 0 still produce one digit.
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0) Out("-");
    while (n) Out(&digits[--n], 1);
}

void OutHex(const uint8* bytes, int count)
{
    static const char kDigits[] = "0123456789abcdef";
    for (int i = 0; i < count; ++i) {
        const char pair[2] = {kDigits[bytes[i] >> 4], kDigits[bytes[i] & 15]};
        Out(pair, 2);
    }
}

// Failures counted over the whole run. Check only adds to it and returns, so code that would
// dereference or call a bad pointer needs its own test after the check.
int g_failures = 0;

void Check(bool holds, const char* what)
{
    if (holds) return;
    ++g_failures;
    Out("FAILED: ");
    Out(what);
    Out("\n");
}

// ---- the command line: program, then arguments, quotes around spaces ----

const char* NextArgument(const char*& cursor, char* buffer, size_t size)
{
    while (*cursor == ' ' || *cursor == '\t') ++cursor;
    // Null means that only blanks, or nothing, were left. The cursor is the caller's and moves
    // past each word read, so the arguments have to be taken in order.
    if (!*cursor) return nullptr;
    size_t n = 0;
    bool quoted = false;
    for (; *cursor && (quoted || (*cursor != ' ' && *cursor != '\t')); ++cursor) {
        // Quotes are dropped and only switch whether blanks end the word, so "C:\My Files\a.dll"
        // in quotes arrives as one path without them. A backslash has no special meaning here. A
        // word too long for the buffer is cut to size - 1 characters, but the cursor still passes
        // all of it, so the next call starts at the next argument.
        if (*cursor == '"') quoted = !quoted;
        else if (n + 1 < size) buffer[n++] = *cursor;
    }
    buffer[n] = 0;
    return buffer;
}

template <class Function>
Function Export(HMODULE module, const char* name)
{
    // A missing export is reported under its own name and comes back as null, so the caller must
    // look at g_failures before calling it. The cast checks nothing: Function has to match the
    // export's real signature and calling convention.
    FARPROC address = GetProcAddress(module, name);
    Check(address != nullptr, name);
    return reinterpret_cast<Function>(address);
}

// ---- reading the result in place ----

bool IsSoundText(const CString& text)
{
    // The header lies in the 12 bytes directly before the characters. The stored length must agree
    // with the distance to the first zero, so "owned.ini" needs a length of 9 and a capacity of at
    // least 9, and a text with a zero inside it fails.
    const CStringData* data = text.GetData();
    return text.c_str() && data->nDataLength == static_cast<int>(Length(text.c_str())) &&
           (data->nRefs == -1 || data->nRefs >= 1) && data->nAllocLength >= data->nDataLength;
}

void ReadRecord(const CCfgFileData& record)
{
    Check(IsSoundText(record.m_strName) && IsSoundText(record.m_strFolder), "record texts");
    Check(record.m_strName.GetLength() > 0, "record name");
    const int folderLength = record.m_strFolder.GetLength();
    // The empty folder is let through first, since folderLength - 1 would otherwise index before
    // the text.
    Check(folderLength == 0 || record.m_strFolder.c_str()[folderLength - 1] != '\\', "folder without backslash");
    Check(record.m_nKind >= kCfgFileError && record.m_nKind <= kCfgFileUnicode, "record kind");
    // Only these two kinds carry raw bytes. They need a non-null pointer even when the count is 0,
    // while an error or text record must have a null pointer and a count of 0.
    const bool holdsBytes = record.m_nKind == kCfgFileBinary || record.m_nKind == kCfgFileUnicode;
    Check(holdsBytes ? record.m_pBytes != nullptr : record.m_pBytes == nullptr, "bytes of the kind");
    Check(record.m_nByteCount >= 0 && (holdsBytes || record.m_nByteCount == 0), "byte count");
    const CStringArray& lines = record.m_saLines;
    Check(lines.m_nSize >= 0 && lines.m_nSize <= lines.m_nMaxSize && (lines.m_nSize == 0 || lines.m_pData),
          "line array");
    const CFileStatus& status = record.m_Status;
    Check(status._m_padding == 0, "status padding");
    // The scan is bounded by the field, so a path without a terminator ends at 260 and fails the
    // check instead of running into the next memory. The same length is used for printing below.
    size_t pathLength = 0;
    while (pathLength < sizeof status.m_szFullName && status.m_szFullName[pathLength]) ++pathLength;
    Check(pathLength < sizeof status.m_szFullName, "full path ends within its field");

    Out("record ");
    Out(record.m_strName.c_str());
    Out("\n folder ");
    Out(record.m_strFolder.c_str());
    Out("\n kind ");
    OutNumber(record.m_nKind);
    Out(" lines ");
    OutNumber(lines.GetSize());
    Out(" bytes ");
    OutNumber(record.m_nByteCount);
    Out("\n status size ");
    OutNumber(status.m_size);
    Out(" attribute ");
    OutNumber(status.m_attribute);
    Out(" mtime ");
    OutNumber(status.m_mtime);
    Out(" path ");
    Out(status.m_szFullName, pathLength);
    Out("\n");
    for (int i = 0; i < lines.GetSize(); ++i) {
        Check(IsSoundText(lines.GetAt(i)), "line text");
        Out(" line ");
        Out(lines.GetAt(i).c_str());
        Out("\n");
    }
    if (record.m_pBytes) {
        Out(" data ");
        OutHex(record.m_pBytes, record.m_nByteCount < 64 ? record.m_nByteCount : 64);
        Out("\n");
    }
}

// The nodes from the head on, linked both ways, as many as the count says.
int WalkList(const CCfgFileList& list, const CCfgFileData** records, int capacity)
{
    const CObList& nodes = list.m_list;
    Check(nodes.m_nBlockSize == 10, "list block size");
    // Counts every node, including those that no longer fit in records, so the comparison with the
    // list's own count covers the whole list. With 300 nodes and a capacity of 256, 300 is checked
    // and 256 is returned.
    int n = 0;
    const CObList::CNode* previous = nullptr;
    for (const CObList::CNode* node = nodes.m_pNodeHead; node; node = node->pNext) {
        Check(node->pPrev == previous, "node links back");
        if (n < capacity) records[n] = static_cast<const CCfgFileData*>(node->data);
        previous = node;
        ++n;
    }
    // For an empty list previous is still null, so the tail must be null as well.
    Check(previous == nodes.m_pNodeTail, "tail node");
    Check(n == nodes.GetCount(), "node count");
    return n < capacity ? n : capacity;
}

// ---- the base slots change nothing ----

// What an object's slots 0 and 2 must leave alone: its own bytes and, for
// a record, its line array's elements.
struct Snapshot {
    // Sized for the record, the largest object passed in; for the list only its first 32 bytes are
    // filled and compared.
    unsigned char object[sizeof(CCfgFileData)];
    // Addresses of the elements, not their characters: a change here means that the array's
    // storage moved or its size changed. Elements past the 64th are not tracked.
    const CString* lines[64];
};

void Take(Snapshot& shot, const CObject* object, size_t size, const CStringArray* lines)
{
    memcpy(shot.object, static_cast<const void*>(object), size);
    // Unused entries must be zero, because Unchanged compares the whole array whatever the number
    // of lines.
    memset(shot.lines, 0, sizeof shot.lines);
    for (int i = 0; lines && i < lines->GetSize() && i < 64; ++i) shot.lines[i] = &lines->GetAt(i);
}

bool Unchanged(const Snapshot& before, const CObject* object, size_t size, const CStringArray* lines)
{
    Snapshot after;
    Take(after, object, size, lines);
    return SameBytes(before.object, after.object, size) && SameBytes(before.lines, after.lines, sizeof after.lines);
}

unsigned char g_archive[64];  // the base's Serialize does not look at it

void CallBaseSlots(CObject* object, size_t size, const CStringArray* lines)
{
    static Snapshot before;
    Take(before, object, size, lines);

    const CRuntimeClass* runtimeClass = object->GetRuntimeClass();
    Check(runtimeClass && Equal(runtimeClass->m_lpszClassName, "CObject"), "slot 0 gives the base's run-time class");
    Check(runtimeClass && runtimeClass->m_nObjectSize == sizeof(CObject), "the base's object size");
    // The same slot is reached once by a virtual call and once through CObjectSlots; equal results
    // show that the spelled-out table matches the one the compiler uses.
    Check(SlotsOf(object).GetRuntimeClass(object) == runtimeClass, "slot 0 through the table");

    CArchive& archive = *reinterpret_cast<CArchive*>(g_archive);
    object->Serialize(archive);
    unsigned returned = 0;
    // Serialize has already run once as a virtual call; this second call by hand is what measures
    // the stack. The slot returns nothing, so returned is not looked at.
    const int moved = CallSlotWithArgument(object, offsetof(CObjectSlots, Serialize),
                                           reinterpret_cast<unsigned>(&archive), &returned);
    Check(moved == 0, "slot 2 pops its argument");
    Check(Unchanged(before, object, size, lines), "slots 0 and 2 change nothing");
}

// ---- destroying objects the host owns ----

struct ObjectSource {
    long (*LiveObjects)();
    CCfgFileData* (*MakeRecord)(void* storage);
    CCfgFileList* (*MakeList)(int count);
    CStringArray* (*MakeLines)();
};

// Memory for records built in place. Two blocks below use it in turn, so the first must have
// destroyed its record before the second builds another.
alignas(8) unsigned char g_storage[sizeof(CCfgFileData)];

void DestroyOwnedObjects(const ObjectSource& source)
{
    // The baseline for all later counts. Each block has to come back to it, or the comparisons in
    // the following blocks fail too.
    const long live = source.LiveObjects();
    int rows = 0;

    {  // slot 1, flags 0, called by hand: destroyed, the memory still ours
        CCfgFileData* record = source.MakeRecord(g_storage);
        // These headers can still be read after the record is gone, because the object source's
        // shared texts hold a reference of their own. That reference makes the name's count 2, and
        // the line's 3, as the record holds the line twice.
        const CStringData* name = record->m_strName.GetData();
        const CStringData* line = record->m_saLines.GetAt(0).GetData();
        Check(name->nRefs == 2 && line->nRefs == 3, "a made record shares its texts");
        unsigned returned = 0;
        const int moved = CallSlotWithArgument(record, offsetof(CObjectSlots, DeletingDestructor), 0, &returned);
        Check(moved == 0, "slot 1 pops its flags");
        Check(returned == reinterpret_cast<unsigned>(record), "slot 1 returns this");
        Check(name->nRefs == 1 && line->nRefs == 1, "flags 0 destroy the record");
        Check(source.LiveObjects() == live, "flags 0 free nothing");
        ++rows;
    }
    {  // the same, as this object model spells it
        CCfgFileData* record = source.MakeRecord(g_storage);
        const CStringData* name = record->m_strName.GetData();
        record->~CCfgFileData();
        Check(name->nRefs == 1 && source.LiveObjects() == live, "an explicit destructor call destroys, frees nothing");
        ++rows;
    }
    {  // slot 1, flags 1, by hand
        CCfgFileData* record = source.MakeRecord(nullptr);
        const CStringData* name = record->m_strName.GetData();
        Check(source.LiveObjects() == live + 1, "a record on the heap");
        unsigned returned = 0;
        const int moved = CallSlotWithArgument(record, offsetof(CObjectSlots, DeletingDestructor),
                                               kDeleteObjectMemory, &returned);
        // The record's memory is already freed here, so only its address is compared.
        Check(moved == 0 && returned == reinterpret_cast<unsigned>(record), "slot 1 with flags 1: popped, this");
        Check(name->nRefs == 1 && source.LiveObjects() == live, "flags 1 destroy and free the record");
        ++rows;
    }
    {  // delete through a base pointer
        CCfgFileData* record = source.MakeRecord(nullptr);
        const CStringData* name = record->m_strName.GetData();
        const CStringData* line = record->m_saLines.GetAt(0).GetData();
        CObject* base = record;
        // The virtual destructor goes through slot 1 with the free flag set, so the code that
        // releases the memory is the DLL's that allocated it. The host has no heap of its own.
        delete base;
        Check(name->nRefs == 1 && line->nRefs == 1 && source.LiveObjects() == live,
              "delete through CObject destroys and frees the record");
        ++rows;
    }
    {  // a list and its records
        CCfgFileList* list = source.MakeList(3);
        const CCfgFileData* first = list->m_list.Head();
        const CStringData* name = first->m_strName.GetData();
        // The name is held by the shared text and three records, giving 4; the live count rises by
        // 4 for the list object plus three records.
        Check(list->m_list.GetCount() == 3 && name->nRefs == 4, "a made list of three records");
        Check(source.LiveObjects() == live + 4, "the list and its records on the heap");
        delete list;
        Check(name->nRefs == 1 && source.LiveObjects() == live, "deleting the list destroys its records");
        ++rows;
    }
    {  // a string array, through its base
        CStringArray* lines = source.MakeLines();
        const CStringData* line = lines->GetAt(0).GetData();
        Check(line->nRefs == 2, "a made string array");
        delete static_cast<CObject*>(lines);
        Check(line->nRefs == 1 && source.LiveObjects() == live, "deleting the string array");
        ++rows;
    }
    Out("owned objects destroyed: ");
    OutNumber(rows);
    Out("\n");
}

int Run(const char* dllPath, const char* sourcePath)
{
    HMODULE dll = LoadLibraryA(dllPath);
    if (!dll) {
        Out("LoadLibraryA of the module failed, error ");
        OutNumber(static_cast<long>(GetLastError()));
        Out("\n");
        return 1;
    }
    auto start = Export<StartDLLFunction>(dll, "StartDLL");
    auto stop = Export<StopDLLFunction>(dll, "StopDLL");
    auto version = Export<GetExtDLLVersionFunction>(dll, "GetExtDLLVersion");
    auto capture = Export<GetCfgFileInfoFunction>(dll, "GetCfgFileInfo");
    // Any missing export ends the run here, before a null function pointer could be called.
    if (g_failures) return 1;

    start();
    const char* text = version();
    // The second call must return the same pointer, not merely equal text.
    Check(Equal(text, "3.20.10.23") && version() == text, "version text");
    Out("version ");
    Out(text);
    Out("\n");

    CFGINFO_HEADER* header = capture();
    Check(header != nullptr, "result header");
    if (!header) return 1;
    Check(header->size == 28 && header->kind == kCfgInfoHeaderKind, "header size and kind");
    Check(!header->reserved[0] && !header->reserved[1] && !header->reserved[2] && !header->reserved[3],
          "reserved words");
    Check(header->list != nullptr, "header list");
    if (!header->list) return 1;

    CCfgFileList& list = *header->list;
    static const CCfgFileData* records[256];
    const int count = WalkList(list, records, 256);
    Out("records ");
    OutNumber(count);
    Out("\n");
    for (int i = 0; i < count; ++i) ReadRecord(*records[i]);

    CallBaseSlots(&list, sizeof list, nullptr);
    for (int i = 0; i < count; ++i) {
        auto* record = const_cast<CCfgFileData*>(records[i]);
        CallBaseSlots(record, sizeof *record, &record->m_saLines);
    }
    // Walking again checks that links, tail and count survived the slot calls.
    Check(WalkList(list, records, 256) == count, "the list after the slot calls");
    // The last use of the header, list and records has to come before this point: their virtual
    // tables lie in the module that is about to be released.
    stop();
    FreeLibrary(dll);

    HMODULE sourceDll = LoadLibraryA(sourcePath);
    Check(sourceDll != nullptr, "object source");
    if (!sourceDll) return 1;
    ObjectSource source;
    source.LiveObjects = Export<long (*)()>(sourceDll, "ObjectSourceLiveObjects");
    source.MakeRecord = Export<CCfgFileData* (*)(void*)>(sourceDll, "ObjectSourceMakeRecord");
    source.MakeList = Export<CCfgFileList* (*)(int)>(sourceDll, "ObjectSourceMakeList");
    source.MakeLines = Export<CStringArray* (*)()>(sourceDll, "ObjectSourceMakeLines");
    // The count is cumulative, so a failed check on the first module also skips the destruction
    // tests, not just a missing export of this one.
    if (g_failures) return 1;
    DestroyOwnedObjects(source);
    FreeLibrary(sourceDll);
    return g_failures ? 1 : 0;
}

}  // namespace

extern "C" void __cdecl HostMain()
{
    // There is no C runtime to split the arguments or to return to, so the command line is parsed
    // here and every path ends in ExitProcess. The program's own name is read first only to move
    // the cursor past it.
    const char* cursor = GetCommandLineA();
    static char program[1024], dllPath[1024], sourcePath[1024];
    NextArgument(cursor, program, sizeof program);
    const char* dll = NextArgument(cursor, dllPath, sizeof dllPath);
    const char* source = dll ? NextArgument(cursor, sourcePath, sizeof sourcePath) : nullptr;
    if (!source) {
        Out("usage: host VESKARO.DLL object_source.dll\n");
        ExitProcess(2);
    }
    const int status = Run(dll, source);
    Out(status == 0 && g_failures == 0 ? "all checks held\n" : "some checks failed\n");
    ExitProcess(status == 0 && g_failures == 0 ? 0 : 1);
}
