#pragma once
#include "common/class_sort.h"
namespace qvpanel { using zor::sortClassData; }
