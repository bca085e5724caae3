/*
 * Runs both updater test suites under one QApplication; returns their summed failures.
 */
#include "test_updater.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int failures = runDownloadTest(argc, argv);
    failures += runUpdateTest(argc, argv);
    return failures;
}
