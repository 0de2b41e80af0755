#pragma once
// Headers that are not in the tree are left alone.
#include <QString>
#include <string>
