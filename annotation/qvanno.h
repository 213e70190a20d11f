// Annotation data sets: every observation is one drawing instruction whose FUNCTION column says
// what to draw (a text, an image, a line, an arrow, a rectangle, an oval, a polygon or polyline
// and their further points). The reader turns each row into one draw statement of the template
// language; the writers look the row's values up in the reader's column maps and check each
// value with validateOption before it becomes template text.
#pragma once
#include <cstdint>

#include "common/procedure_state.h"
#include "zor/kx.h"

namespace zor {

// Column types of the annotation data set (as the host's variable descriptor gives them).
inline constexpr int32_t kAnnoNumeric = 1;
inline constexpr int32_t kAnnoCharacter = 2;

// Reads the annotation data set from the first observation to the last and appends the draw
// statement of every row to annotationStream (open for writing; open for writing again on
// return). 0 after a pass that read at least one observation; 1 when a variable's descriptor
// cannot be had (nothing read or written); otherwise the status of the variable count.
int32_t processAnnoDataSet(KxObject* kxRoot, DataSet* dataSet, ProcedureState* state, KxObject* annotationStream);

// processAnnoDataSet, then the data set closed and dataSet set to null: once its rows are
// template text nothing reads it again, and the host may let its values go before the template
// is compiled and drawn (its columns can be as large as the text). Returns processAnnoDataSet's
// status.
int32_t readAnnoDataSetOnce(KxObject* kxRoot, DataSet*& dataSet, ProcedureState* state, KxObject* annotationStream);

// Whether a column value may be used in template text: 0 use it, 1 leave it out. Checks the
// column's type against the known-column table and the value against its column's rule
// (keyword list, range, positive size, colour test), reporting a rejection with a message of
// set 854 unless the value is blank or missing. Values written bare into template text are
// also checked to be plain words there (style elements, colour names and references, line
// patterns). name is the column name in upper case; text and textLength a character value
// (no text and 0 for a number); number the numeric value (0 for character values).
int32_t validateOption(const char* name, int32_t nameLength, int32_t actualType, const char* text,
                       int32_t textLength, KxObject* knownColumns, double number);

// The statement writers. Each appends one statement for the current row to annotationStream
// and returns 0, or writes nothing and returns 1. The values are reached through the column
// maps (name upper case -> address in the row buffer, length, type); rowBuffer is not read.
int32_t processImageFunction(KxObject* columnValues, KxObject* columnLengths, KxObject* columnTypes,
                             void* rowBuffer, KxObject* annotationStream, KxObject* knownColumns);
int32_t processLineFunction(KxObject* columnValues, KxObject* columnLengths, KxObject* columnTypes,
                            void* rowBuffer, KxObject* annotationStream, KxObject* knownColumns);
int32_t processArrowFunction(KxObject* columnValues, KxObject* columnLengths, KxObject* columnTypes,
                             void* rowBuffer, KxObject* annotationStream, KxObject* knownColumns);
int32_t processRectangleFunction(KxObject* columnValues, KxObject* columnLengths, KxObject* columnTypes,
                                 void* rowBuffer, KxObject* annotationStream, KxObject* knownColumns);
int32_t processOvalFunction(KxObject* columnValues, KxObject* columnLengths, KxObject* columnTypes,
                            void* rowBuffer, KxObject* annotationStream, KxObject* knownColumns);
int32_t processPolygonFunction(KxObject* columnValues, KxObject* columnLengths, KxObject* columnTypes,
                               void* rowBuffer, KxObject* annotationStream, KxObject* knownColumns);
int32_t processPolylineFunction(KxObject* columnValues, KxObject* columnLengths, KxObject* columnTypes,
                                void* rowBuffer, KxObject* annotationStream, KxObject* knownColumns);
int32_t processPolycontFunction(KxObject* columnValues, KxObject* columnLengths, KxObject* columnTypes,
                                void* rowBuffer, KxObject* annotationStream, KxObject* knownColumns);

// Text statements: the TEXT row writes "DrawText " and its text item to annotationStream and its
// option part (" /" ... ";") to textOptionStream; each following TEXTCONT row adds one more text
// item. The reader appends the option part when the statement is completed.
int32_t processTextFunction(KxObject* columnValues, KxObject* columnLengths, KxObject* columnTypes,
                            void* rowBuffer, KxObject* annotationStream, KxObject* knownColumns,
                            KxObject* textOptionStream);
int32_t processTextcontFunction(KxObject* columnValues, KxObject* columnLengths, KxObject* columnTypes,
                                void* rowBuffer, KxObject* annotationStream, KxObject* knownColumns);

}  // namespace zor
