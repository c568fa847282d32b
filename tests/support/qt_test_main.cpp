/*
 * Runs GoogleTest while a QGuiApplication lives; the platform choice, offscreen unless the
 * environment names one, must precede its construction, which reads it.
 */
#include "common/resources.h"
#include "platform/threads/thread_exit.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

int main(int argc, char* argv[])
{
    talvero::platform::keep_openssl_until_exit();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    talvero::register_resources();
    const QGuiApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
