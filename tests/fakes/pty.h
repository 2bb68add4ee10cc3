#pragma once

#include "printer-sim/printer_simulator.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

namespace tw::fakes {

// How many descriptors this process holds open on the device path.
inline int fds_open_on(const QString& path) {
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& name : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        if (QFile::symLinkTarget(fds.filePath(name)) == path) {
            ++count;
        }
    }
    return count;
}

// A raw pseudo-terminal whose far end (path()) a serial port opens; the test reads and
// writes the near end.
class RawPty {
public:
    RawPty() {
        const printersim::RawPtyEnd pty = printersim::open_raw_pty();
        fd_ = pty.fd;
        path_ = pty.path;
    }
    ~RawPty() { hang_up(); }

    QString path() const { return path_; }

    void send(const QByteArray& bytes) {
        if (::write(fd_, bytes.constData(), size_t(bytes.size())) != bytes.size()) {
            throw std::runtime_error("short write to the pseudo-terminal");
        }
    }

    // Whatever arrives within `ms` of the last byte.
    QByteArray receive(int ms) {
        QByteArray out;
        char chunk[4096];
        pollfd in{fd_, POLLIN, 0};
        while (::poll(&in, 1, ms) > 0 && (in.revents & POLLIN)) {
            const ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n <= 0) {
                break;
            }
            out.append(chunk, n);
        }
        return out;
    }

    void hang_up() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

private:
    int fd_ = -1;
    QString path_;
};

} // namespace tw::fakes
