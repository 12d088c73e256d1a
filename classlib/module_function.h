// Functions looked up by name at run time: exports that older Windows lack,
// and the exports of the product's own modules.
#pragma once

#include <windows.h>

#include "classlib/unique_resource.h"

// The export as the function type it is; null when the module lacks it.
template <typename Function>
Function GetProcAddressAs(HMODULE module, const char* name)
{
    // Through void*: FARPROC and the real type are unrelated function types.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// A function of a system library loaded for the rest of the process's life
// (never freed: its callers may run until the end); null when the library
// or the function is missing.
template <typename Function>
Function LoadProcessFunction(const char* library, const char* name)
{
    const HMODULE module = LoadLibraryA(library);
    return module ? GetProcAddressAs<Function>(module, name) : nullptr;
}

// A function of a system library, looked up now and released with it.
template <typename Function>
class OptionalFunction {
public:
    OptionalFunction(const char* library, const char* name) : library_(LoadLibraryA(library))
    {
        if (library_) function_ = GetProcAddressAs<Function>(library_.Get(), name);
    }
    Function Get() const { return function_; }

private:
    UniqueLibrary library_;
    Function function_ = nullptr;
};
