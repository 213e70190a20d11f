// The log of a program run: catalogue messages and raw lines, kept in memory and written to
// <out>/log.txt, with every catalogue message also written to <out>/messages.jsonl.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <nlohmann/json.hpp>

#include "minihost/supervisor/catalogue.h"
#include "minihost/supervisor/host.h"
#include "zor/status.h"
#include "minihost/supervisor/log_state.h"

namespace minihost {
namespace {

struct LogState {
    std::vector<LoggedMessage> messages;
    std::string text;
    std::ofstream log;
    std::ofstream jsonl;
};

LogState& state() {
    static LogState s;
    return s;
}

bool plainAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool isMissing(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return (bits >> 48) == 0xFFFF;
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
    std::string out = "{\"step\":" + std::to_string(m.step) + ",\"set\":" + std::to_string(m.set) +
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

void writeLog(std::string_view raw) {
    const std::string line = validUtf8(raw);
    LogState& s = state();
    s.text.append(line);
    s.text += '\n';
    if (s.log.is_open()) {
        s.log << line << '\n';
        s.log.flush();
    }
}

}  // namespace

std::string logMessage(int set, int number, const std::vector<Insert>& inserts) {
    const catalogue::Entry* entry = catalogue::find(set, number);
    if (!entry) return logMessage(990, 21, {int32_t(set), int32_t(number)});
    LoggedMessage m;
    m.step = currentStep();
    m.set = set;
    m.number = number;
    m.level = entry->level == 'T' ? 'N' : entry->level;
    m.inserts = inserts;
    for (Insert& insert : m.inserts)
        if (auto* text = std::get_if<std::string>(&insert)) *text = validUtf8(*text);
    m.text = expand(entry->text, m.inserts);
    writeLog(std::string(levelWord(m.level)) + " " + std::to_string(set) + "/" + std::to_string(number) + ": " +
             m.text);
    LogState& s = state();
    if (s.jsonl.is_open()) {
        s.jsonl << jsonLine(m);
        s.jsonl.flush();
    }
    s.messages.push_back(std::move(m));
    return s.messages.back().text;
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

const std::vector<LoggedMessage>& messages() { return state().messages; }
std::string logText() { return state().text; }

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
        default: return "unknown status";
    }
}

namespace logstate {

void open(const std::filesystem::path& outDir) {
    LogState& s = state();
    close();
    s.messages.clear();
    s.text.clear();
    if (outDir.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    s.log.open(outDir / "log.txt", std::ios::out | std::ios::trunc | std::ios::binary);
    s.jsonl.open(outDir / "messages.jsonl", std::ios::out | std::ios::trunc | std::ios::binary);
    if (!s.log.is_open()) logMessage(990, 19, {(outDir / "log.txt").string()});
    if (!s.jsonl.is_open()) logMessage(990, 19, {(outDir / "messages.jsonl").string()});
}

void close() {
    LogState& s = state();
    if (s.log.is_open()) s.log.close();
    if (s.jsonl.is_open()) s.jsonl.close();
}

void logFromArgs(int32_t set, int32_t number, va_list args) {
    const catalogue::Entry* entry = catalogue::find(set, number);
    if (!entry) {
        logMessage(990, 21, {set, number});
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
    logMessage(set, number, inserts);
}

}  // namespace logstate
}  // namespace minihost
