// The BY placeholders of a step's texts (#VALUE1, #VALUE(name), #NAME1, #NAME(name), #GROUPLINE)
// that will stand as written in its graph: one in an option's text (only title and footnote
// lines take BY values), one in a title or footnote of a step without a BY statement, and one
// naming a variable the BY statement does not have. Each gets a warning where it is written.
#pragma once
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "minihost/parser/user_statements.h"
#include "minihost/runner/titles.h"

namespace minihost::runner {

// A placeholder of a text: as written, where it begins in the text (a byte offset), and the BY
// variable it names (by name, or by its number from 1, its digits as written); #GROUPLINE names
// none, and one whose parenthesis is not closed ("#VALUE(") none either.
struct ByPlaceholder {
    std::string written;
    std::size_t at = 0;
    std::string name;
    int number = 0;  // up to 100000; a number written longer is beyond every BY variable
    std::string digits;
    bool groupLine = false;
    bool unclosed = false;
};

// The placeholders of `text`, read as the data layer reads them when it puts in a BY group's
// values: case-blind, #VALUE and #NAME followed by a number or by a name in parentheses.
std::vector<ByPlaceholder> byPlaceholders(std::string_view text);

// Logs 990/181 to 990/183 for the placeholders of the step's statements and of the title and
// footnote lines it draws that will not be replaced: one warning for each placeholder as
// written in a line or an option's text, at the first place it stands, with how many times
// it stands there.
void checkByPlaceholders(const TitleLines& titles, const std::deque<parser::UserStatement>& statements);

}  // namespace minihost::runner
