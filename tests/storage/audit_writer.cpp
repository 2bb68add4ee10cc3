// A stand-in for a Tagwright that prints in a loop, for the tests that run writers as processes:
// each row is written through AuditLog and then reported on standard output, as the print job
// reports a print once its row is written.
//
//   audit_writer <folder> <writer> <rows> [--refuse-every 4]
//
// With --refuse-every N the log refuses rows in turns of N (file size limited to the log's
// size, as on a full disk), so that rows go to the side file and are merged later.
#include "common/startup.h"
#include "platform/system_clock.h"
#include "storage/audit_log.h"

#include <QFileInfo>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void limit_file_size(rlim_t bytes) {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = std::min(bytes, limit.rlim_max);
    setrlimit(RLIMIT_FSIZE, &limit);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 && !(argc == 6 && std::string(argv[4]) == "--refuse-every")) {
        std::fprintf(stderr, "usage: audit_writer <folder> <writer> <rows> [--refuse-every N]\n");
        return 2;
    }
    tw::set_app_dir(QString::fromLocal8Bit(argv[1]));
    const std::string writer = argv[2];
    const int rows = std::atoi(argv[3]);
    const int refuse_every = argc == 6 ? std::atoi(argv[5]) : 0;
    std::signal(SIGXFSZ, SIG_IGN);

    tw::platform::SystemClock clock;
    tw::AuditLog log(clock);
    log.merge_pending_file();
    for (int i = 0; i < rows; ++i) {
        const bool refuse = refuse_every > 0 && (i / refuse_every) % 2 == 1;
        limit_file_size(refuse ? rlim_t(QFileInfo(tw::AUDIT_FILE).size()) : RLIM_INFINITY);
        const std::string name = writer + "-" + std::to_string(i);
        log.audit_log(QString::fromStdString(name), "01/02/1990", "test", true);
        // One write per line, so that a kill never leaves half a report.
        const std::string line = "reported " + name + "\n";
        if (::write(1, line.data(), line.size()) != ssize_t(line.size())) {
            return 1;
        }
    }
    limit_file_size(RLIM_INFINITY);
    log.keep_waiting_rows();
    return 0;
}
