#include "host/file_access.h"

#include "classlib/file_exception.h"

namespace {

struct ErrorWords {
    DWORD error;
    const char* words;
};

constexpr ErrorWords kErrorWords[] = {
    {ERROR_FILE_NOT_FOUND, "no such file"},
    {ERROR_PATH_NOT_FOUND, "no such folder"},
    {ERROR_BAD_NETPATH, "no such network path"},
    {ERROR_INVALID_NAME, "not a valid file name"},
    {ERROR_BAD_PATHNAME, "not a valid path"},
    {ERROR_INVALID_DRIVE, "no such drive"},
    {ERROR_FILENAME_EXCED_RANGE, "path too long"},
    {ERROR_ACCESS_DENIED, "access denied"},
    {ERROR_SHARING_VIOLATION, "the file is in use"},
    {ERROR_LOCK_VIOLATION, "part of the file is locked by another program"},
    {ERROR_TOO_MANY_OPEN_FILES, "too many open files"},
    {ERROR_DISK_FULL, "the disk is full"},
    {ERROR_HANDLE_DISK_FULL, "the disk is full"},
    {ERROR_HANDLE_EOF, "the file ends early"},
    {ERROR_NOT_READY, "the drive is not ready"},
    {ERROR_WRITE_PROTECT, "the disk is write-protected"},
    {ERROR_CRC, "a read error (the data is damaged)"},
    {ERROR_READ_FAULT, "a read error"},
    {ERROR_WRITE_FAULT, "a write error"},
    {ERROR_NOT_ENOUGH_MEMORY, "not enough memory"},
    {ERROR_OUTOFMEMORY, "not enough memory"},
};

const char* TableWords(DWORD error)
{
    for (const ErrorWords& entry : kErrorWords)
        if (entry.error == error) return entry.words;
    return nullptr;
}

// For exceptions thrown without a Win32 error.
const char* CauseWords(int cause)
{
    switch (cause) {
    case CFileException::fileNotFound: return "no such file";
    case CFileException::badPath: return "not a valid path";
    case CFileException::tooManyOpenFiles: return "too many open files";
    case CFileException::accessDenied: return "access denied";
    case CFileException::invalidFile: return "not a usable file";
    case CFileException::directoryFull: return "the folder is full";
    case CFileException::badSeek: return "cannot move within the file";
    case CFileException::hardIO: return "a read or write error";
    case CFileException::sharingViolation: return "the file is in use";
    case CFileException::lockViolation: return "part of the file is locked by another program";
    case CFileException::diskFull: return "the disk is full";
    case CFileException::endOfFile: return "the file ends early";
    default: return nullptr;
    }
}

// Windows's own text for the rest, after the number.
std::string SystemErrorText(DWORD error)
{
    char text[256] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                        text, sizeof text, nullptr);
    std::string message = "Windows error " + std::to_string(error);
    std::string words(text, length);
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' || words.back() == '.'))
        words.pop_back();
    return words.empty() ? message : message + " (" + words + ")";
}

}  // namespace

std::string FileErrorReason(DWORD error)
{
    const char* words = TableWords(error);
    return words ? words : SystemErrorText(error);
}

std::string FileErrorReason(const CFileException& exception)
{
    const DWORD error = exception.m_lOsError > 0 ? static_cast<DWORD>(exception.m_lOsError) : 0;
    if (const char* words = error ? TableWords(error) : nullptr) return words;
    if (const char* words = CauseWords(exception.m_cause)) return words;
    if (exception.m_lOsError > 0) return SystemErrorText(static_cast<DWORD>(exception.m_lOsError));
    return "the operation failed";
}

UniqueFileHandle OpenToRead(const std::string& path, std::string& error)
{
    // The module's file functions work in MAX_PATH buffers.
    if (path.size() >= MAX_PATH) {
        error = "cannot open " + path + ": path too long (" + std::to_string(path.size()) +
                " characters, at most " + std::to_string(MAX_PATH - 1) + ")";
        return UniqueFileHandle();
    }
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = path + " is a folder, not a file";
        return UniqueFileHandle();
    }
    UniqueFileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) {
        error = "cannot open " + path + ": " + FileErrorReason(GetLastError());
    } else if (GetFileType(file.Get()) != FILE_TYPE_DISK) {
        // A serial port or a pipe can block a read for ever, and /dev/zero
        // never ends.
        error = path + " is a device, not a file";
        file.Reset();
    }
    return file;
}
