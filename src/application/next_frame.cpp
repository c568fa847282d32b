#include "application/next_frame.h"

#include <QGuiApplication>
#include <QQuickWindow>

#include <exception>
#include <iostream>

namespace talvero::application {

void after_next_frame(QQuickWindow& window, const QObject& context, std::function<void()> work)
{
    // The frame is swapped on the render thread; the work waits its turn in
    // the GUI thread's queue.
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &context,
        [work = std::move(work)] {
            try {
                work();
            } catch (const std::exception& failure) {
                std::cerr << "After the frame: " << failure.what() << '\n';
            } catch (...) {
                std::cerr << "After the frame: unknown failure\n";
            }
        },
        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    window.update();
}

QQuickWindow* shown_quick_window()
{
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (auto* quick = qobject_cast<QQuickWindow*>(window); quick != nullptr && quick->isExposed()) {
            return quick;
        }
    }
    return nullptr;
}

} // namespace talvero::application
