// The run's log files (supervisor internals): <out>/log.txt and <out>/messages.jsonl.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <filesystem>
#include <memory>

namespace minihost::files {
class Folder;
}

namespace minihost::logstate {

void open(std::shared_ptr<const files::Folder> out);  // none: memory only
// Closes both files; on failure neither is left (990/46, failed()).
void close();
// True when the log or messages file could not be written in this run.
bool failed();

// Logs catalogue message (set, number), reading its inserts from args by the message's
// insert codes: %T int32 length then const char*, %I int32, %L int64, %D double.
void logFromArgs(int32_t set, int32_t number, va_list args);

}  // namespace minihost::logstate
