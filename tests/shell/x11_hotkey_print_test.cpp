// The whole hotkey road on an X display with the real platform: a window titled like a Best
// Practice patient window has the focus, a real Ctrl+F12 goes through the X server (XTEST),
// the program's own key grab reports it, the capture chain opens the popup, Enter prints on
// the printer simulator and the audit log records the print with the source "hotkey".
#include "shell/app.h"

#include "capture/f12_hotkey.h"
#include "common/startup.h"
#include "fakes/capability_flags.h"
#include "fakes/diag_capture.h"
#include "fakes/fake_platform.h"
#include "fakes/files.h"
#include "fakes/popup_fields.h"
#include "fakes/registration_watch.h"
#include "fakes/temp_app_dir.h"
#include "platform/x11/x11_test_client.h"
#include "printer-sim/printer_simulator.h"
#include "shell/main_window.h"
#include "storage/audit_log.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWindow>

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include "shell/find_widget.h"

#include <algorithm>
#include <functional>

namespace tw {
namespace {

using testing_support::click;
using testing_support::widget;

using namespace std::chrono_literals;

const std::string BP_TITLE = "Best Practice - SAMPLE, Olivia Grace  DOB: 12/03/1980";
const QString POPUP_TITLE = QStringLiteral("Quick label - check details");

// Runs the GUI thread's event loop until `done` holds, for at most `limit` (a whole print,
// wake-up included, takes several seconds on a loaded machine).
bool process_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limit.count()) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

QList<QWidget*> open_popups(QWidget& root) {
    QList<QWidget*> found;
    for (QWidget* w : root.findChildren<QWidget*>()) {
        if (w->isWindow() && w->isVisible() && w->windowTitle() == POPUP_TITLE) {
            found.append(w);
        }
    }
    return found;
}

class X11HotkeyPrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        IMAGING_AVAILABLE = SERIAL_AVAILABLE = THERMLINK_AVAILABLE = true;
        THERMLINK_ERROR.clear();

        platform_ = platform::make_real_platform();
        // The desktop, the hotkey, the registry and the screen are the system's own; message
        // boxes are recorded, the clock is fixed and the only port is the simulator.
        watch_ = std::make_shared<fakes::RegistrationWatch>(platform_.hotkeys);
        platform_.hotkeys = watch_;
        platform_.dialogs = dialogs_;
        platform_.clock = std::make_shared<fakes::FakeClock>();
        auto ports = std::make_shared<fakes::FakeSerialPorts>();
        platform::SerialPortRecord sim_port;
        sim_port.device = sim_.port_path();
        sim_port.description = QStringLiteral("NIIMBOT B1");
        sim_port.hwid = QStringLiteral("n/a");
        ports->ports = {sim_port};
        platform_.serial_ports = ports;
        // As start-up settles it.
        F12_AVAILABLE = platform_.hotkeys->available();
    }
    void TearDown() override {
        if (app_) {
            root_.close();
        }
        app_.reset();
    }

    void start() {
        app_ = std::make_unique<App>(&root_, platform_);
        root_.set_close_handler([a = app_.get()] { return a->close_requested(); });
        root_.show();
        ASSERT_TRUE(process_until([this] { return root_.windowHandle()->isExposed(); }));
    }

    fakes::SavedCapabilities saved_;
    fakes::TempAppDir dir_;
    printersim::PrinterSimulator sim_;
    std::shared_ptr<fakes::FakeDialogs> dialogs_ = std::make_shared<fakes::FakeDialogs>();
    std::shared_ptr<fakes::RegistrationWatch> watch_;
    platform::Platform platform_;
    MainWindow root_;
    std::unique_ptr<App> app_;
};

TEST_F(X11HotkeyPrintTest, CtrlF12OverAPatientWindowOpensThePopupAndEnterPrints) {
    ASSERT_TRUE(F12_AVAILABLE) << "the X display answers, so the hotkey is available";
    start();
    ASSERT_EQ(watch_->wait_registered(5s), std::optional<bool>(true));
    EXPECT_EQ(widget<QLabel>(&root_, "status_detail")->text(),
              "Press Ctrl+F12 in your clinical software, or fill in the form below.");

    fakes::XTestClient x;
    const xcb_window_t bp = x.window(BP_TITLE, 0, 40, 40, 640, 400);
    x.focus(bp);
    x.chord({XK_Control_L, XK_F12});

    ASSERT_TRUE(process_until([this] { return open_popups(root_).size() == 1; }));
    QWidget* popup = open_popups(root_).first();
    const QList<QLineEdit*> fields = fakes::popup_fields(popup);
    ASSERT_EQ(fields.size(), 3);
    EXPECT_EQ(fields[0]->text(), "Olivia Grace Sample");
    EXPECT_EQ(fields[1]->text(), "12/03/1980");
    bool title_shown = false;
    for (const QLabel* label : popup->findChildren<QLabel*>()) {
        title_shown = title_shown || label->text() == QString::fromStdString(BP_TITLE);
    }
    EXPECT_TRUE(title_shown) << "the popup names the window the press was made over";
    EXPECT_EQ(sim_.labels_printed(), 0);
    EXPECT_FALSE(QFile::exists(AUDIT_FILE)) << "a capture alone records nothing";

    // Enter typed on the keyboard, into the popup that has the focus.
    popup->activateWindow();
    ASSERT_TRUE(process_until([&] { return QApplication::focusWidget() == fields[1]; }));
    x.chord({XK_Return});
    // The job runs beside the GUI: its audit row is written once it has ended.
    ASSERT_TRUE(
        process_until([this] { return sim_.labels_printed() == 1 && !app_->printing(); }, 60s));

    const auto rows = read_csv_rows(fakes::read_file(AUDIT_FILE));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1], (QStringList{"2025-03-04T09:15:02", "Olivia Grace Sample", "12/03/1980",
                                    "hotkey", "yes", ""}));
    EXPECT_TRUE(open_popups(root_).isEmpty());
    EXPECT_TRUE(dialogs_->shown.empty());
}

TEST_F(X11HotkeyPrintTest, TheCapabilityStripAndTheHelpSayTheHotkeyWorksHere) {
    start();
    EXPECT_TRUE(widget<QLabel>(&root_, "capability_strip")->text().contains("F12 [OK]"));
    click(&root_, "help_button");
    const auto areas = root_.findChildren<QPlainTextEdit*>(QStringLiteral("help_text"));
    ASSERT_EQ(areas.size(), 1);
    const QString help = areas[0]->toPlainText();
    EXPECT_TRUE(help.contains("2) Ctrl+F12 HOTKEY (Windows, and Linux on X11)"))
        << help.toStdString();
    EXPECT_FALSE(help.contains("HOTKEY (Windows only)"));
}

TEST_F(X11HotkeyPrintTest, ClosingTheMainWindowLetsAnotherProgramTakeTheKey) {
    start();
    ASSERT_EQ(watch_->wait_registered(5s), std::optional<bool>(true));
    fakes::XTestClient other;
    EXPECT_FALSE(other.grab(XCB_MOD_MASK_CONTROL, XK_F12)) << "Tagwright holds the key";
    root_.close();
    EXPECT_TRUE(other.grab(XCB_MOD_MASK_CONTROL, XK_F12)) << "closing released it";
    app_.reset();
}

TEST_F(X11HotkeyPrintTest, AKeyAnotherProgramHoldsIsReportedAndARestartTakesItOnceFree) {
    fakes::XTestClient other;
    ASSERT_TRUE(other.grab(XCB_MOD_MASK_CONTROL, XK_F12));
    fakes::DiagCapture diag;
    start();
    ASSERT_EQ(watch_->wait_registered(5s), std::optional<bool>(false));
    EXPECT_NE(std::find(diag.lines.begin(), diag.lines.end(),
                        "[F12 Hotkey] Could not register Ctrl+F12 - another app may already use "
                        "it. Try a different key in Settings."),
              diag.lines.end());
    EXPECT_EQ(app_->hotkey_error().toStdString(),
              "Could not register Ctrl+F12 - another app may already use it. Try a different key "
              "in Settings.");

    other.ungrab_all();
    app_->restart_hotkey();
    ASSERT_EQ(watch_->wait_registered(5s), std::optional<bool>(true));
    fakes::XTestClient x;
    x.focus(x.window(BP_TITLE, 0, 40, 40, 640, 400));
    x.chord({XK_Control_L, XK_F12});
    ASSERT_TRUE(process_until([this] { return open_popups(root_).size() == 1; }));
    EXPECT_EQ(open_popups(root_).first()->findChildren<QLineEdit*>().value(0)->text(),
              "Olivia Grace Sample");
}

// A clinical program whose main window names no patient, with a patient form window open:
// the form is found among the program's own windows by their _NET_WM_PID.
TEST_F(X11HotkeyPrintTest, APatientFormWindowOfTheProgramInFrontGivesTheName) {
    start();
    ASSERT_EQ(watch_->wait_registered(5s), std::optional<bool>(true));
    QWidget clinical;
    clinical.setWindowTitle(QStringLiteral("Zedmed"));
    clinical.setGeometry(40, 40, 640, 400);
    QWidget form;
    form.setWindowTitle(QStringLiteral("SAMPLE, Olivia"));
    form.setGeometry(120, 120, 320, 200);
    clinical.show();
    form.show();
    ASSERT_TRUE(process_until(
        [&] { return clinical.windowHandle()->isExposed() && form.windowHandle()->isExposed(); }));

    fakes::XTestClient x;
    x.focus(xcb_window_t(clinical.winId()));
    x.chord({XK_Control_L, XK_F12});
    ASSERT_TRUE(process_until([this] { return open_popups(root_).size() == 1; }));
    QWidget* popup = open_popups(root_).first();
    const QList<QLineEdit*> fields = fakes::popup_fields(popup);
    ASSERT_EQ(fields.size(), 3);
    EXPECT_EQ(fields[0]->text(), "Olivia Sample");
    EXPECT_EQ(fields[1]->text(), "") << "X11 windows have no fields to read a date from";
    QStringList labels;
    for (const QLabel* label : popup->findChildren<QLabel*>()) {
        labels.append(label->text());
    }
    EXPECT_TRUE(labels.contains("SAMPLE, Olivia")) << "the popup names the form window";
}

} // namespace
} // namespace tw
