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

#include <QCoreApplication>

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

// Windows always has Arial: no stand-ins.
QList<FontStandIn> font_stand_ins() {
    return {};
}

} // namespace tw::platform
