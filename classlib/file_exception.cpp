#include "classlib/file_exception.h"

#include <iterator>

namespace {

struct ErrorCause {
    LONG osError;
    int cause;
};

// Win32 errors that name a cause of their own; every other error is generic.
constexpr ErrorCause kErrorCauses[] = {
    {ERROR_FILE_NOT_FOUND, CFileException::fileNotFound},
    {ERROR_PATH_NOT_FOUND, CFileException::badPath},
    {ERROR_TOO_MANY_OPEN_FILES, CFileException::tooManyOpenFiles},
    {ERROR_ACCESS_DENIED, CFileException::accessDenied},
    {ERROR_INVALID_HANDLE, CFileException::invalidFile},
    {ERROR_INVALID_DRIVE, CFileException::badPath},
    {ERROR_CURRENT_DIRECTORY, CFileException::removeCurrentDir},
    {ERROR_NO_MORE_FILES, CFileException::directoryFull},
    {ERROR_WRITE_PROTECT, CFileException::accessDenied},
    {ERROR_BAD_UNIT, CFileException::hardIO},
    {ERROR_NOT_READY, CFileException::hardIO},
    {ERROR_BAD_COMMAND, CFileException::hardIO},
    {ERROR_CRC, CFileException::hardIO},
    {ERROR_BAD_LENGTH, CFileException::badSeek},
    {ERROR_SEEK, CFileException::badSeek},
    {ERROR_NOT_DOS_DISK, CFileException::invalidFile},
    {ERROR_SECTOR_NOT_FOUND, CFileException::badSeek},
    {ERROR_WRITE_FAULT, CFileException::hardIO},
    {ERROR_READ_FAULT, CFileException::hardIO},
    {ERROR_GEN_FAILURE, CFileException::hardIO},
    {ERROR_SHARING_VIOLATION, CFileException::sharingViolation},
    {ERROR_LOCK_VIOLATION, CFileException::lockViolation},
    {ERROR_WRONG_DISK, CFileException::badPath},
    {ERROR_SHARING_BUFFER_EXCEEDED, CFileException::tooManyOpenFiles},
    {ERROR_HANDLE_EOF, CFileException::endOfFile},
    {ERROR_HANDLE_DISK_FULL, CFileException::diskFull},
    {ERROR_BAD_NETPATH, CFileException::badPath},
    {ERROR_NETWORK_ACCESS_DENIED, CFileException::accessDenied},
    {ERROR_BAD_NET_NAME, CFileException::badPath},
    {ERROR_FILE_EXISTS, CFileException::accessDenied},
    {ERROR_CANNOT_MAKE, CFileException::accessDenied},
    {ERROR_INVALID_PASSWORD, CFileException::accessDenied},
    {ERROR_NET_WRITE_FAULT, CFileException::hardIO},
    {ERROR_DRIVE_LOCKED, CFileException::lockViolation},
    {ERROR_OPEN_FAILED, CFileException::fileNotFound},
    {ERROR_DISK_FULL, CFileException::diskFull},
    {ERROR_INVALID_NAME, CFileException::badPath},
    {ERROR_NEGATIVE_SEEK, CFileException::badSeek},
    {ERROR_SEEK_ON_DEVICE, CFileException::badSeek},
    {ERROR_NOT_LOCKED, CFileException::lockViolation},
    {ERROR_BAD_PATHNAME, CFileException::badPath},
    {ERROR_LOCK_FAILED, CFileException::lockViolation},
    {ERROR_ALREADY_EXISTS, CFileException::accessDenied},
    {ERROR_FILENAME_EXCED_RANGE, CFileException::badPath},
    {ERROR_DIRECTORY, CFileException::badPath},
    {ERROR_FILE_INVALID, CFileException::invalidFile},
    {ERROR_CANT_ACCESS_FILE, CFileException::accessDenied},
    {ERROR_CANT_RESOLVE_FILENAME, CFileException::accessDenied},
};

// The position is the cause number, since CauseName uses the cause as the index; a new cause needs
// its entry at the matching position both here and in kCauseTexts.
constexpr const char* kCauseNames[] = {
    "none", "generic", "fileNotFound", "badPath", "tooManyOpenFiles", "accessDenied", "invalidFile",
    "removeCurrentDir", "directoryFull", "badSeek", "hardIO", "sharingViolation", "lockViolation",
    "diskFull", "endOfFile",
};

// ERROR_NO_SUCH_DEVICE, which the toolchain's headers leave out.
constexpr LONG kErrorNoSuchDevice = 433;

// Wording by raw code, which Reason tries before the wording by cause. A code may appear here
// without a row in kErrorCauses, as ERROR_NOT_SAME_DEVICE does: its cause is generic, its text is
// not.
struct ErrorText {
    LONG osError;
    const char* text;
};

// Words for the errors a user meets when a file is written or read; the
// cause says the rest.
constexpr ErrorText kErrorTexts[] = {
    {ERROR_DISK_FULL, "the disk is full"},
    {ERROR_HANDLE_DISK_FULL, "the disk is full"},
    {ERROR_SHARING_VIOLATION, "another program is using the file"},
    {ERROR_LOCK_VIOLATION, "another program has locked part of the file"},
    {ERROR_ACCESS_DENIED, "access is denied (the file is read-only, a folder, or not yours to write)"},
    {ERROR_WRITE_PROTECT, "the disk is write-protected"},
    {ERROR_FILE_NOT_FOUND, "the file does not exist"},
    {ERROR_PATH_NOT_FOUND, "its folder does not exist"},
    {ERROR_INVALID_NAME, "the name is not a valid file name"},
    {ERROR_FILENAME_EXCED_RANGE, "the path is too long"},
    {ERROR_BAD_DEVICE, "it is a device, not a file on disk"},
    // What Wine gives for a socket, and for a device that cannot be opened
    // (a terminal with no terminal behind it).
    {kErrorNoSuchDevice, "it is a socket or a device, not a file on disk"},
    {ERROR_NOT_SAME_DEVICE,
     "it is a mount point, or on another volume than its folder: no file can be put in its place"},
    // A replacing write in a folder that other users can write into.
    {ERROR_FILE_INVALID,
     "another program put a link or a file of its own in the place of the file written beside it; nothing was replaced"},
    {ERROR_CANT_ACCESS_FILE,
     "another program put a file of its own in its place the moment it was written: it does not hold what was written"},
    {ERROR_CANT_RESOLVE_FILENAME,
     "it is a link to another file, which this Windows could replace only by deleting the file it leads to"},
    {ERROR_NOT_ENOUGH_MEMORY, "there is not enough memory"},
    {ERROR_OUTOFMEMORY, "there is not enough memory"},
};

constexpr const char* kCauseTexts[] = {
    "no error", "the operation failed", "the file does not exist", "the path is not valid",
    "too many files are open", "access is denied", "the file is not valid or is damaged",
    "the current folder cannot be removed", "the folder is full", "a seek failed", "the disk could not be read or written",
    "another program is using the file", "another program has locked part of the file", "the disk is full",
    "the file ends too early",
};
// Only the counts are compared; two texts in swapped places would pass, so the order has to be
// kept by hand.
static_assert(std::size(kCauseTexts) == std::size(kCauseNames), "words for every cause");

}  // namespace

int CFileException::OsErrorToException(LONG osError)
{
    for (const ErrorCause& entry : kErrorCauses) {
        if (entry.osError == osError) return entry.cause;
    }
    // A code outside the table becomes generic, not none, so an unlisted failure still reads as a
    // failure.
    return osError == NO_ERROR ? none : generic;
}

void CFileException::ThrowOsError(LONG osError, const char* fileName)
{
    // Keeps the raw code beside the cause, because several codes share one cause: ERROR_DISK_FULL
    // and ERROR_HANDLE_DISK_FULL both become diskFull.
    throw CFileException(OsErrorToException(osError), osError, fileName);
}

// Serves failures found without a Win32 error of their own: CFile::Write passes diskFull with -1.
void CFileException::Throw(int cause, LONG osError, const char* fileName)
{
    throw CFileException(cause, osError, fileName);
}

const char* CFileException::CauseName(int cause)
{
    // Checked on both sides because a cause is a plain int and may hold a number outside the
    // array.
    if (cause < 0 || cause >= static_cast<int>(std::size(kCauseNames))) return "unknown";
    return kCauseNames[cause];
}

const char* CFileException::OsErrorText(LONG osError)
{
    for (const ErrorText& entry : kErrorTexts) {
        if (entry.osError == osError) return entry.text;
    }
    return nullptr;
}

const char* CFileException::Reason() const
{
    if (const char* text = OsErrorText(m_lOsError)) return text;
    if (m_cause < 0 || m_cause >= static_cast<int>(std::size(kCauseTexts))) return kCauseTexts[generic];
    return kCauseTexts[m_cause];
}
