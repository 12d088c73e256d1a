// Registry keys the module reads, under HKEY_LOCAL_MACHINE.
#pragma once

// The product's own key, and the add-on files registered under it.
constexpr char kProductKeyPath[] = "SOFTWARE\\Marbrook\\Quellon";
constexpr char kAddOnKeyPath[] = "SOFTWARE\\Marbrook\\Quellon\\AddOnCfgFiles";

// Windows' product type and suite.
constexpr char kProductOptionsKeyPath[] = "SYSTEM\\CurrentControlSet\\Control\\ProductOptions";
