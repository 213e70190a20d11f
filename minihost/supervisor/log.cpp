// The log of a program run: catalogue messages and raw lines, kept in memory and written to
// <out>/log.txt, with every catalogue message also written to <out>/messages.jsonl.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "minihost/supervisor/missing_value.h"
#include "minihost/supervisor/catalogue.h"
#include "minihost/supervisor/files.h"
#include "minihost/supervisor/host.h"
#include "zor/status.h"
#include "minihost/supervisor/log_state.h"

namespace minihost {
namespace {

struct LogState {
    std::vector<LoggedMessage> messages;
    std::string text;
    // Written as the run goes (new files, never written through what stood there).
    std::unique_ptr<files::PendingFile> log;
    std::unique_ptr<files::PendingFile> jsonl;
    std::shared_ptr<const files::Folder> out;
    bool failed = false;  // one of them could not be written (990/46)
    SourcePosition stepPosition;
    std::function<std::optional<SourcePosition>()> statementPosition;
    std::function<std::optional<SourcePosition>(std::string_view)> valuePosition;
    std::function<void(const LoggedMessage&)> echo;
    std::function<int(int, int)> columnCounter;  // (line, byte column) -> character column
};

LogState& state() {
    static LogState s;
    return s;
}

bool plainAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string shortestDouble(double v) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

std::string insertText(const Insert& insert) {
    if (auto* s = std::get_if<std::string>(&insert)) return *s;
    if (auto* i = std::get_if<int32_t>(&insert)) return std::to_string(*i);
    if (auto* l = std::get_if<int64_t>(&insert)) return std::to_string(*l);
    double d = std::get<double>(insert);
    return isMissing(d) ? "." : shortestDouble(d);
}

// Replaces each insert code by the next insert; codes without an insert left become empty.
std::string expand(const std::string& text, const std::vector<Insert>& inserts) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        char code = i + 1 < text.size() ? text[i + 1] : '\0';
        if (c == '%' && code == '%') {
            out += '%';
            ++i;
        } else if (c == '%' && (code == 'T' || code == 'I' || code == 'L' || code == 'D')) {
            if (next < inserts.size()) out += insertText(inserts[next++]);
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// A JSON string: escaped, with every byte that is not part of valid UTF-8 replaced by U+FFFD.
void jsonString(std::string& out, std::string_view s) {
    out += nlohmann::json(std::string(s)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string jsonLine(const LoggedMessage& m) {
    std::string out = "{\"step\":" + std::to_string(m.step);
    if (m.line > 0) out += ",\"line\":" + std::to_string(m.line) + ",\"column\":" + std::to_string(m.column);
    out += ",\"set\":" + std::to_string(m.set) +
                      ",\"number\":" + std::to_string(m.number) + ",\"level\":\"" + std::string(1, m.level) +
                      "\",\"inserts\":[";
    for (size_t i = 0; i < m.inserts.size(); ++i) {
        if (i) out += ',';
        const Insert& in = m.inserts[i];
        if (auto* s = std::get_if<std::string>(&in)) {
            jsonString(out, *s);
        } else if (auto* d = std::get_if<double>(&in)) {
            out += std::isfinite(*d) ? shortestDouble(*d) : "null";
        } else {
            out += insertText(in);
        }
    }
    out += "],\"text\":";
    jsonString(out, m.text);
    out += "}\n";
    return out;
}

const char* levelWord(char level) {
    switch (level) {
        case 'E': return "ERROR";
        case 'W': return "WARNING";
        default: return "NOTE";
    }
}

// The run's log files stop at their first failed write: both are dropped (no half log is
// left, nor the earlier run's), the failure is logged in memory (990/46) and the run fails.
void dropLogFiles(const files::PendingFile& failedFile) {
    LogState& s = state();
    if (s.failed) return;
    s.failed = true;
    const std::string name = failedFile.target().string();
    const std::string reason = failedFile.error();
    s.log.reset();
    s.jsonl.reset();
    // Neither file is left: the earlier run's file of that name would pass for this run's. What
    // is not a file (a FIFO, a device standing there) is not the run's and stays.
    if (s.out)
        for (const char* own : {"log.txt", "messages.jsonl"}) files::removeOwnFileAt(s.out->fd(), own);
    logMessage(msg::m990_46, {name, reason});
}

void writeFile(std::unique_ptr<files::PendingFile>& file, std::string_view bytes) {
    if (file && !file->write(bytes)) dropLogFiles(*file);
}

void writeLog(std::string_view raw) {
    const std::string line = visibleText(raw, true);
    LogState& s = state();
    s.text.append(line);
    s.text += '\n';
    writeFile(s.log, line + '\n');
}

}  // namespace

namespace {

// Logs one message at `at`, else (inside a step) where the step's reading or translating is.
std::string logMessageWhere(std::optional<SourcePosition> at, int set, int number, const std::vector<Insert>& inserts) {
    const catalogue::Entry* entry = catalogue::find(set, number);
    if (!entry) return logMessageWhere(at, msg::m990_21.set, msg::m990_21.number, {int32_t(set), int32_t(number)});
    LoggedMessage m;
    m.step = currentStep();
    m.set = set;
    m.number = number;
    m.level = entry->level == 'T' ? 'N' : entry->level;
    m.inserts = inserts;
    for (Insert& insert : m.inserts)
        if (auto* text = std::get_if<std::string>(&insert)) *text = visibleText(*text, false);
    m.text = expand(entry->text, m.inserts);
    LogState& s = state();
    // Inside a step, a message without a position of its own (none, or line 0) points at the
    // statement being read or translated, else at the step.
    if ((!at || at->line <= 0) && m.step > 0) {
        at.reset();
        // The messages whose first insert is a value the user wrote (a colour not known, a
        // plot name no plot has) point at the option or the place that gave it.
        static constexpr msg::Id kNameAValue[] = {msg::m854_79, msg::m854_160, msg::m854_170, msg::m860_120};
        const bool namesAValue = std::any_of(std::begin(kNameAValue), std::end(kNameAValue),
                                             [&](msg::Id id) { return id == msg::Id(set, number); });
        if (namesAValue && s.valuePosition && !inserts.empty())
            if (const auto* value = std::get_if<std::string>(&inserts.front())) at = s.valuePosition(*value);
        if (!at && s.statementPosition) at = s.statementPosition();
        if (!at) at = s.stepPosition;
    }
    if (at) {
        m.line = at->line;
        m.column = at->line > 0 ? at->column : 0;
        if (m.column > 0 && s.columnCounter) m.column = s.columnCounter(m.line, m.column);
    }
    // A syntax error's text names its own line and column, and so does a program statement's.
    const bool ownPosition = msg::Id(set, number) == msg::m990_2 || msg::Id(set, number) == msg::m990_24;
    const std::string where = m.line > 0 && !ownPosition ? " at line " + std::to_string(m.line) + ", column " +
                                                               std::to_string(m.column)
                                                         : std::string();
    writeLog(std::string(levelWord(m.level)) + " " + std::to_string(set) + "/" + std::to_string(number) + where +
             ": " + m.text);
    const std::string line = jsonLine(m);
    s.messages.push_back(std::move(m));
    writeFile(s.jsonl, line);
    if (s.echo) s.echo(s.messages.back());
    return s.messages.back().text;
}

}  // namespace

std::string logMessage(msg::Id id, const std::vector<Insert>& inserts) {
    return logMessageWhere(std::nullopt, id.set, id.number, inserts);
}

std::string logMessageAt(SourcePosition at, msg::Id id, const std::vector<Insert>& inserts) {
    return logMessageWhere(at, id.set, id.number, inserts);
}

std::string logNumberedMessage(int set, int number, const std::vector<Insert>& inserts) {
    return logMessageWhere(std::nullopt, set, number, inserts);
}

void setMessageEcho(std::function<void(const LoggedMessage&)> echo) { state().echo = std::move(echo); }

void setColumnCounter(std::function<int(int line, int byteColumn)> counter) {
    state().columnCounter = std::move(counter);
}

int characterColumn(int line, int byteColumn) {
    const LogState& s = state();
    return s.columnCounter && line > 0 && byteColumn > 0 ? s.columnCounter(line, byteColumn) : byteColumn;
}

void setStepPosition(SourcePosition position) { state().stepPosition = position; }

void setStatementPositionSource(std::function<std::optional<SourcePosition>()> source) {
    state().statementPosition = std::move(source);
}

void setValuePositionSource(std::function<std::optional<SourcePosition>(std::string_view value)> source) {
    state().valuePosition = std::move(source);
}

void logLine(std::string_view text) {
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    writeLog(text);
}

std::string validUtf8(std::string_view text) {
    if (plainAscii(text)) return std::string(text);
    // The JSON library replaces what is not UTF-8 when it writes a string; reading that string
    // back gives the text itself.
    const std::string quoted =
        nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return nlohmann::json::parse(quoted).get<std::string>();
}

std::string visibleText(std::string_view text, bool keepLineEnds) {
    const std::string valid = validUtf8(text);
    auto control = [keepLineEnds](unsigned char c) {
        return (c < 0x20 && !(c == '\t' || (keepLineEnds && c == '\n'))) || c == 0x7F;
    };
    // The bidi controls (U+061C, U+200E, U+200F, U+202A..U+202E, U+2066..U+2069) and the line
    // and paragraph separators (U+2028, U+2029), which a reader splitting lines the Unicode way
    // takes for line ends: the number of bytes of one at valid[i], 0 when none stands there.
    auto bidi = [&valid](size_t i) -> size_t {
        const auto at = [&](size_t k) { return k < valid.size() ? static_cast<unsigned char>(valid[k]) : 0u; };
        if (at(i) == 0xD8 && at(i + 1) == 0x9C) return 2;
        if (at(i) != 0xE2) return 0;
        const unsigned b = at(i + 1), c = at(i + 2);
        if (b == 0x80 && (c == 0x8E || c == 0x8F || (c >= 0xA8 && c <= 0xAE))) return 3;
        if (b == 0x81 && c >= 0xA6 && c <= 0xA9) return 3;
        return 0;
    };
    bool clean = true;
    for (size_t i = 0; i < valid.size() && clean; ++i) {
        const auto c = static_cast<unsigned char>(valid[i]);
        clean = !control(c) && !(c == 0xC2 && i + 1 < valid.size() && static_cast<unsigned char>(valid[i + 1]) < 0xA0) &&
                bidi(i) == 0;
    }
    if (clean) return valid;
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(valid.size() + 8);
    for (size_t i = 0; i < valid.size(); ++i) {
        const auto c = static_cast<unsigned char>(valid[i]);
        if (control(c)) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else if (c == 0xC2 && i + 1 < valid.size() && static_cast<unsigned char>(valid[i + 1]) < 0xA0) {
            // U+0080..U+009F, the controls of the second range (NEL among them).
            const auto d = static_cast<unsigned char>(valid[++i]);
            out += "\\u00";
            out += kHex[d >> 4];
            out += kHex[d & 0xF];
        } else if (const size_t n = bidi(i)) {
            const unsigned code = n == 2 ? 0x061C
                                         : ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(valid[i + 1]) & 0x3Fu) << 6) |
                                               (static_cast<unsigned char>(valid[i + 2]) & 0x3Fu);
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code >> shift) & 0xF];
            i += n - 1;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

const std::vector<LoggedMessage>& messages() { return state().messages; }
std::string logText() { return state().text; }
std::size_t logSize() { return state().text.size(); }
std::string logTextFrom(std::size_t offset) {
    const std::string& text = state().text;
    return offset < text.size() ? text.substr(offset) : std::string();
}
bool runLogFailed() { return logstate::failed(); }

std::optional<std::string> catalogueText(int set, int number) {
    const catalogue::Entry* e = catalogue::find(set, number);
    if (!e) return std::nullopt;
    return e->text;
}

std::optional<char> catalogueLevel(int set, int number) {
    const catalogue::Entry* e = catalogue::find(set, number);
    if (!e) return std::nullopt;
    return e->level;
}

std::string statusMeaning(int32_t status) {
    switch (status) {
        case zor::KX_METHOD_NOT_FOUND: return "method not found";
        case zor::HOST_NOT_FOUND: return "key, slot, item or variable not found";
        case zor::HOST_BAD_INDEX: return "bad translation index";
        case zor::HOST_BAD_ARGUMENT: return "bad argument cell";
        case zor::HOST_BAD_STATE: return "released object or wrong state";
        case zor::HOST_OUT_OF_MEMORY: return "out of memory";
        case zor::HOST_FILE_ERROR: return "file error";
        case zor::HOST_COMPILE_ERROR: return "template compile error";
        case zor::HOST_RENDER_ERROR: return "render error";
        case zor::HOST_NO_OUTPUT_ITEM: return "no such output item";
        case zor::HOST_SORT_FAILED: return "sort failed";
        case zor::HOST_END_OF_ITERATION: return "end of iteration or rows";
        case zor::HOST_VARIABLE_UNUSABLE: return "variable not usable";
        default: return "the host could not do what was asked";
    }
}

namespace logstate {

void open(std::shared_ptr<const files::Folder> out) {
    LogState& s = state();
    close();
    s.messages.clear();
    s.text.clear();
    s.failed = false;
    s.out = std::move(out);
    if (!s.out) return;
    for (const char* name : {"log.txt", "messages.jsonl"}) {
        // A link there is the user's: it is removed, and the run's file takes its place.
        struct stat st {};
        if (::fstatat(s.out->fd(), name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
            ::unlinkat(s.out->fd(), name, 0);
            logMessage(msg::m990_47, {(s.out->path() / name).string()});
        }
    }
    s.log = std::make_unique<files::PendingFile>(s.out, "log.txt", files::PendingFile::Way::Grow);
    s.jsonl = std::make_unique<files::PendingFile>(s.out, "messages.jsonl", files::PendingFile::Way::Grow);
    for (auto* file : {&s.log, &s.jsonl})
        if (*file && !(*file)->open()) dropLogFiles(**file);
    // What was logged before the files were open.
    if (s.log) writeFile(s.log, s.text);
    for (size_t k = 0; s.jsonl && k < s.messages.size(); ++k) writeFile(s.jsonl, jsonLine(s.messages[k]));
}

void close() {
    LogState& s = state();
    for (auto* file : {&s.log, &s.jsonl}) {
        if (!*file) continue;
        if (!(*file)->commit()) dropLogFiles(**file);
        file->reset();
    }
    s.out.reset();
}

bool failed() { return state().failed; }

void logFromArgs(int32_t set, int32_t number, va_list args) {
    const catalogue::Entry* entry = catalogue::find(set, number);
    if (!entry) {
        logMessage(msg::m990_21, {set, number});
        return;
    }
    std::vector<Insert> inserts;
    for (char code : catalogue::insertCodes(entry->text)) {
        switch (code) {
            case 'T': {
                int32_t length = va_arg(args, int32_t);
                const char* text = va_arg(args, const char*);
                inserts.emplace_back(text && length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string());
                break;
            }
            case 'I': inserts.emplace_back(int32_t(va_arg(args, int32_t))); break;
            case 'L': inserts.emplace_back(int64_t(va_arg(args, int64_t))); break;
            default: inserts.emplace_back(va_arg(args, double)); break;
        }
    }
    logNumberedMessage(set, number, inserts);
}

}  // namespace logstate
}  // namespace minihost
