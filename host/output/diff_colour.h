// Colour in diff's text, as git diff and GNU diff give it: on a console
// that shows it, never in a file or a pipe unless asked, and not at all
// when NO_COLOR is set (unless asked).
#pragma once

#include <string>

enum class ColourChoice { kAuto, kAlways, kNever };

// --color's word: auto, always or never; false for another.
bool ParseColourChoice(const std::string& word, ColourChoice& choice);

// Whether the diff is coloured. consoleShowsColour: the output is a
// console that interprets escape sequences; noColor: NO_COLOR's value, or
// null when it is not set (an empty value counts as not set).
bool UseColour(ColourChoice choice, bool consoleShowsColour, const char* noColor);

// Standard output is a console and shows escape sequences (its virtual
// terminal processing is on, or could be turned on). False for a file, a
// pipe, and a console of a Windows without it.
bool StandardOutputShowsColour();

// The escape sequences a diff is coloured with: GNU diff's defaults (file
// headers bold, hunk headers cyan, removed lines red, added lines green).
// All empty: no colour.
struct DiffColours {
    const char* header = "";
    const char* hunk = "";
    const char* removed = "";
    const char* added = "";
    const char* reset = "";
};
DiffColours ColoursFor(bool colour);
