/*
 * Asks the platform for the Windows folder and, on an NT 4 terminal server, overwrites that answer
 * with the expansion of %windir%. The terminal server test combines the version, the product type
 * and a registry text.
 */
#include "platform/windows_dir.h"

#include <cstring>

#include "platform/version.h"
#include "util/product_keys.h"
#include "util/registry.h"

bool ProductSuiteIsTerminalServer(const char* productSuite)
{
    return std::strcmp(productSuite, "Terminal Server") == 0;
}

int IsTerminalServer()
{
    if (!IsWinNTMajor(4) || !IsNTServer()) return 0;
    char suite[512];
    if (!ReadRegistryText(HKEY_LOCAL_MACHINE, kProductOptionsKeyPath, "ProductSuite", suite, sizeof suite))
        return 0;
    return ProductSuiteIsTerminalServer(suite) ? 1 : 0;
}

int GetWindowsDir(char* buffer, UINT size)
{
    int result = static_cast<int>(GetWindowsDirectoryA(buffer, size));
    if (!IsTerminalServer()) return result;
    const DWORD needed = ExpandEnvironmentStringsA("%windir%", buffer, size);
    if (needed == 0 || needed > size) {
        // Too small for the expansion: no half text, and the size it needs.
        if (buffer && size > 0) buffer[0] = '\0';
        return static_cast<int>(needed);
    }
    // `needed` counts the terminator, so the text is measured again: C:\WINNT needs 9 and returns
    // 8.
    return lstrlenA(buffer);
}
