#include "util/clean_path.h"

#include <windows.h>

#include <vector>

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

size_t CharLength(std::string_view text, size_t i)
{
    return IsDBCSLeadByte(static_cast<BYTE>(text[i])) && i + 1 < text.size() ? 2 : 1;
}

bool At(std::string_view text, size_t i, char c) { return i < text.size() && text[i] == c; }
bool SeparatorAt(std::string_view text, size_t i) { return i < text.size() && IsSeparator(text[i]); }

std::string WithBackslashes(std::string_view path)
{
    std::string out(path);
    for (size_t i = 0; i < out.size(); i += CharLength(out, i))
        if (out[i] == '/') out[i] = '\\';
    return out;
}

// The root of path: its text in the clean form, where the segments start,
// and how many of the first segments belong to it (a UNC server and share).
struct Root {
    std::string text;
    size_t end = 0;
    size_t lockedSegments = 0;
    bool rooted = false;  // ".." stops at the root rather than standing
};

bool IsUncWord(std::string_view path, size_t i)
{
    return i + 3 < path.size() && (path[i] | 0x20) == 'u' && (path[i + 1] | 0x20) == 'n' &&
           (path[i + 2] | 0x20) == 'c' && IsSeparator(path[i + 3]);
}

Root RootOf(std::string_view path)
{
    Root root;
    size_t i = 0;
    if (SeparatorAt(path, 0) && SeparatorAt(path, 1)) {
        root.rooted = true;
        if ((At(path, 2, '?') || At(path, 2, '.')) && SeparatorAt(path, 3)) {
            root.text = std::string("\\\\") + path[2] + "\\";
            i = 4;
            if (path[2] == '?' && IsUncWord(path, i)) {
                root.text.append(path.substr(i, 3)).append(1, '\\');
                root.end = i + 4;
                root.lockedSegments = 2;
                return root;
            }
            // The first segment names the drive or device ("C:", "COM1"),
            // wherever the runs and "." segments before it leave it: a
            // second clean-up then reads it as the first did.
            root.end = i;
            root.lockedSegments = 1;
            return root;
        } else {
            root.text = "\\\\";
            root.end = 2;
            root.lockedSegments = 2;
            return root;
        }
    }
    const char letter = static_cast<char>(i < path.size() ? path[i] | 0x20 : 0);
    if (letter >= 'a' && letter <= 'z' && At(path, i + 1, ':')) {
        root.text.append(path.substr(i, 2));
        i += 2;
    }
    if (SeparatorAt(path, i)) {
        if (root.text.empty() || root.text.back() != '\\') root.text += '\\';  // "\\?\" has its own
        root.rooted = true;
        ++i;
    }
    root.end = i;
    return root;
}

}  // namespace

std::string CleanPath(std::string_view path)
{
    const Root root = RootOf(path);
    if (root.lockedSegments == 2 && SeparatorAt(path, root.end)) return WithBackslashes(path);

    std::vector<std::string_view> segments;
    bool endsWithSeparator = false;
    for (size_t i = root.end; i < path.size();) {
        if (IsSeparator(path[i])) {
            endsWithSeparator = true;
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < path.size() && !IsSeparator(path[i])) i += CharLength(path, i);
        const std::string_view segment = path.substr(start, i - start);
        endsWithSeparator = false;
        if (segment == ".") continue;
        if (segment == "..") {
            if (segments.size() > root.lockedSegments && segments.back() != "..") {
                segments.pop_back();
                continue;
            }
            // Above the root is the root; a relative path keeps it.
            if (root.rooted) continue;
        }
        segments.push_back(segment);
    }

    // A relative path whose first segment reads as a drive ("d:x" after
    // ".\" went) keeps a "." before it: else a second clean-up would take
    // it for the drive.
    const auto looksLikeDrive = [](std::string_view segment) {
        const char letter = static_cast<char>(segment.empty() ? 0 : segment[0] | 0x20);
        return letter >= 'a' && letter <= 'z' && At(segment, 1, ':');
    };
    if (root.text.empty() && !segments.empty() && looksLikeDrive(segments.front())) segments.insert(segments.begin(), ".");

    std::string clean = root.text;
    for (size_t s = 0; s < segments.size(); ++s) {
        if (s > 0) clean += '\\';
        clean.append(segments[s]);
    }
    if (endsWithSeparator && !segments.empty()) clean += '\\';
    return clean;
}

CString CleanPath(const CString& path)
{
    const std::string clean = CleanPath(std::string_view(path.c_str(), static_cast<size_t>(path.GetLength())));
    return CString(clean.c_str(), static_cast<int>(clean.size()));
}
