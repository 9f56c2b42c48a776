#pragma once
// One QApplication for the whole test program (offscreen).

#include <QApplication>

inline QApplication& test_app() {
    static int argc = 1;
    static char name[] = "ui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}
