/*
 * Prepares text for reports in the caller's buffer, either indented towards the middle of a line
 * or escaped for XML.
 */
#include "util/text_layout.h"

#include <cstring>
#include <string>

#include "util/dbcs_string.h"

int CenterText(const char* text, char* buffer, int, int size)
{
    const int length = text ? static_cast<int>(std::strlen(text)) : 0;
    // Lengths are bytes, and only leading blanks are added. A text of 10 gets (79 - 10) / 2 = 34
    // of them, one of 77 gets 1, and from 78 on none.
    const int blanks = length >= 78 ? 0 : (79 - length) / 2;
    const std::string centered = std::string(static_cast<size_t>(blanks), ' ') + (text ? text : "");
    if (!DbcsCopy(centered.c_str(), buffer, size)) return 0;
    return static_cast<int>(std::strlen(buffer));
}

int EscapeXmlText(const char* text, char* buffer, int size)
{
    if (!buffer || size <= 0) return 1;
    // The zeros also end the result, since the loop below writes no NUL. The loop stops while
    // fewer than 7 bytes are free: with size 10, "&&" yields one "&amp;", and a size below 7 gives
    // an empty text. The result is 1 even then.
    std::memset(buffer, 0, static_cast<size_t>(size));
    if (!text) return 1;
    int out = 0;
    // A step writes at most six bytes and a NUL must follow.
    for (int i = 0; text[i] && size - out >= 7;) {
        const char c = text[i];
        const char* entity = nullptr;
        switch (c) {
        case '&': entity = "&amp;"; break;
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        case '\'': entity = "&apos;"; break;
        case '"': entity = "&quot;"; break;
        default: break;
        }
        if (entity) {
            const size_t length = std::strlen(entity);
            std::memcpy(buffer + out, entity, length);
            out += static_cast<int>(length);
            ++i;
        } else if (DbcsCharLength(text + i) == 2) {
            buffer[out++] = c;
            buffer[out++] = text[i + 1];
            i += 2;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            // Control characters, single-byte katakana and a lead byte
            // without its trail are no text of their own.
            buffer[out++] = (byte < 0x20 || byte >= 0x80) ? ' ' : c;
            ++i;
        }
    }
    return 1;
}
