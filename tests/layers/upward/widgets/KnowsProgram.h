#pragma once
// A widget that knows the program: the check must refuse it.
#include "engine/Options.h"
