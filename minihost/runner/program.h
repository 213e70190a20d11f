// The program reader: splits a program into statements, checks every statement the runner
// itself serves (OPTIONS, TITLE, FOOTNOTE, LIBNAME) and cuts the PROC steps out, each with the
// text its procedure's parser reads. Nothing is applied here; the runner applies the
// directives of a step just before that step runs.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "minihost/supervisor/host.h"

namespace minihost::runner {

// One OPTIONS item as written: NAME or NAME=value (value unquoted when it was quoted).
struct OptionItem {
    std::string name;   // upper case
    std::string value;
    bool hasValue = false;
    int line = 0;
};

struct OptionsStatement {
    std::vector<OptionItem> items;
    int line = 0;
};

// One item of a title or footnote line, in source order. Kinds are the title store's:
// B box, C colour, E bold, F font, H height, I unit of the number item before it,
// J justification, O background colour, P italic, S line spacing, T text piece, W box spacing.
struct TitlePart {
    char kind = 0;
    std::string text;   // T piece, C/O colour, F font name
    double number = 0;  // H, S, W
    char letter = 0;    // J: L/C/R; I: T pt, C cm, I in, P pct
    int32_t box = 0;    // B
    int line = 0, column = 0;  // T: where the quoted text is written
    std::string written = {};  // T: the quoted text as written, its quotes included

    // T: where character `at` of the text (a byte of `text`) is written in the program.
    SourcePosition positionOf(std::size_t at) const;
};

// TITLEn / FOOTNOTEn: removes lines n and above, then (when it has parts) sets line n.
struct TitleStatement {
    bool footnote = false;
    int number = 1;
    std::vector<TitlePart> parts;
    int line = 0;
};

struct LibnameStatement {
    std::string name;  // upper case
    std::filesystem::path folder;  // relative folders already taken from the program's folder
    int line = 0;
};

using Directive = std::variant<OptionsStatement, TitleStatement, LibnameStatement>;

struct Step {
    std::string procedure;   // upper case
    int line = 0;            // line of the PROC statement
    int column = 0;          // column of its PROC keyword
    // What the procedure's parser reads: the source from the start of the PROC statement's
    // line up to (not including) the statement that ends the step, with the PROC keyword and
    // procedure name, comment statements and the runner's own statements blanked out (line
    // breaks kept, so line and column numbers are those of the program).
    std::string text;
    int firstLine = 0;       // line number of the first line of text
    std::vector<Directive> before;  // applied, in order, just before the step runs
};

struct Program {
    std::vector<Step> steps;
    std::vector<Directive> trailing;  // statements after the last step (checked, no effect)
};

struct ProgramError {
    int line = 0;  // 0 when the error concerns the whole program
    std::string reason;
    int column = 0;  // of the word at fault; 0 when the error concerns the whole line
};

struct ReadResult {
    Program program;
    std::optional<ProgramError> error;
};

// Reads and checks a whole program. `folder` is the program's folder (relative LIBNAME
// folders are taken from it).
ReadResult readProgram(std::string_view text, const std::filesystem::path& folder);

}  // namespace minihost::runner
