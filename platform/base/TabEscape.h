#pragma once

#include <algorithm>
#include <string_view>

namespace platform {

// Appends a text to a line of tab-separated fields (PostgreSQL's COPY text, the .xls helper's answer): a backslash,
// tab, line feed or carriage return in it is written as \\, \t, \n or \r. `Out` is a byte string (QByteArray,
// std::string).
template <typename Out> void appendTabEscaped(Out &out, std::string_view text)
{
    const auto special = [](char c) { return c == '\\' || c == '\t' || c == '\n' || c == '\r'; };
    if (std::none_of(text.begin(), text.end(), special)) {
        out.append(text.data(), text.size());
        return;
    }
    for (const char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
}

} // namespace platform
