// How the host shows a comparison of two captures: the text with unified
// hunks and hex dumps, the --stat summary, or one JSON document.
#pragma once

#include <string>

#include "cfgfile/cfg_file_compare.h"
#include "host/diff_colour.h"

// What each side is, as the user named it ("-" for a fresh capture).
struct DiffSides {
    std::string oldName;
    std::string newName;
};

// UTF-8, so that Unicode lines keep every character; coloured when colours
// are given.
std::string FormatDiffText(const CaptureDiff& diff, const DiffSides& sides, const DiffColours& colours = DiffColours());
// ANSI text.
std::string FormatDiffStat(const CaptureDiff& diff);
// UTF-8.
std::string FormatDiffJson(const CaptureDiff& diff, const DiffSides& sides);
