// The encoding of a data file's text: UTF-8 is checked, and a file that is not UTF-8 is read
// as Windows-1252 (a superset of Latin-1), the encoding older spreadsheet exports write.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace minihost::data {

// Whether any byte of [p, p + n) is above 0x7F (read a word at a time: plain ASCII costs a
// load and an or per eight bytes).
bool hasHighBytes(const char* p, size_t n);

// The offset of the first byte of `text` that is not part of a well-formed UTF-8 character
// (overlong forms, surrogates and code points past U+10FFFF are not); npos when there is none.
size_t firstInvalidUtf8(std::string_view text);

// `text` with each byte that is not part of a UTF-8 character read as the Windows-1252
// character it stands for (0xFC is ü, 0x80 the euro sign; the five bytes that code no
// character in it are read as the Latin-1 controls of their value). Valid UTF-8 stays as it is.
std::string repairedAsWindows1252(std::string_view text);

// `text` with each byte that is not part of a UTF-8 character written as \xHH, so a message can
// show the bytes a file holds ("S\xFCd").
std::string showInvalidBytes(std::string_view text);

}  // namespace minihost::data
