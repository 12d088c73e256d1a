// Binary file over a Win32 handle. Failures throw CFileException, except
// Open, which reports through its result and an optional exception record.
#pragma once

#include <windows.h>

#include "classlib/cstring.h"
#include "classlib/file_exception.h"
#include "classlib/file_status.h"
#include "classlib/object.h"
#include "classlib/unique_resource.h"

class CFile : public CObject {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
    };
    enum SeekPosition { begin = FILE_BEGIN, current = FILE_CURRENT, end = FILE_END };

    CFile() = default;
    CFile(const char* fileName, UINT openFlags);  // throws on failure
    ~CFile() = default;
    DECLARE_DELETING_DESTRUCTOR()

    bool Open(const char* fileName, UINT openFlags, CFileException* error = nullptr);
    // Takes over a handle opened elsewhere (a file with no name to open it
    // by again, such as one deleted once closed); fileName names it in
    // exceptions.
    void Attach(UniqueFileHandle file, const char* fileName);
    void Close();
    void Abort() noexcept;  // closes, ignoring failures

    UINT Read(void* buffer, UINT count);
    void Write(const void* buffer, UINT count);
    void Flush();
    LONG Seek(LONG offset, UINT from);
    DWORD GetLength() const;

    bool IsOpen() const { return m_hFile.IsValid(); }
    HANDLE GetHandle() const { return m_hFile.Get(); }
    const CString& GetFilePath() const { return m_strFileName; }

    // Status of the open file: times, size, attributes and absolute path.
    bool GetStatus(CFileStatus& status) const;
    static bool GetStatus(const char* fileName, CFileStatus& status);
    // Puts the times of status on the open file (the creation and access
    // times where they are set, the write time always).
    void SetTimes(const CFileStatus& status);
    // Puts attributes and times on a closed file.
    static void SetStatus(const char* fileName, const CFileStatus& status);
    static void Remove(const char* fileName);

private:
    [[noreturn]] void ThrowLastError() const;

    UniqueFileHandle m_hFile;
    CString m_strFileName;  // the absolute path
};
