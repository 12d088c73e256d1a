// A small streaming JSON writer. Strings given as ANSI are converted to
// UTF-8; commas between members and elements are placed automatically.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class JsonWriter {
public:
    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    JsonWriter& Key(const char* name);

    JsonWriter& Ansi(const std::string& text);
    JsonWriter& Utf8(const std::string& text);
    JsonWriter& Number(int64_t value);
    JsonWriter& Bool(bool value);
    JsonWriter& Null();
    // A long string value written in parts, each of whole UTF-8
    // characters, with Flush between them.
    JsonWriter& BeginString();
    JsonWriter& StringPart(const std::string& utf8);
    JsonWriter& EndString();

    const std::string& Text() const { return out_; }
    // Writes what is pending to standard output and forgets it, so that a
    // long document goes out piece by piece.
    void Flush();

private:
    void BeforeValue();

    std::string out_;
    std::vector<bool> hasMembers_;  // per open container
    bool afterKey_ = false;
};

// Prints the document (what is left of it) and a line end: every command's
// --json output goes through here.
void PrintJson(JsonWriter& json);
