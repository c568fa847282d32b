// The single-instance guard alone, for the test between two users:
//   guard_probe guard   makes the guard, prints "running" or "another
//                       instance", and holds the guard until standard input ends;
//   guard_probe squat   does what another local user could do to the keys of a
//                       machine-wide guard: makes the semaphore "TalveroApp_semaphore"
//                       with the count 0 and the segment "TalveroApp_shared_memory",
//                       both open to everyone, prints "squatting" and keeps
//                       them until standard input ends.
#include "application/single_instance_guard.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>
#include <QString>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file whose System V key Qt's semaphores and segments of that name use.
std::string key_file(const char* prefix, const QString& key)
{
    QString letters = key;
    letters.remove(QRegularExpression(QStringLiteral("[^A-Za-z]")));
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QString(
        QDir::tempPath() + QLatin1Char('/') + QLatin1String(prefix) + letters + QLatin1String(hash))
        .toStdString();
}

key_t key_of(const std::string& file)
{
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CREAT, 0666);
    if (descriptor >= 0) {
        ::fchmod(descriptor, 0666);
        ::close(descriptor);
    }
    return ::ftok(file.c_str(), 'Q');
}

int squat()
{
    const key_t semaphore_key = key_of(key_file("qipc_systemsem_", QStringLiteral("TalveroApp_semaphore")));
    const key_t segment_key
        = key_of(key_file("qipc_sharedmemory_", QStringLiteral("TalveroApp_shared_memory")));
    const int semaphore = ::semget(semaphore_key, 1, 0666 | IPC_CREAT);
    const int segment = ::shmget(segment_key, 1, 0666 | IPC_CREAT);
    if (semaphore < 0 || segment < 0 || ::semctl(semaphore, 0, SETVAL, 0) != 0) {
        std::perror("squat");
        return 1;
    }
    std::cout << "squatting" << std::endl;
    for (std::string line; std::getline(std::cin, line);) { }
    return 0;
}

int guard()
{
    const talvero::application::SingleInstanceGuard guard;
    std::cout << (guard.is_running() ? "another instance" : "running") << std::endl;
    for (std::string line; std::getline(std::cin, line);) { }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc == 2 && std::strcmp(argv[1], "squat") == 0) {
        return squat();
    }
    if (argc == 2 && std::strcmp(argv[1], "guard") == 0) {
        return guard();
    }
    std::cerr << "usage: guard_probe guard|squat\n";
    return 2;
}
