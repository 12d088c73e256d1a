/*
 * Takes options out of an argument list and leaves the rest as positionals. The Take calls erase
 * what they match from args_, so they come before Positionals, which refuses a remaining word that
 * starts with "--" and is longer than that.
 */
#include "host/command.h"

#include "host/text_output.h"

bool CommandArgs::TakeFlag(const char* name)
{
    for (auto it = args_.begin(); it != args_.end(); ++it) {
        if (*it == name) {
            args_.erase(it);
            return true;
        }
    }
    return false;
}

// A missing option is no failure: true with present false. False means the name came last, without
// a value.
bool CommandArgs::TakeValue(const char* name, std::string& value, bool& present)
{
    present = false;
    for (auto it = args_.begin(); it != args_.end(); ++it) {
        if (*it != name) continue;
        present = true;
        if (it + 1 == args_.end()) {
            args_.erase(it);
            return false;
        }
        value = *(it + 1);
        args_.erase(it, it + 2);
        return true;
    }
    return true;
}

bool CommandArgs::Positionals(std::vector<std::string>& positionals, std::string& error) const
{
    positionals.clear();
    for (const std::string& arg : args_) {
        if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            error = "unknown option " + arg;
            return false;
        }
        positionals.push_back(arg);
    }
    return true;
}

int Fail(int code, const std::string& message)
{
    StandardError().LineAnsi("MERIDAN: " + message);
    return code;
}
