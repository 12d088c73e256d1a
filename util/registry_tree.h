// Copying, deleting and moving a registry key with everything below it.
#pragma once

#include <windows.h>

// Copies only into a target key that did not exist yet.
void CopyRegistryTree(HKEY targetParent, const char* targetName, HKEY sourceParent, const char* sourceName);
void DeleteRegistryTree(HKEY parent, const char* name);
void MoveRegistryTree(HKEY targetParent, const char* targetName, HKEY sourceParent, const char* sourceName);
