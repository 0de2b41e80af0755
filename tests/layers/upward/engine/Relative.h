#pragma once
// A header beside it is its own layer; the windows, reached through "../", are not.
#include "Options.h"
#include "../app/mainwindow/MainWindow.h"
