#pragma once
// Reaches up to the windows: the check must refuse it.
#include "app/mainwindow/MainWindow.h"
