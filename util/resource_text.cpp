#include "util/resource_text.h"

#include <cstring>

#include "classlib/unique_resource.h"
#include "util/dbcs_string.h"
#include "util/module_path.h"

namespace {

// No insert arguments are passed, so a message containing %1 has to keep it as it stands.
constexpr DWORD kSystemMessageFlags =
    FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER;

// The longest string-table entry is far below this.
constexpr int kMaxResourceText = 4096;

}  // namespace

int LoadResString(char* buffer, int size, UINT id)
{
    if (!buffer || size <= 0) return 0;
    char text[kMaxResourceText];
    if (LoadStringA(GetCurrentModule(), id, text, sizeof text) <= 0) return 0;
    DbcsCopy(text, buffer, size);
    return 1;
}

CString LoadResText(UINT id)
{
    char text[kMaxResourceText];
    return LoadResString(text, sizeof text, id) ? CString(text) : CString();
}

char* GetErrorMessage(DWORD error)
{
    char* message = nullptr;
    if (!FormatMessageA(kSystemMessageFlags, nullptr, error, LANG_USER_DEFAULT, reinterpret_cast<char*>(&message), 0,
                        nullptr))
        return nullptr;
    return message;
}

char* GetLastErrorMessage() { return GetErrorMessage(GetLastError()); }

char* GetLastErrorText(char* buffer, int size)
{
    const UniqueLocal<char> message(GetLastErrorMessage());
    DbcsCopy(message ? message.Get() : "", buffer, size);
    return buffer;
}
