// after_next_frame in a real window with the threaded render loop, where a
// frame can be under way on the render thread while the GUI thread changes
// the scene.
#include "application/next_frame.h"

#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <semaphore>
#include <string>

namespace talvero::application {
namespace {

using namespace std::chrono_literals;

// What the window and the test did, in order: 's' a scene synchronised,
// 'w' a frame swapped, 'c' the call.
class FrameLog {
public:
    void add(char event)
    {
        const std::scoped_lock lock(mutex_);
        events_ += event;
    }
    [[nodiscard]] std::string events() const
    {
        const std::scoped_lock lock(mutex_);
        return events_;
    }

private:
    mutable std::mutex mutex_;
    std::string events_;
};

class AfterNextFrame : public testing::Test {
protected:
    void SetUp() override
    {
        window_.resize(64, 64);
        QObject::connect(
            &window_, &QQuickWindow::afterSynchronizing, &window_, [this] { log_.add('s'); },
            Qt::DirectConnection);
        QObject::connect(
            &window_, &QQuickWindow::frameSwapped, &window_, [this] { log_.add('w'); }, Qt::DirectConnection);
        QObject::connect(
            &window_, &QQuickWindow::beforeRendering, &window_,
            [this] {
                if (hold_next_render_.exchange(false)) {
                    rendering_.release();
                    static_cast<void>(go_on_.try_acquire_for(10s));
                }
            },
            Qt::DirectConnection);
        window_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
        ASSERT_TRUE(QTest::qWaitFor([this] { return log_.events().find('w') != std::string::npos; }, 10000));
    }
    void TearDown() override { go_on_.release(); }

    // Returns with a frame on the render thread whose scene was synchronised
    // before now; it goes on once `go_on_` is released.
    [[nodiscard]] bool hold_a_frame_being_rendered()
    {
        hold_next_render_ = true;
        window_.update();
        return QTest::qWaitFor([this] { return rendering_.try_acquire(); }, 10000);
    }

    QQuickWindow window_;
    FrameLog log_;
    std::atomic<bool> hold_next_render_{false};
    std::binary_semaphore rendering_{0};
    std::binary_semaphore go_on_{0};
};

TEST_F(AfterNextFrame, PassesOverAFrameRenderedFromTheSceneBeforeTheCall)
{
    ASSERT_TRUE(hold_a_frame_being_rendered());
    log_.add('c');
    std::string seen_by_work;
    const QObject context;
    after_next_frame(window_, context, [&] { seen_by_work = log_.events(); });
    go_on_.release();

    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen_by_work.empty(); }, 10000));
    const std::string since_call = seen_by_work.substr(seen_by_work.rfind('c'));
    const auto synchronised = since_call.find('s');
    ASSERT_NE(synchronised, std::string::npos) << seen_by_work;
    EXPECT_NE(since_call.find('w', synchronised), std::string::npos) << seen_by_work;
}

TEST_F(AfterNextFrame, RunsNothingOnceTheContextHasGone)
{
    bool ran_for_gone_context = false;
    auto gone = std::make_unique<QObject>();
    after_next_frame(window_, *gone, [&] { ran_for_gone_context = true; });
    gone.reset();
    // Posted after the first one, so it runs after it would have.
    bool ran = false;
    const QObject context;
    after_next_frame(window_, context, [&] { ran = true; });

    ASSERT_TRUE(QTest::qWaitFor([&] { return ran; }, 10000));
    EXPECT_FALSE(ran_for_gone_context);
}

} // namespace
} // namespace talvero::application
