#include "application/single_instance_guard.h"

#include "common/config.h"

#include <QSharedMemory>
#include <QString>
#include <QSystemSemaphore>

namespace talvero::application {

namespace {

QString key_with(const char* suffix)
{
    return QString::fromUtf8(APP_NAME.data(), static_cast<qsizetype>(APP_NAME.size()))
        + QLatin1String(suffix);
}

} // namespace

// The first instance holds a one-byte shared-memory segment until its process
// ends; the test and the creation are serialised between processes by a
// system semaphore.
class SingleInstanceGuard::Mark {
public:
    Mark()
        : semaphore_(key_with("_semaphore"), 1, QSystemSemaphore::Open)
        , shared_memory_(key_with("_shared_memory"))
    {
        semaphore_.acquire();
        another_runs_ = shared_memory_.attach();
        if (!another_runs_) {
            // Not tested: an instance that can neither attach nor create still runs.
            static_cast<void>(shared_memory_.create(1));
        }
        semaphore_.release();
    }

    [[nodiscard]] bool another_runs() const noexcept { return another_runs_; }

private:
    QSystemSemaphore semaphore_;
    QSharedMemory shared_memory_;
    bool another_runs_ = false;
};

SingleInstanceGuard::SingleInstanceGuard()
    : mark_(std::make_unique<Mark>())
{
}

SingleInstanceGuard::~SingleInstanceGuard() = default;

bool SingleInstanceGuard::is_running() const noexcept
{
    return mark_->another_runs();
}

} // namespace talvero::application
