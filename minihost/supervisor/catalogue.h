// The message catalogue compiled from messages.cat (supervisor internals).
#pragma once
#include <string>
#include <vector>

namespace minihost::catalogue {

struct Entry {
    int set = 0;
    int number = 0;
    char level = 'N';  // E, W, N, or T (text fetched by xpmstr/qmtmsg, never logged)
    std::string text;  // with insert codes %T %I %L %D and %% for a percent sign
};

// The entry of (set, number), or NULL.
const Entry* find(int set, int number);
const std::vector<Entry>& all();

// Insert codes of a text in order ('T', 'I', 'L', 'D').
std::vector<char> insertCodes(const std::string& text);

}  // namespace minihost::catalogue
