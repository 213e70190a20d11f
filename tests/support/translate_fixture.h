// Shared set-up and read-back for the tests that drive the QVPLOT translators against
// minihost's objects and data: a program run with a WORK library in a fresh temporary folder,
// a QVPLOT step with the output classes registered, objects made and called through their
// method tables, and the text, lists, registries and messages the translators leave behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "minihost/supervisor/host.h"
#include "zor/kx.h"

namespace test_support {

// Starts a program run (parser data access installed when asked), makes a fresh temporary
// folder named after the prefix and defines it as the WORK library; returns the folder.
std::filesystem::path beginRunWithWorkFolder(const std::string& prefix, bool parserDataAccess,
                                             const minihost::RunOptions& options = minihost::RunOptions{});
// Writes a file of the given text into the folder.
void writeFile(const std::filesystem::path& dir, const std::string& name, const std::string& text);
// Begins step 1 of QVPLOT with the step's objects and output classes, as the host does.
void beginQvplotStep();
// Ends the step and the run; removes the folder when one is given.
void endStepAndRun(const std::filesystem::path& dir = {});

// Calls a method of an object through its class tables; -1 when no class has it.
int32_t callMethod(zor::KxObject* object, int32_t method, zor::MethodArg* cells, int32_t count);
// Makes an object of the package and class under the step root (null when that fails).
zor::KxObject* makeObject(const char* package, const char* cls);
// Makes one object of the class for each slot, in order.
void makeEach(std::initializer_list<zor::KxObject**> slots, const char* package, const char* cls);
// Opens a made memory stream for writing.
void openForWriting(zor::KxObject* stream);

// All text written to a memory stream so far.
std::string streamText(zor::KxObject* stream);
// Text written to the stream after the first `consumed` characters; moves `consumed` to the end.
std::string freshText(zor::KxObject* stream, std::size_t& consumed);

// The cells of a list object, from the first until a get fails.
std::vector<zor::MethodArg> listCells(zor::KxObject* list);
// Registry entries as "key=value", in insertion order.
std::vector<std::string> registryEntries(zor::KxObject* map);
// Names of the columns of a data object.
std::vector<std::string> dataColumnNames(zor::KxObject* dataObject);
// Logged messages from the given position on, as "set/number".
std::vector<std::string> messageIds(std::size_t from = 0);

}  // namespace test_support
