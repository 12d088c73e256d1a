/*
 * Builds JSON text by appending to one string, while a stack holds a flag for each open container.
 * Keys and values pass through BeforeValue, which decides from that state whether a comma is due.
 * Nothing checks the order of calls: each Begin needs its End, and a key needs one value after it.
 * Flush empties the text but keeps the state, so a document can go on after it.
 */
#include "host/output/json_writer.h"

#include <cstdio>

#include "host/output/text_output.h"

namespace {

void AppendEscapedPart(std::string& out, const std::string& utf8)
{
    // Read as unsigned so that UTF-8 bytes of 0x80 and above do not pass for controls; they are
    // copied unchanged.
    for (unsigned char c : utf8) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", c);
                out += escape;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
}

void AppendEscaped(std::string& out, const std::string& utf8)
{
    out += '"';
    AppendEscapedPart(out, utf8);
    out += '"';
}

}  // namespace

void JsonWriter::BeforeValue()
{
    // The key has already placed any comma, so its value takes none.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!hasMembers_.empty()) {
        // In [1,2] the flag is false before 1 and true before 2, which gets the comma. At the top
        // level there is no flag and no comma.
        if (hasMembers_.back()) out_ += ',';
        hasMembers_.back() = true;
    }
}

JsonWriter& JsonWriter::BeginObject()
{
    BeforeValue();
    out_ += '{';
    // Pushed after BeforeValue, which has to mark the enclosing container and not this one.
    hasMembers_.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::EndObject()
{
    hasMembers_.pop_back();
    out_ += '}';
    return *this;
}

JsonWriter& JsonWriter::BeginArray()
{
    BeforeValue();
    out_ += '[';
    hasMembers_.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::EndArray()
{
    hasMembers_.pop_back();
    out_ += ']';
    return *this;
}

JsonWriter& JsonWriter::Key(const char* name)
{
    BeforeValue();
    AppendEscaped(out_, name);
    out_ += ':';
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::Ansi(const std::string& text) { return Utf8(AnsiToUtf8(text)); }

JsonWriter& JsonWriter::Utf8(const std::string& text)
{
    BeforeValue();
    AppendEscaped(out_, text);
    return *this;
}

JsonWriter& JsonWriter::BeginString()
{
    // Called once for the whole string, so its parts get no commas between them.
    BeforeValue();
    out_ += '"';
    return *this;
}

JsonWriter& JsonWriter::StringPart(const std::string& utf8)
{
    AppendEscapedPart(out_, utf8);
    return *this;
}

JsonWriter& JsonWriter::EndString()
{
    out_ += '"';
    return *this;
}

JsonWriter& JsonWriter::Number(int64_t value)
{
    BeforeValue();
    out_ += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::Bool(bool value)
{
    BeforeValue();
    out_ += value ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::Null()
{
    BeforeValue();
    out_ += "null";
    return *this;
}

void JsonWriter::Flush()
{
    StandardOutput().WriteUtf8(out_);
    // hasMembers_ and afterKey_ stay, so commas remain right across pieces.
    out_.clear();
}

void PrintJson(JsonWriter& json)
{
    json.Flush();
    StandardOutput().WriteUtf8("\n");
}
