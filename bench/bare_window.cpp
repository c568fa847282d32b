// The yardstick of the program's start-up: a bare Qt Quick Controls window
// in the Material style, of the program's window size, with nothing else.
#include <QByteArray>
#include <QGuiApplication>
#include <QQmlApplicationEngine>

int main(int argc, char** argv)
{
    qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
    const QGuiApplication application(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(QByteArrayLiteral("import QtQuick\n"
                                      "import QtQuick.Controls\n"
                                      "ApplicationWindow { visible: true; width: 350; height: 520; "
                                      "font.family: \"Roboto\" }\n"));
    if (engine.rootObjects().isEmpty()) {
        return 1;
    }
    return QGuiApplication::exec();
}
