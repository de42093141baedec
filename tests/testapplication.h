// Entry for test suites that need the program's application object: it is
// made before the tests run, and Qt sees none of the test's arguments.
#pragma once

#include "platform/application/application.h"

#include <QTest>

#define VELMORA_TEST_MAIN(TestClass)                  \
    int main(int argc, char** argv)                   \
    {                                                 \
        TApplication application(argv[0]);            \
        application.SetTitle(QStringLiteral("Velmora 1.0")); \
        TestClass test;                               \
        return QTest::qExec(&test, argc, argv);       \
    }
