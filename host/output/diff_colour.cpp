#include "host/output/diff_colour.h"

#include <windows.h>

namespace {

// Not in the headers of the oldest Windows the host is built for.
constexpr DWORD kVirtualTerminalProcessing = 0x0004;

}  // namespace

bool ParseColourChoice(const std::string& word, ColourChoice& choice)
{
    static const struct {
        const char* word;
        ColourChoice choice;
    } kWords[] = {{"auto", ColourChoice::kAuto}, {"always", ColourChoice::kAlways}, {"never", ColourChoice::kNever}};
    for (const auto& entry : kWords) {
        if (word == entry.word) {
            choice = entry.choice;
            return true;
        }
    }
    return false;
}

bool UseColour(ColourChoice choice, bool consoleShowsColour, const char* noColor)
{
    switch (choice) {
    case ColourChoice::kAlways: return true;
    case ColourChoice::kNever: return false;
    case ColourChoice::kAuto: break;
    }
    return consoleShowsColour && !(noColor && *noColor);
}

bool StandardOutputShowsColour()
{
    // As the output decides: a handle that takes console modes is a
    // console, anything else a file or a pipe.
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (!GetConsoleMode(output, &mode)) return false;
    if (mode & kVirtualTerminalProcessing) return true;
    return SetConsoleMode(output, mode | kVirtualTerminalProcessing) != FALSE;
}

DiffColours ColoursFor(bool colour)
{
    DiffColours colours;
    if (!colour) return colours;
    colours.header = "\x1B[1m";
    colours.hunk = "\x1B[36m";
    colours.removed = "\x1B[31m";
    colours.added = "\x1B[32m";
    colours.reset = "\x1B[m";
    return colours;
}
