#include "application/next_frame.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQuickWindow>

#include <exception>
#include <iostream>
#include <memory>
#include <mutex>
#include <utility>

namespace talvero::application {

namespace {

void run_at_boundary(const std::function<void()>& work) noexcept
{
    try {
        work();
    } catch (const std::exception& failure) {
        std::cerr << "After the frame: " << failure.what() << '\n';
    } catch (...) {
        std::cerr << "After the frame: unknown failure\n";
    }
}

// One frame of a window followed from its synchronisation to its swap.
// Both signals come on the render thread (on the GUI thread with the basic
// render loop) while the GUI thread's scene is synchronised before the
// first: a frame that was being rendered when the follow began swaps
// without a synchronisation seen, and shows the window as it was then.
struct FollowedFrame {
    std::mutex mutex;
    bool synchronised = false;
    bool swapped = false;
    QMetaObject::Connection synchronising;
    QMetaObject::Connection swapping;
    QPointer<const QObject> context; // read on the GUI thread only
    std::function<void()> work;
};

} // namespace

void after_next_frame(QQuickWindow& window, const QObject& context, std::function<void()> work)
{
    auto frame = std::make_shared<FollowedFrame>();
    {
        const std::scoped_lock lock(frame->mutex);
        frame->context = &context;
        frame->work = std::move(work);
        frame->synchronising = QObject::connect(
            &window, &QQuickWindow::afterSynchronizing, &window,
            [frame] {
                const std::scoped_lock synchronised(frame->mutex);
                frame->synchronised = true;
            },
            Qt::DirectConnection);
        frame->swapping = QObject::connect(
            &window, &QQuickWindow::frameSwapped, &window,
            [frame, window = &window] {
                const std::scoped_lock swapped(frame->mutex);
                if (!frame->synchronised || std::exchange(frame->swapped, true)) {
                    return;
                }
                QObject::disconnect(frame->synchronising);
                QObject::disconnect(frame->swapping);
                // The window lives on the GUI thread and outlives its own signal.
                QMetaObject::invokeMethod(
                    window,
                    [context = std::move(frame->context), work = std::move(frame->work)] {
                        if (context) {
                            run_at_boundary(work);
                        }
                    },
                    Qt::QueuedConnection);
            },
            Qt::DirectConnection);
    }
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
