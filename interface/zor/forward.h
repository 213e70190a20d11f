// Records passed through host services whose layouts live in their own headers.
#pragma once

namespace zor {
struct GrammarDescriptor;   // parse.h
struct ParseControl;        // parse.h
struct OptionCell;          // parse.h
struct DataSet;             // opaque host data set handle
struct TransferList;        // data.h
struct FormatInfo;          // data.h
struct HostFormat;          // opaque format handle
struct OutputContext;       // output.h
struct OutputGlobalBlock;   // output.h
// StringMethods (text helper record of wztxgsmh) is in records.h
}  // namespace zor
