#pragma once
// Reaches up to the windows through angle brackets: the check must refuse it.
#include <app/mainwindow/MainWindow.h>
