// The real platform of Windows. This file belongs to tw_platform (it uses Qt), not to the
// Qt-free tw_platform_win32 beside it.
#include "platform/qt_platform.h"
#include "platform/single_instance.h"
#include "platform/tesseract_ocr.h"
#include "platform/win32/win32_desktop.h"
#include "platform/win32/win32_hotkeys.h"
#include "platform/win32/win32_instance.h"
#include "platform/win32/win32_login_start.h"
#include "platform/win32/win32_ocr.h"
#include "platform/win32/win32_registry.h"
#include "platform/win32/win32_shell.h"
#include "platform/win32/win32_uiautomation.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QThread>

namespace tw::platform {

Platform make_real_platform() {
    Platform p = qt_platform_parts();
    p.registry = std::make_shared<Win32Registry>();
    p.shell = std::make_shared<Win32Shell>();
    p.desktop = std::make_shared<Win32DesktopWindows>();
    p.automation = std::make_shared<Win32UiAutomation>();
    p.hotkeys = std::make_shared<Win32Hotkeys>();
    p.login_start = std::make_shared<Win32LoginStart>();
    // Windows ships eng.traineddata in the tessdata folder beside the program; Tesseract
    // opens files by narrow names in the system code page.
    p.windows_ocr = std::make_shared<Win32Ocr>();
    p.tesseract = std::make_shared<TesseractOcr>(
        (QCoreApplication::applicationDirPath() + QStringLiteral("/tessdata"))
            .toLocal8Bit()
            .toStdString());
    return p;
}

namespace {

class MutexClaim : public InstanceClaim {
public:
    explicit MutexClaim(const QString& program) : mutex_(program.toStdWString()) {}
    bool first() const { return mutex_.first(); }

private:
    Win32SessionMutex mutex_;
};

} // namespace

std::unique_ptr<InstanceClaim> claim_single_instance(const QString& program,
                                                     const QString& window_title) {
    auto claim = std::make_unique<MutexClaim>(program);
    if (claim->first()) {
        return claim;
    }
    bring_window_to_front(window_title.toStdWString());
    return nullptr;
}

namespace {

class EndRequestFilter : public QAbstractNativeEventFilter {
public:
    EndRequestFilter(unsigned message, std::function<void()> request)
        : message_(message), request_(std::move(request)) {}
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (message_ != 0 && type == "windows_generic_MSG" && message_of(message) == message_) {
            request_();
            return true;
        }
        return false;
    }

private:
    unsigned message_;
    std::function<void()> request_;
};

} // namespace

QuitOutcome quit_running_copy(const QString& program, const QString& window_title,
                              std::chrono::milliseconds wait) {
    const std::wstring name = program.toStdWString();
    const std::wstring title = window_title.toStdWString();
    if (!session_mutex_held(name)) {
        return QuitOutcome::NOT_RUNNING;
    }
    const unsigned request = end_request_message(name);
    // The request reaches the program even while a message box of it is open; a copy that
    // does not know it (an earlier version) gets the window's own close message later.
    constexpr int POLL_MS = 100;
    constexpr std::chrono::milliseconds CLOSE_MESSAGE_AFTER(2000);
    bool requested = request != 0 && post_to_window(title, request);
    bool close_sent = false;
    for (auto waited = std::chrono::milliseconds(0); waited < wait;
         waited += std::chrono::milliseconds(POLL_MS)) {
        if (!session_mutex_held(name)) {
            return QuitOutcome::CLOSED;
        }
        // A copy still starting has no window yet: the request goes out once it has one.
        if (!requested && request != 0) {
            requested = post_to_window(title, request);
        }
        if (!close_sent && waited >= CLOSE_MESSAGE_AFTER) {
            close_sent = post_close_to_window(title);
        }
        QThread::msleep(POLL_MS);
    }
    return session_mutex_held(name) ? QuitOutcome::STILL_RUNNING : QuitOutcome::CLOSED;
}

void on_end_request(const QString& program, std::function<void()> request) {
    // Lives as long as the application, which owns no filter: made once per program.
    static EndRequestFilter filter(end_request_message(program.toStdWString()), std::move(request));
    QCoreApplication::instance()->installNativeEventFilter(&filter);
}

int end_process(int status) {
    terminate_this_process(status);
}

// Windows always has Arial: no stand-ins.
QList<FontStandIn> font_stand_ins() {
    return {};
}

} // namespace tw::platform
