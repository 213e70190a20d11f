/*
 * Defines, with C linkage, three shared pointers that start out null.
 */
#include "host/module_globals.h"

extern "C" {
void* v_global_gcb_anchor = nullptr;
void* v_global_pidb_anchor = nullptr;
void* Exported_KXHandle = nullptr;
}
