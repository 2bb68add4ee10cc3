// Starts Tagwright as main() does, waits until the main window has been painted on the
// screen, then prints the time since the process started and the peak memory, and exits.
#include "platform/platform.h"
#include "shell/program.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Seconds since boot at which this process started, from /proc/self/stat.
double process_start_since_boot() {
    std::ifstream in("/proc/self/stat");
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Fields after the command name (which may hold blanks) follow the last ')', from field
    // 3 on; field 22 is the start time in clock ticks since boot.
    std::istringstream fields(content.substr(content.rfind(')') + 2));
    std::string value;
    for (int field = 3; field <= 22; ++field) {
        fields >> value;
    }
    return double(std::stoull(value)) / double(sysconf(_SC_CLK_TCK));
}

double now_since_boot() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && !done_) {
            done_ = true;
            // Report once the paint has been handed to the window system.
            QTimer::singleShot(0, [] {
                const double ms = (now_since_boot() - process_start_since_boot()) * 1000.0;
                rusage usage{};
                getrusage(RUSAGE_SELF, &usage);
                std::printf("startup_ms=%.0f peak_rss_mb=%.1f\n", ms,
                            double(usage.ru_maxrss) / 1024.0);
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    bool done_ = false;
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication qapp(argc, argv);
    const auto program = tw::start_program(tw::make_app_platform());
    FirstPaint first_paint;
    program->root.installEventFilter(&first_paint);
    program->root.show();
    return qapp.exec();
}
