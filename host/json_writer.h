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

    const std::string& Text() const { return out_; }

private:
    void BeforeValue();

    std::string out_;
    std::vector<bool> hasMembers_;  // per open container
    bool afterKey_ = false;
};
