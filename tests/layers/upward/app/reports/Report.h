#pragma once
// A folder of the windows that the order does not know: the check must name it.
#include "app/pages/Page.h"
