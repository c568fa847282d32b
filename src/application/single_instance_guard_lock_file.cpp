#include "application/single_instance_guard.h"

#include "common/config.h"

#include <QStandardPaths>
#include <QString>

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace talvero::application {

namespace {

// The lock file in the user's runtime folder, which Qt hands out only when
// the user owns it with mode 0700; -1 without one (the instance then runs
// unguarded rather than not at all).
int open_lock_file()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        return -1;
    }
    const std::string file = folder.toStdString() + '/' + std::string(APP_NAME) + ".lock";
    return ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
}

// Whether another process holds the lock on the file; false without a file.
bool locked_by_another(int descriptor)
{
    return descriptor >= 0 && ::flock(descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

} // namespace

// The running instance holds an exclusive lock on the file; the system drops
// it when the process ends, however it ends. Taking the lock is the test, so
// of two instances started together exactly one gets it.
class SingleInstanceGuard::Mark {
public:
    Mark()
        : descriptor_(open_lock_file())
        , another_runs_(locked_by_another(descriptor_))
    {
    }
    ~Mark()
    {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }
    Mark(const Mark&) = delete;
    Mark& operator=(const Mark&) = delete;
    Mark(Mark&&) = delete;
    Mark& operator=(Mark&&) = delete;

    [[nodiscard]] bool another_runs() const noexcept { return another_runs_; }

private:
    int descriptor_;
    bool another_runs_;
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
