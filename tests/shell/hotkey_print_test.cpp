// The popup's print and the settings window's Save through App, printing on the printer
// simulator over a pseudo-terminal.
#include "shell/app.h"

#include "common/startup.h"
#include "fakes/diag_capture.h"
#include "fakes/fake_platform.h"
#include "fakes/files.h"
#include "fakes/temp_app_dir.h"
#include "printer-sim/printer_simulator.h"
#include "shell/main_window.h"
#include "shell/quick_dob_popup.h"
#include "shell/settings_window.h"
#include "storage/audit_log.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace tw {
namespace {

using fakes::read_file;
using fakes::write_file;

void press_enter(QWidget* w) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

class HotkeyPrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        IMAGING_AVAILABLE = SERIAL_AVAILABLE = THERMLINK_AVAILABLE = true;
        THERMLINK_ERROR.clear();
        F12_AVAILABLE = false;
        platform::SerialPortRecord sim_port;
        sim_port.device = sim.port_path();
        sim_port.description = QStringLiteral("NIIMBOT B1");
        sim_port.hwid = QStringLiteral("n/a");
        fake.serial_ports->ports = {sim_port};
    }

    void start(const QByteArray& settings_json = {}) {
        if (!settings_json.isEmpty()) {
            write_file(SETTINGS_FILE, settings_json);
        }
        app = std::make_unique<App>(&root, fake.platform());
        root.set_close_handler([a = app.get()] { a->_on_close(); });
        root.show();
    }

    std::vector<QStringList> audit_rows() { return read_csv_rows(read_file(AUDIT_FILE)); }

    fakes::TempAppDir dir;
    fakes::FakePlatform fake;
    printersim::PrinterSimulator sim;
    MainWindow root;
    std::unique_ptr<App> app;
};

TEST_F(HotkeyPrintTest, EnterInThePopupPrintsWithSourceHotkey) {
    start();
    app->name_var->setText(QStringLiteral("Typed By Hand"));
    QuickDOBPopup popup =
        app->_open_quick_popup(QStringLiteral("Olivia Grace Sample"),
                               QStringLiteral("Best Practice - SAMPLE, Olivia Grace  (45 yrs)  "
                                              "DOB: 12/03/1980"));
    popup.set_dob(QStringLiteral("12/03/1980"));
    popup.notes_var->setText(QStringLiteral("fasting"));
    press_enter(popup.dob_var);

    EXPECT_EQ(sim.labels_printed(), 1);
    EXPECT_EQ(*sim.last_label(), from_image(QImage(dir.path() + "/last_label.png")));
    const auto rows = audit_rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1], (QStringList{"2025-03-04T09:15:02", "Olivia Grace Sample", "12/03/1980",
                                    "hotkey", "yes", ""}));
    EXPECT_EQ(app->status_label->text(), "Printed!");
    EXPECT_EQ(app->detail_label->text(), "Olivia Grace Sample  -  12/03/1980");
    EXPECT_EQ(app->print_count, 1);
    EXPECT_EQ(app->name_var->text(), "Typed By Hand") << "a hotkey print leaves the form alone";
    ASSERT_TRUE(popup.win);
    EXPECT_FALSE(popup.win->isVisible());
    EXPECT_TRUE(fake.dialogs->shown.empty());
}

TEST_F(HotkeyPrintTest, SavedRecordHasFiveKeysUntilTheNextPrintRemembersThePort) {
    start(QByteArray(R"({"last_good_port": ")") + sim.port_path().toUtf8() +
          R"(", "extra": true})");
    app->_open_settings();
    auto wins = root.findChildren<QWidget*>(QStringLiteral("settings_window"));
    ASSERT_EQ(wins.size(), 1);
    for (QPushButton* b : wins[0]->findChildren<QPushButton*>()) {
        if (b->text() == "Save") {
            b->click();
        }
    }
    const QByteArray five = "{\n"
                            "  \"com_port\": \"Auto\",\n"
                            "  \"tape_width\": 50,\n"
                            "  \"tape_height\": 30,\n"
                            "  \"clinic_name\": \"\",\n"
                            "  \"hotkey\": \"Ctrl+F12\"\n"
                            "}";
    EXPECT_EQ(read_file(SETTINGS_FILE), five);
    EXPECT_FALSE(app->settings.contains("last_good_port"));

    app->_on_test_print();
    ASSERT_EQ(sim.labels_printed(), 1);
    QByteArray expected = five;
    expected.chop(2);
    expected += ",\n  \"last_good_port\": \"" + sim.port_path().toUtf8() + "\"\n}";
    EXPECT_EQ(read_file(SETTINGS_FILE), expected);
}

const QString BP_TITLE =
    QStringLiteral("Best Practice - SAMPLE, Olivia Grace  (45 yrs)  DOB: 12/03/1980");
const QString POPUP_TITLE = QStringLiteral("Quick label - check details");

// The popups open now, oldest first.
QList<QWidget*> open_popups(QWidget& root) {
    QList<QWidget*> found;
    for (QWidget* w : root.findChildren<QWidget*>()) {
        if (w->isWindow() && w->isVisible() && w->windowTitle() == POPUP_TITLE) {
            found.append(w);
        }
    }
    return found;
}

// Runs the GUI thread's event loop until `count` popups are open, for at most five seconds.
QList<QWidget*> wait_for_popups(QWidget& root, int count) {
    for (int i = 0; i < 500 && open_popups(root).size() < count; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return open_popups(root);
}

class HotkeyCaptureTest : public HotkeyPrintTest {
protected:
    void SetUp() override {
        HotkeyPrintTest::SetUp();
        F12_AVAILABLE = true;
        front =
            fake.desktop->add(fakes::FakeWindow{BP_TITLE.toStdString(), true, 42, 0, {}, false});
    }
    void TearDown() override { F12_AVAILABLE = false; }

    platform::WindowHandle front = 0;
};

TEST_F(HotkeyCaptureTest, PressOverBestPracticeOpensThePopupAndEnterPrints) {
    start();
    ASSERT_EQ(fake.hotkeys->registrations.size(), 1u);
    EXPECT_EQ(fake.hotkeys->registrations[0].modifiers, 2u); // Ctrl
    EXPECT_EQ(fake.hotkeys->registrations[0].key, 123u);     // F12
    EXPECT_EQ(app->detail_label->text(),
              "Press Ctrl+F12 in your clinical software, or fill in the form below.");

    // The listener thread only queues the press: nothing opens until the GUI thread runs.
    ASSERT_TRUE(fake.hotkeys->press(BP_TITLE.toStdString(), front));
    EXPECT_TRUE(open_popups(root).isEmpty());
    const QList<QWidget*> popups = wait_for_popups(root, 1);
    ASSERT_EQ(popups.size(), 1);
    const QList<QLineEdit*> fields = popups[0]->findChildren<QLineEdit*>();
    ASSERT_EQ(fields.size(), 3);
    EXPECT_EQ(fields[0]->text(), "Olivia Grace Sample");
    EXPECT_EQ(fields[1]->text(), "12/03/1980");

    press_enter(fields[1]);
    EXPECT_EQ(sim.labels_printed(), 1);
    const auto rows = audit_rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1], (QStringList{"2025-03-04T09:15:02", "Olivia Grace Sample", "12/03/1980",
                                    "hotkey", "yes", ""}));
}

TEST_F(HotkeyCaptureTest, PressesOpenPopupsInPressOrder) {
    start();
    const auto second = fake.desktop->add(
        fakes::FakeWindow{"Genie - CITIZEN, Joanne  5-6-71", true, 7, 0, {}, false});
    ASSERT_TRUE(fake.hotkeys->press(BP_TITLE.toStdString(), front));
    ASSERT_TRUE(fake.hotkeys->press("Genie - CITIZEN, Joanne  5-6-71", second));
    const QList<QWidget*> popups = wait_for_popups(root, 2);
    ASSERT_EQ(popups.size(), 2);
    QStringList names;
    for (QWidget* p : popups) {
        names.append(p->findChildren<QLineEdit*>().value(0)->text());
    }
    EXPECT_EQ(names, (QStringList{"Olivia Grace Sample", "Joanne Citizen"}));
    EXPECT_EQ(popups[1]->findChildren<QLineEdit*>().value(1)->text(), "5-6-71");
}

TEST_F(HotkeyCaptureTest, ClosingTheMainWindowClosesThePopupAndReleasesTheKey) {
    start();
    ASSERT_TRUE(fake.hotkeys->press(BP_TITLE.toStdString(), front));
    ASSERT_EQ(wait_for_popups(root, 1).size(), 1);
    root.close();
    EXPECT_TRUE(open_popups(root).isEmpty());
    EXPECT_EQ(fake.hotkeys->active, 0);
    EXPECT_FALSE(fake.hotkeys->press(BP_TITLE.toStdString(), front));
    EXPECT_EQ(sim.labels_printed(), 0);
    EXPECT_FALSE(QFile::exists(AUDIT_FILE));
}

TEST_F(HotkeyCaptureTest, PressQueuedBeforeCloseOpensNothing) {
    start();
    ASSERT_TRUE(fake.hotkeys->press(BP_TITLE.toStdString(), front));
    root.close();
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_TRUE(open_popups(root).isEmpty());
}

TEST_F(HotkeyCaptureTest, DestroyingAppWithoutCloseReleasesTheKey) {
    start();
    EXPECT_EQ(fake.hotkeys->active, 1);
    app.reset();
    EXPECT_EQ(fake.hotkeys->active, 0);
}

TEST_F(HotkeyCaptureTest, HotkeyWithoutKeyIsReportedAndNeverLooksRegistered) {
    fakes::DiagCapture diag;
    start(R"({"hotkey": "Ctrl+Shift"})");
    EXPECT_TRUE(fake.hotkeys->registrations.empty());
    bool reported = false;
    for (const auto& l : diag.lines) {
        reported = reported || l.rfind("[App] Hotkey failed: Unknown key: ", 0) == 0;
    }
    EXPECT_TRUE(reported);
    EXPECT_EQ(app->detail_label->text(),
              "Ctrl+Shift is not a key Tagwright can use: choose another key in Settings");
    EXPECT_TRUE(app->capability_label->text().contains("F12 [X]"));
}

// Lets the GUI thread take what the listener thread queued, until `done` or 5 s.
template <typename Done> bool process_until(Done done) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

TEST_F(HotkeyCaptureTest, KeyHeldByAnotherProgramIsShownUntilALaterRegistrationSucceeds) {
    const QString taken =
        QStringLiteral("Ctrl+F12 is taken by another program: choose another key in Settings");
    fake.hotkeys->refuse_registration = true;
    start();
    ASSERT_TRUE(process_until([&] { return app->detail_label->text() == taken; }))
        << app->detail_label->text().toStdString();
    EXPECT_TRUE(app->capability_label->text().contains("F12 [X]"));

    fake.hotkeys->refuse_registration = false;
    app->_restart_f12();
    ASSERT_TRUE(process_until([&] { return app->capability_label->text().contains("F12 [OK]"); }));
    EXPECT_EQ(app->detail_label->text(),
              "Press Ctrl+F12 in your clinical software, or fill in the form below.");
    EXPECT_TRUE(app->capability_label->text().contains("F12 [OK]"));
}

TEST_F(HotkeyCaptureTest, ChangedHotkeyTakesTheDetailLine) {
    start(R"({"hotkey": "Ctrl+Shift+L"})");
    EXPECT_EQ(app->detail_label->text(),
              "Press Ctrl+Shift+L in your clinical software, or fill in the form below.");
}

} // namespace
} // namespace tw
