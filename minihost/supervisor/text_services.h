// The string-method record handed out by wztxgsmh lives in the binary interface.
#pragma once
#include "zor/records.h"
