// The real platform of every system other than Windows.
#include "platform/desktop_seams.h"
#include "platform/generic/generic_login_start.h"
#include "platform/generic/generic_registry.h"
#include "platform/qt_platform.h"
#include "platform/tesseract_ocr.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace tw::platform {

namespace {

class DesktopShell : public Shell {
public:
    std::string open_with_associated_program(const std::string& path) override {
        const QString p = QString::fromStdString(path);
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(p).absoluteFilePath()))) {
            return "No program is associated with " + path;
        }
        return {};
    }
    // Qt hands the file to xdg-open, the desktop's own opener; without it on the PATH (a
    // bare X session, a server) nothing would open it.
    bool can_open_with_associated_program() override {
        return !QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty();
    }
};

} // namespace

Platform make_real_platform() {
    Platform p = qt_platform_parts();
    p.registry = std::make_shared<GenericRegistry>();
    p.shell = std::make_shared<DesktopShell>();
    p.login_start = std::make_shared<GenericLoginStart>();
    install_desktop_seams(p);
    // Tesseract's own data folder; there is no Windows OCR here.
    p.tesseract = std::make_shared<TesseractOcr>();
    return p;
}

// Liberation Sans has the metrics of Arial and ships with most Linux systems.
QList<FontStandIn> font_stand_ins() {
    return {
        {QStringLiteral("arialbd.ttf"), QStringLiteral("LiberationSans-Bold.ttf")},
        {QStringLiteral("arial.ttf"), QStringLiteral("LiberationSans-Regular.ttf")},
    };
}

} // namespace tw::platform
