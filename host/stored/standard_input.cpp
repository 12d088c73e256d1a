#include "host/stored/standard_input.h"

#include <windows.h>

#include <utility>
#include <vector>

#include "classlib/unique_resource.h"
#include "host/client/file_access.h"

namespace {

constexpr DWORD kPiece = 64 * 1024;

// A read at the end of a pipe fails with "broken pipe": that is its end.
bool ReadPiece(HANDLE input, char* buffer, DWORD& got, DWORD& error)
{
    got = 0;
    if (ReadFile(input, buffer, kPiece, &got, nullptr)) return true;
    error = GetLastError();
    got = 0;
    return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF;
}

// Typing a stored capture at the keyboard is not meant: say what is.
bool CheckNotConsole(HANDLE input, std::string& error)
{
    DWORD mode = 0;
    if (input == nullptr || input == INVALID_HANDLE_VALUE) {
        error = "there is no standard input to read - from";
        return false;
    }
    if (GetConsoleMode(input, &mode)) {
        error = "standard input is the console: for -, pipe or redirect a file into it";
        return false;
    }
    return true;
}

// Each piece of standard input to take, up to its end: false with a
// message when it cannot be read or take refuses a piece.
template <typename Take>
bool ReadEachPiece(std::string& error, Take take)
{
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (!CheckNotConsole(input, error)) return false;
    std::vector<char> buffer(kPiece);
    for (;;) {
        DWORD got = 0, readError = 0;
        if (!ReadPiece(input, buffer.data(), got, readError)) {
            error = "cannot read standard input: " + FileErrorReason(readError);
            return false;
        }
        if (got == 0) return true;
        if (!take(buffer.data(), got)) return false;
    }
}

}  // namespace

bool ReadStandardInput(std::string& bytes, size_t limit, std::string& error)
{
    bytes.clear();
    return ReadEachPiece(error, [&](const char* piece, DWORD length) {
        if (length > limit - bytes.size()) {
            error = "standard input holds more than " + std::to_string(limit) + " bytes";
            return false;
        }
        bytes.append(piece, length);
        return true;
    });
}

namespace {

// A fresh file of a free name in the temporary folder, made and opened in
// one step (never opened again by its name), deleted with its handle.
UniqueFileHandle CreateCopyFile(std::string& error)
{
    char folder[MAX_PATH], name[MAX_PATH];
    const DWORD length = GetTempPathA(sizeof folder, folder);
    if (length == 0 || length >= sizeof folder) {
        error = "cannot make a temporary file for standard input: " + FileErrorReason(GetLastError());
        return UniqueFileHandle();
    }
    // GetTempFileNameA with a number of its own only makes the name.
    const UINT first = static_cast<UINT>((GetCurrentProcessId() ^ GetTickCount()) & 0xFFFF);
    DWORD failure = ERROR_FILE_EXISTS;
    for (UINT step = 0; step <= 0xFFFF; ++step) {
        const UINT number = (first + step) & 0xFFFF;
        if (number == 0 || !GetTempFileNameA(folder, "vsk", number, name)) continue;
        UniqueFileHandle file(CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
        if (file) return file;
        failure = GetLastError();
        if (failure != ERROR_FILE_EXISTS && failure != ERROR_ALREADY_EXISTS) break;
    }
    error = "cannot make a temporary file for standard input in " + std::string(folder) + ": " + FileErrorReason(failure);
    return UniqueFileHandle();
}

}  // namespace

bool CopyStandardInput(UniqueFileHandle& copy, std::string& error)
{
    UniqueFileHandle file = CreateCopyFile(error);
    if (!file) return false;
    const bool copied = ReadEachPiece(error, [&](const char* piece, DWORD got) {
        DWORD written = 0;
        // A short write is a full disk.
        const bool wrote = WriteFile(file.Get(), piece, got, &written, nullptr) != FALSE;
        if (wrote && written == got) return true;
        error = "cannot copy standard input to a temporary file: " + FileErrorReason(wrote ? ERROR_DISK_FULL : GetLastError());
        return false;
    });
    if (!copied) return false;
    if (SetFilePointer(file.Get(), 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) {
        error = "cannot read back the copy of standard input: " + FileErrorReason(GetLastError());
        return false;
    }
    copy = std::move(file);
    return true;
}

bool ReadSmallFile(const std::string& path, DWORD limit, const char* what, std::string& text, std::string& error)
{
    if (path == kStandardInputName) return ReadStandardInput(text, limit, error);
    UniqueFileHandle file = OpenToRead(path, error);
    if (!file) return false;
    const DWORD size = GetFileSize(file.Get(), nullptr);
    if (size == INVALID_FILE_SIZE || size > limit) {
        error = path + " is too large to be " + what;
        return false;
    }
    text.assign(size, '\0');
    DWORD read = 0;
    if (size > 0 && (!ReadFile(file.Get(), &text[0], size, &read, nullptr) || read != size)) {
        error = "cannot read " + path + ": " + FileErrorReason(GetLastError());
        return false;
    }
    return true;
}
