#pragma once
// The top window includes the pages below it, by a relative name: allowed.
#include "../pages/Page.h"
