// The module's only writable globals, written once by mcn_main.
#pragma once

extern "C" {
extern __attribute__((visibility("default"))) void* v_global_gcb_anchor;
extern __attribute__((visibility("default"))) void* v_global_pidb_anchor;
extern __attribute__((visibility("default"))) void* Exported_KXHandle;
}
