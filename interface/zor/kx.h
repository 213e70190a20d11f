// Kernel-extension object layer: records, the tagged argument cell, method and argument ids.
// The modules dispatch methods themselves (wobmth); the host builds the class records.
#pragma once
#include <cstdint>

#include "zor/layout.h"
#include "zor/records.h"

namespace zor {

enum MethodArgType : uint8_t {
    MA_NONE = 0,
    MA_CHAR = 1,        // byte at 8 (stream open mode 'O' / 'I')
    MA_INT32 = 3,       // int32 at 8
    MA_INT64 = 4,       // int64 at 8
    MA_DOUBLE = 5,      // double at 8
    MA_ADDRESS = 7,     // plain address at 8
    MA_BUFFER = 11,     // address of a buffer the host fills, at 8
    MA_OBJECT = 12,     // object at 8
    MA_FLAG = 13,       // int at 16
    MA_DATA = 17,       // address of data at 8
    MA_TEXT = 20,       // counted text: length at 16, characters at 24
    MA_VALUES = 27,     // counted array of 8-byte values: count at 16, pointer at 24
    MA_CELLS = 28,      // counted array of MethodArg: count at 16, pointer at 24
    MA_INT64_INT = 50,  // int64 at 8, int at 16
    MA_HANDLE = 66,     // text handle at 8
    MA_HANDLE_OUT = 67, // address where the host stores an output handle, at 8
};

// One tagged argument cell; an array of them is passed, cell k at byte 32k.
struct MethodArg {
    uint16_t id;     // +0 argument id, 0 = positional
    uint8_t type;    // +2 MethodArgType
    uint8_t unused[5];
    union {          // +8
        int32_t i32;
        int64_t i64;
        double d;
        void* p;
        const void* cp;
        char c;
    } value;
    int64_t count;   // +16 count or length; the int of type 13
    void* pointer;   // +24 pointer of counted types
};
ZOR_CHECK_SIZE(MethodArg, 32);
ZOR_CHECK_OFFSET(MethodArg, type, 2);
ZOR_CHECK_OFFSET(MethodArg, value, 8);
ZOR_CHECK_OFFSET(MethodArg, count, 16);
ZOR_CHECK_OFFSET(MethodArg, pointer, 24);

struct KxObject;
struct KxClass;
struct KxMethodDescriptor;

// Form of every method and fast slot.
using KxMethodFunction = int32_t (*)(KxObject* object, void* data, int32_t operation, int32_t argCount,
                                     MethodArg* args, KxMethodDescriptor* descriptor);

struct KxMethodDescriptor {
    KxMethodFunction methodFunction;  // +0
    void* hostWord;                   // +8
    int32_t operationCode;            // +16
    int32_t pad20;
};
ZOR_CHECK_SIZE(KxMethodDescriptor, 24);
ZOR_CHECK_OFFSET(KxMethodDescriptor, operationCode, 16);

struct KxMethodEntry {
    KxMethodEntry* nextEntry;               // +0
    void* entryData;                        // +8
    KxMethodDescriptor* methodDescriptor;   // +16
    int32_t methodId;                       // +24
    int32_t pad28;
};
ZOR_CHECK_SIZE(KxMethodEntry, 32);

struct KxSystem {
    uint8_t pad0[360];
    KxObject* rootObject;  // +360
};
ZOR_CHECK_OFFSET(KxSystem, rootObject, 360);

struct KxClass {
    KxSystem* kxSystem;                         // +0
    KxClass* parentClass;                       // +8
    KxMethodEntry** methodBuckets;              // +16
    void* hostWord24;                           // +24
    KxMethodDescriptor* setAttributesMethod;    // +32
    void* setAttributesData;                    // +40
    KxMethodDescriptor* getAttributesMethod;    // +48
    void* getAttributesData;                    // +56
    void* hostWord64[2];                        // +64
    KxMethodDescriptor* releaseMethod;          // +80
    void* releaseData;                          // +88
    void* hostWord96[4];                        // +96
    int32_t bucketMask;                         // +128
    int32_t pad132;
};
ZOR_CHECK_SIZE(KxClass, 136);
ZOR_CHECK_OFFSET(KxClass, parentClass, 8);
ZOR_CHECK_OFFSET(KxClass, methodBuckets, 16);
ZOR_CHECK_OFFSET(KxClass, setAttributesMethod, 32);
ZOR_CHECK_OFFSET(KxClass, setAttributesData, 40);
ZOR_CHECK_OFFSET(KxClass, getAttributesMethod, 48);
ZOR_CHECK_OFFSET(KxClass, getAttributesData, 56);
ZOR_CHECK_OFFSET(KxClass, releaseMethod, 80);
ZOR_CHECK_OFFSET(KxClass, releaseData, 88);
ZOR_CHECK_OFFSET(KxClass, bucketMask, 128);

struct KxObject {
    KxClass* kxClass;  // +0
    void* hostWord8;   // +8
    HostPool* kxPool;  // +16
};
ZOR_CHECK_OFFSET(KxObject, kxPool, 16);

// Operation codes of the three fast slots.
inline constexpr int32_t KX_OP_SET_ATTRIBUTES = 1;
inline constexpr int32_t KX_OP_GET_ATTRIBUTES = 2;
inline constexpr int32_t KX_OP_RELEASE = 4;

// Method ids.
enum KxMethodId : int32_t {
    // collections and iterators
    M_add = 164, M_indexOf = 165, M_containsKey = 166, M_get = 175, M_getAny = 176, M_iterator = 178,
    M_clear = 180, M_set = 182, M_next = 195, M_reset = 196, M_move = 214,
    // streams (open/close also on the manager)
    M_open = 708, M_write = 899, M_read = 136, M_appendStream = 168, M_close = 494,
    // output data
    M_addColumn = 338, M_endColumns = 298, M_addRow = 329, M_endRows = 299, M_attachDataSet = 318,
    M_getColumn = 331, M_setColumn = 346, M_addMatrix = 388,
    // creation, manager, templates, output store, table helper
    M_create = 147, M_beginOutput = 422, M_endOutput = 428, M_setIntermediateMode = 431,
    M_renderGroup = 513, M_renderPages = 943, M_compile = 522, M_getColumnMap = 3673,
    M_findOutputItem = 2805, M_removeOutputItem = 2424, M_openTable = 194, M_closeTable = 242,
    // summary engine
    M_addTable = 1164, M_addClassVariable = 1167, M_addClassToTable = 1175, M_setClassOffset = 1195,
    M_addAnalysisSet = 1149, M_addAnalysisVariable = 1150, M_setAlpha = 1155, M_addAnalysisSetToTable = 1178,
    M_addStatistic = 1193, M_addPercentileSet = 1157, M_addPercentileVariable = 1162,
    M_addPercentileSetToTable = 1180, M_addPercentileStatistic = 1194, M_addIdSet = 1171,
    M_addIdVariable = 1173, M_addIdSetToTable = 1181, M_addIdStatistic = 1197, M_setTableOption = 1182,
    M_run = 1097, M_nextGroup = 323, M_selectTable = 1203, M_firstRow = 1206, M_nextRow = 1208,
    M_copyRow = 1211, M_endGroup = 1219,
};

// Argument ids (cells of method calls and attribute names of set/get).
enum KxArgId : uint16_t {
    A_packageName = 143, A_className = 146, A_createdObject = 144, A_createOption = 148, A_managerOption = 2481,
    A_nameText = 138, A_labelText = 296, A_stringManager = 284, A_elementCount = 158, A_currentKey = 186,
    A_currentValue = 187,
    A_dataItem = 504, A_byteCount = 937, A_bytesRead = 939, A_contentLength = 381, A_appendOption = 943,
    A_variableInfo = 2224, A_valueType = 103, A_valueAddress = 285, A_textLength = 289, A_formatName = 340,
    A_formatDecimals = 270, A_formatWidth = 272, A_columnFlags = 337, A_columnNumber = 347, A_columnName = 348,
    A_columnCount = 330, A_columns = 331, A_rowLength = 335, A_dataInfo = 4834, A_dataSet = 321,
    A_endOfRows = 291, A_endStatus = 4,
    A_managerState = 1334, A_intermediateMode = 433, A_templateRef = 339, A_dynamics = 174, A_itemName = 311,
    A_itemValue = 287, A_groupData = 2829, A_intermediateOutput = 2640, A_inputDataInfo = 6745,
    A_outputPath = 784, A_outputItem = 1863, A_memoryPool = 118, A_pageOption = 4265, A_openOption = 4910,
    A_sourceText = 1810, A_templateName = 2155, A_templateOption = 4232, A_renderOption = 4995,
    A_columnMap = 3674, A_itemAddress = 2414, A_itemPath = 2423, A_outputStore = 2620,
    A_inputData = 782, A_weightVariable = 1143, A_weightOption = 1803, A_freqVariable = 1148,
    A_levelOrder = 499, A_classFlag = 1168, A_rowValue = 1132,
    // setClassOffset: where each output row gets the place its class level's first observation
    // takes among the levels of the BY group (1 the first met), as a double; not given: none.
    A_placeOffset = 1196,
};

}  // namespace zor
