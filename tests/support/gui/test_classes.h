#pragma once

#include <QTest>

#include <memory>

// Runs several Qt Test classes in one executable, one after another, each
// made just before it runs; returns how many of their cases failed.
template <typename... Tests>
int run_test_classes(int argc, char* argv[])
{
    int failed = 0;
    ((failed += QTest::qExec(std::make_unique<Tests>().get(), argc, argv)), ...);
    return failed;
}
