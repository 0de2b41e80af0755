#pragma once
// A page reaches up to the main window: the check must refuse it.
#include "app/mainwindow/MainWindow.h"
