// The exception the file and archive classes throw, with a cause that
// callers decide on and the Win32 error it came from.
#pragma once

#include <windows.h>

#include "classlib/cstring.h"
#include "classlib/object.h"

class CException : public CObject {
public:
    DECLARE_DELETING_DESTRUCTOR()
};

class CFileException : public CException {
public:
    enum Cause {
        none,
        generic,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile,
    };

    explicit CFileException(int cause = none, LONG osError = -1, const char* fileName = nullptr)
        : m_cause(cause), m_lOsError(osError), m_strFileName(fileName)
    {
    }
    CFileException(const CFileException& other)
        : CException(), m_cause(other.m_cause), m_lOsError(other.m_lOsError), m_strFileName(other.m_strFileName)
    {
    }
    DECLARE_DELETING_DESTRUCTOR()

    // Win32 error to cause.
    static int OsErrorToException(LONG osError);
    [[noreturn]] static void ThrowOsError(LONG osError, const char* fileName = nullptr);
    [[noreturn]] static void Throw(int cause, LONG osError = -1, const char* fileName = nullptr);

    // Name of a cause, for messages: "fileNotFound" and so on.
    static const char* CauseName(int cause);
    // Why it failed, in words for the user: "the disk is full".
    const char* Reason() const;
    // The words for a Win32 error that has its own, or null: a caller
    // with more to say than a cause's words (Windows's own text) says it
    // where this is null.
    static const char* OsErrorText(LONG osError);

    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;
};
