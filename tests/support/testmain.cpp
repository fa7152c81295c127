// The one test runner of the Qt tests: an application object, logging into a
// temporary folder and the device message receiver, as the program has them.
#include "core/logging.h"
#include "device/devicenotifier.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Test discovery runs the binary without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir logRoot;
    Log::configure(logRoot.path());
    installDeviceNotifier();
    const int rc = RUN_ALL_TESTS();
    Log::shutdown();
    return rc;
}
