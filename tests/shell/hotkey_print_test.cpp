// The popup's print and the settings window's Save through App, printing on the printer
// simulator over a pseudo-terminal.
#include "shell/app.h"

#include "capture/bp_registry.h"
#include "common/startup.h"
#include "fakes/diag_capture.h"
#include "fakes/fake_platform.h"
#include "fakes/files.h"
#include "fakes/popup_fields.h"
#include "fakes/temp_app_dir.h"
#include "printer-sim/printer_simulator.h"
#include "shell/label_preview.h"
#include "shell/main_window.h"
#include "shell/quick_dob_popup.h"
#include "shell/settings_window.h"
#include "shell/style.h"
#include "storage/audit_log.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include "find_widget.h"
#include "print_wait.h"

#include <optional>

namespace tw {
namespace {

using testing_support::click;

using testing_support::finish_print;
using testing_support::widget;

using fakes::read_file;
using fakes::write_file;

// Enter, without waiting for a print it starts.
void send_enter(QWidget* w) {
    // The events are built on the stack because sendEvent delivers them before it returns and
    // takes no ownership. They go straight to w, so neither the field nor its window needs the
    // keyboard focus, which a test run may not get.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// Use this where the next lines check labels, audit rows or the status text: those are settled
// once it returns. Where the test is about a job that is still running, use send_enter, since
// waiting here would let that job end first.
void press_enter(QWidget* w) {
    send_enter(w);
    // A print it starts runs beside the GUI: let it end, as a user would wait.
    testing_support::finish_prints();
}

// Runs a real App and MainWindow over fake platform services, with the simulator as the printer.
// SetUp prepares the surroundings, each test then adds what it needs and calls start(), and
// results are read from the simulator, the audit file, the fake dialogs and the labels in the
// window. HotkeyCaptureTest builds on it for tests that press the key itself.
class HotkeyPrintTest : public ::testing::Test {
protected:
    // These flags are globals shared by every test in the process, so they are set again for each
    // one, before start() builds the App. The hotkey is off here: tests on this fixture open their
    // popups by calling open_quick_popup.
    void SetUp() override {
        IMAGING_AVAILABLE = SERIAL_AVAILABLE = THERMLINK_AVAILABLE = true;
        THERMLINK_ERROR.clear();
        F12_AVAILABLE = false;
        // The simulator's pseudo-terminal is the one serial port listed, so a test that names no
        // com_port in its settings prints to it.
        platform::SerialPortRecord sim_port;
        sim_port.device = sim.port_path();
        sim_port.description = QStringLiteral("NIIMBOT B1");
        sim_port.hwid = QStringLiteral("n/a");
        fake.serial_ports->ports = {sim_port};
    }

    // Kept apart from SetUp so that a test can first arrange what App meets as it starts, such as
    // a registry value or a refused hotkey. With the default empty argument no settings file is
    // written; otherwise the JSON has to be on disk before App is constructed.
    void start(const QByteArray& settings_json = {}) {
        if (!settings_json.isEmpty()) {
            write_file(SETTINGS_FILE, settings_json);
        }
        app = std::make_unique<App>(&root, fake.platform());
        // The handler holds a plain pointer and no ownership of the App, so a test that wants both
        // must close the window before it resets app.
        root.set_close_handler([a = app.get()] { return a->close_requested(); });
        root.show();
    }

    // Reads the file afresh on each call. Row 0 is the header, so one print gives two rows and its
    // record is rows[1]. In a row, index 1 is the name, 2 the date of birth, 3 the source and 4
    // whether it printed.
    std::vector<QStringList> audit_rows() { return read_csv_rows(read_file(AUDIT_FILE)); }

    // Starts a label for Jane Citizen, then opens a popup for Olivia Grace Sample and presses
    // its Print (Enter), which waits for Jane's label.
    QPointer<QuickDOBPopup> print_then_popup_waiting() {
        // print_label returns while the job is still running, and that is what makes the popup's
        // Enter below wait. No source is given, and the row for this label reads "manual".
        app->print_label(QStringLiteral("Jane Citizen"), QStringLiteral("01/02/1990"));
        QPointer<QuickDOBPopup> popup =
            app->open_quick_popup(QStringLiteral("Olivia Grace Sample"),
                                  QStringLiteral("Best Practice - SAMPLE, Olivia Grace"));
        popup->set_dob(QStringLiteral("12/03/1980"));
        // send_enter and not press_enter: the latter would wait for the prints to end, and the
        // waiting state the callers want to look at would be gone.
        send_enter(widget<QLineEdit>(popup, "quick_dob"));
        return popup;
    }

    // The order of these members matters. They are destroyed from the bottom up, so app goes
    // first, while the window and the fake platform it was given still exist, and the temporary
    // folder goes last.
    fakes::TempAppDir dir;
    fakes::FakePlatform fake;
    printersim::PrinterSimulator sim;
    MainWindow root;
    std::unique_ptr<App> app;
};

TEST_F(HotkeyPrintTest, EnterInThePopupPrintsWithSourceHotkey) {
    start();
    // A name left in the main form, different from the popup's, shows that a hotkey print neither
    // takes its text from the form nor clears it.
    widget<QLineEdit>(&root, "name_edit")->setText(QStringLiteral("Typed By Hand"));
    QPointer<QuickDOBPopup> popup =
        app->open_quick_popup(QStringLiteral("Olivia Grace Sample"),
                              QStringLiteral("Best Practice - SAMPLE, Olivia Grace  (45 yrs)  "
                                             "DOB: 12/03/1980"));
    popup->set_dob(QStringLiteral("12/03/1980"));
    widget<QLineEdit>(popup, "quick_notes")->setText(QStringLiteral("fasting"));
    press_enter(widget<QLineEdit>(popup, "quick_dob"));

    EXPECT_EQ(sim.labels_printed(), 1);
    // Compares the dots the simulator received with the picture the print left in the app folder,
    // so the saved PNG is shown to be the label that came out.
    EXPECT_EQ(*sim.last_label(), from_image(QImage(dir.path() + "/last_label.png")));
    const auto rows = audit_rows();
    ASSERT_EQ(rows.size(), 2u);
    // The time can be compared exactly because it comes from the fake clock, which stands at
    // 09:15:02 unless a test moves it.
    EXPECT_EQ(rows[1], (QStringList{"2025-03-04T09:15:02", "Olivia Grace Sample", "12/03/1980",
                                    "hotkey", "yes", ""}));
    EXPECT_EQ(widget<QLabel>(&root, "status_text")->text(), "Printed!");
    EXPECT_EQ(widget<QLabel>(&root, "status_detail")->text(), "Olivia Grace Sample  -  12/03/1980");
    EXPECT_EQ(app->print_count(), 1);
    EXPECT_EQ(widget<QLineEdit>(&root, "name_edit")->text(), "Typed By Hand")
        << "a hotkey print leaves the form alone";
    // A closed popup may be hidden or already destroyed. The QPointer turns null in the second
    // case, so this check accepts both.
    EXPECT_FALSE(popup && popup->isVisible());
    EXPECT_TRUE(fake.dialogs->shown.empty());
}

// A popup's Print while a label prints waits, visibly and with its fields frozen, and prints
// once the running job has ended; a popup closed while it waits prints nothing.
TEST_F(HotkeyPrintTest, PopupPrintWhileAnotherPrintRunsWaitsForItThenPrints) {
    start();
    QPointer<QuickDOBPopup> waits = print_then_popup_waiting();
    // Checks the ground the test stands on: had Jane's job already ended, the popup would have
    // printed at once and nothing below would be about waiting.
    ASSERT_TRUE(app->printing());
    ASSERT_TRUE(waits);
    EXPECT_TRUE(waits->isVisible());
    EXPECT_TRUE(widget<QLabel>(waits, "busy_line")->isVisible());
    EXPECT_EQ(widget<QLabel>(waits, "busy_line")->text(),
              "A label is still printing: this one prints when it is done.");
    EXPECT_FALSE(widget<QLineEdit>(waits, "quick_dob")->isEnabled())
        << "what will print cannot change while it waits";
    auto* popup_print = waits->findChild<QPushButton*>(QStringLiteral("quick_print"));
    ASSERT_TRUE(popup_print);
    EXPECT_FALSE(popup_print->isEnabled());

    // A second popup queues behind the same job and is closed before the event loop runs again.
    // Three prints are asked for in this test, but just two labels and two records may come of
    // them.
    QPointer<QuickDOBPopup> withdrawn =
        app->open_quick_popup(QStringLiteral("Noah Tester"), QStringLiteral("Genie - Noah Tester"));
    withdrawn->set_dob(QStringLiteral("05/06/1971"));
    send_enter(widget<QLineEdit>(withdrawn, "quick_dob"));
    EXPECT_TRUE(widget<QLabel>(withdrawn, "busy_line")->isVisible());
    withdrawn->close();

    // The first job ends; the waiting popup's print starts by itself and ends in turn.
    testing_support::run_events_until([&] { return audit_rows().size() == 3; });
    // Three rows are the header, Jane's and Olivia's, so the second job has written its record by
    // now. This lets that job end as well before the popup, the label count and the status line
    // are checked.
    finish_print(*app);
    EXPECT_FALSE(waits && waits->isVisible());
    EXPECT_EQ(sim.labels_printed(), 2);
    const auto rows = audit_rows();
    ASSERT_EQ(rows.size(), 3u) << "the withdrawn popup printed nothing";
    // mid(1, 4) takes name, date, source and result, leaving out the time in front and the last
    // column.
    EXPECT_EQ(rows[1].mid(1, 4), (QStringList{"Jane Citizen", "01/02/1990", "manual", "yes"}));
    EXPECT_EQ(rows[2].mid(1, 4),
              (QStringList{"Olivia Grace Sample", "12/03/1980", "hotkey", "yes"}));
    EXPECT_EQ(widget<QLabel>(&root, "status_detail")->text(), "Olivia Grace Sample  -  12/03/1980");
}

// Quitting while a label prints stops after that label: a popup's Print waiting for the
// printer starts nothing more, though the job's end is handled during the close.
TEST_F(HotkeyPrintTest, QuittingWhileAPopupWaitsForThePrinterPrintsNothingMore) {
    start();
    QPointer<QuickDOBPopup> waits = print_then_popup_waiting();
    ASSERT_TRUE(app->printing());
    ASSERT_TRUE(widget<QLabel>(waits, "busy_line")->isVisible());

    // The fake dialogs answer No unless told otherwise, so the Yes to any question asked during
    // the close has to be in place before close() is called.
    fake.dialogs->answer_yes = true;
    root.close();
    EXPECT_FALSE(root.isVisible());
    // No events are run between close() and this check, so the job must have come to its end
    // inside the close itself.
    EXPECT_FALSE(app->printing());
    // The App is destroyed before the audit file is read, so a print started as late as its
    // teardown would still show up in the rows.
    app.reset();
    const auto rows = audit_rows();
    ASSERT_FALSE(rows.empty());
    // The header row goes through the loop too, which does no harm. value(1) gives an empty string
    // for a row that is too short, where operator[] would be out of range.
    for (const QStringList& row : rows) {
        EXPECT_NE(row.value(1).toStdString(), "Olivia Grace Sample")
            << row.join(QLatin1Char(',')).toStdString();
    }
    // An upper bound, because this test does not insist that Jane's label came out. A second label
    // could only be the one from the waiting popup.
    EXPECT_LE(sim.labels_printed(), 1);
}

// While a failed print's box is open its event loop runs: a popup's Print then waits for the
// box to close, and prints after it.
TEST_F(HotkeyPrintTest, PopupPrintWhileAFailureBoxIsOpenPrintsAfterIt) {
    // A port that does not exist makes the test print fail, which brings up the failure box this
    // test needs.
    start(R"({"com_port": "/dev/tagwright-test-no-such-port"})");
    QPointer<QuickDOBPopup> popup;
    bool opened = false;
    // The fake calls this while a box is open. The popup's own print fails on the same missing
    // port and brings up a second "Print failed" box; without the opened flag that box would open
    // another popup, whose print would fail in turn, and so on.
    fake.dialogs->while_open = [&](const fakes::ShownDialog& box) {
        if (box.title != "Print failed" || opened) {
            return;
        }
        opened = true;
        popup = app->open_quick_popup(QStringLiteral("Olivia Grace Sample"),
                                      QStringLiteral("Best Practice - SAMPLE, Olivia Grace"));
        popup->set_dob(QStringLiteral("12/03/1980"));
        send_enter(widget<QLineEdit>(popup, "quick_dob"));
        // A failed ASSERT inside the lambda leaves the lambda and not the test, so the test checks
        // opened again after the events have run.
        ASSERT_TRUE(popup);
        EXPECT_TRUE(popup->isVisible());
        EXPECT_TRUE(widget<QLabel>(popup, "busy_line")->isVisible());
        EXPECT_EQ(audit_rows().size(), 2u) << "only the failed test print so far";
    };
    click(&root, "test_print_button");
    testing_support::run_events_until([&] { return audit_rows().size() == 3; });
    // The callback refers to this test's local variables, so it is taken out before they go out of
    // scope.
    fake.dialogs->while_open = nullptr;
    finish_print(*app);
    ASSERT_TRUE(opened);
    EXPECT_FALSE(popup && popup->isVisible());
    // It fails again here, on the missing port: the row shows the popup's patient.
    const QStringList row = audit_rows().back();
    // Three columns are compared, name, date and source. The result column is left out because
    // this print is expected to fail.
    EXPECT_EQ(row.mid(1, 3), (QStringList{"Olivia Grace Sample", "12/03/1980", "hotkey"}));
}

TEST_F(HotkeyPrintTest, PopupQuestionsADateThatCannotBeRightAndStaysOpenOnNo) {
    // No printer: the audit row shows what the print job was given.
    start(R"({"com_port": "/dev/tagwright-test-no-such-port"})");
    QPointer<QuickDOBPopup> popup = app->open_quick_popup(
        QStringLiteral("Olivia Grace Sample"), QStringLiteral("Genie - Olivia Grace Sample"));
    popup->set_dob(QStringLiteral("31/04/1980"));
    press_enter(widget<QLineEdit>(popup, "quick_dob"));
    // Exactly one dialog: the question. Had a print been tried, the missing port would have added
    // a failure box.
    ASSERT_EQ(fake.dialogs->shown.size(), 1u);
    EXPECT_EQ(fake.dialogs->shown[0].kind, "question");
    EXPECT_EQ(fake.dialogs->shown[0].text,
              "This date of birth does not look right: '31/04/1980' (31 April does not exist). "
              "Print anyway?");
    EXPECT_TRUE(fake.dialogs->shown[0].parent_visible) << "asked over the popup";
    // The audit file comes into being with the first record, so its absence shows that no job was
    // even tried.
    EXPECT_FALSE(QFile::exists(AUDIT_FILE)) << "No prints nothing";
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->isVisible()) << "No leaves the popup open to correct the date";

    // The same popup and the same date again, this time answered Yes. The print fails for want of
    // a port but still leaves a row, which is enough to show that the odd date was passed on
    // unchanged.
    fake.dialogs->answer_yes = true;
    press_enter(widget<QLineEdit>(popup, "quick_dob"));
    ASSERT_TRUE(QFile::exists(AUDIT_FILE));
    EXPECT_EQ(audit_rows().back()[2], "31/04/1980") << "printed as typed";
    EXPECT_FALSE(popup && popup->isVisible());
}

// Types one character at a time through key events, so the field reports each as an edit by the
// user; QLineEdit::setText would not send textEdited. The key code can be 0 because a line edit
// inserts the event's text.
void type_text(QWidget* field, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
    }
}

// The popup's preview follows what is typed and is the label the print sends, dot for dot.
TEST_F(HotkeyPrintTest, PopupPreviewFollowsTypingAndIsTheLabelThePrintSends) {
    start(R"({"clinic_name": "Hill St Clinic", "tape_height": 25})");
    QPointer<QuickDOBPopup> popup = app->open_quick_popup(QStringLiteral("Olivia Sample"),
                                                          QStringLiteral("Genie - Olivia Sample"));
    ASSERT_TRUE(widget<LabelPreview>(popup, "label_preview"));
    // The popup makes room for the preview and stays on a 1366 x 768 screen.
    EXPECT_LE(popup->width(), 1366);
    // 768 - 80 is 688, the height the popup may take on that screen. The exact 480 checked next
    // lies well within it.
    EXPECT_LE(popup->height(), 768 - 80);
    EXPECT_EQ(popup->height(), 480);

    type_text(widget<QLineEdit>(popup, "quick_dob"), QStringLiteral("12/03/1980"));
    type_text(widget<QLineEdit>(popup, "quick_notes"), QStringLiteral("fasting"));
    // Gives any update of the preview that typing has left in the event queue its turn before the
    // preview is measured and grabbed.
    QCoreApplication::processEvents();
    const QRect rect = widget<LabelPreview>(popup, "label_preview")->label_rect();
    // Stops the test if the preview is scaled, since a picture of any other size could not be
    // compared dot by dot. With tape_height 25 the label is 200 dots high, 8 for each unit.
    ASSERT_EQ(rect.size(), QSize(384, 200)) << "shown at one pixel per dot";
    // The picture has to be taken now, because the print closes the popup. It is kept as a bitmap
    // of its own and compared with the printed label at the end.
    const LabelBitmap shown =
        from_image(widget<LabelPreview>(popup, "label_preview")->grab(rect).toImage());
    // Ties the preview to the request a print would make: the same name, date, source and notes,
    // run through preview_request_label, must give the bitmap the widget holds. Together with the
    // grab, this covers both what is held and what is drawn.
    EXPECT_EQ(widget<LabelPreview>(popup, "label_preview")->label(),
              preview_request_label({"Olivia Sample", "12/03/1980", "hotkey", "fasting"},
                                    app->settings(), *fake.clock)
                  .bitmap);

    press_enter(widget<QLineEdit>(popup, "quick_notes"));
    ASSERT_EQ(sim.labels_printed(), 1);
    EXPECT_EQ(shown, *sim.last_label());
}

TEST_F(HotkeyPrintTest, SavedRecordHasFiveKeysUntilTheNextPrintRemembersThePort) {
    // Starts with a remembered port and a key Tagwright does not write, to show that Save drops
    // both and writes its five keys alone.
    start(QByteArray(R"({"last_good_port": ")") + sim.port_path().toUtf8() +
          R"(", "extra": true})");
    click(&root, "settings_button");
    auto wins = root.findChildren<QWidget*>(QStringLiteral("settings_window"));
    ASSERT_EQ(wins.size(), 1);
    for (QPushButton* b : wins[0]->findChildren<QPushButton*>()) {
        if (b->text() == "Save") {
            b->click();
        }
    }
    // Compared byte for byte, so the order of the keys, the two-space indent and the missing
    // newline at the end are all part of what is checked.
    const QByteArray five = "{\n"
                            "  \"com_port\": \"Auto\",\n"
                            "  \"tape_width\": 50,\n"
                            "  \"tape_height\": 30,\n"
                            "  \"clinic_name\": \"\",\n"
                            "  \"hotkey\": \"Ctrl+F12\"\n"
                            "}";
    EXPECT_EQ(read_file(SETTINGS_FILE), five);
    // Save must drop the port from the settings in memory as well as from the file, or the running
    // App would still know a port the file no longer names.
    EXPECT_FALSE(app->settings().contains("last_good_port"));

    click(&root, "test_print_button");

    finish_print(*app);
    ASSERT_EQ(sim.labels_printed(), 1);
    QByteArray expected = five;
    // Cuts the closing newline and brace off the five-key text, so that the sixth key can follow
    // the hotkey line after a comma. The brace is then put back.
    expected.chop(2);
    expected += ",\n  \"last_good_port\": \"" + sim.port_path().toUtf8() + "\"\n}";
    EXPECT_EQ(read_file(SETTINGS_FILE), expected);
}

const QString BP_TITLE = QStringLiteral("Best Practice - SAMPLE, Olivia Grace  DOB: 12/03/1980");
// open_popups recognises a popup by this title alone, so it has to match the window title the
// popup sets, to the letter.
const QString POPUP_TITLE = QStringLiteral("Quick label - check details");

// The popups open now, oldest first.
QList<QWidget*> open_popups(QWidget& root) {
    // findChildren also returns the widgets inside each window, so isWindow drops those, and
    // isVisible drops popups that are closed but not yet destroyed.
    QList<QWidget*> found;
    for (QWidget* w : root.findChildren<QWidget*>()) {
        if (w->isWindow() && w->isVisible() && w->windowTitle() == POPUP_TITLE) {
            found.append(w);
        }
    }
    return found;
}

// Runs the GUI thread's event loop until `count` popups are open, for at most five seconds.
// The capture runs beside the GUI: its popup opens when it ends.
QList<QWidget*> wait_for_popups(QWidget& root, int count) {
    // Waits for at least count popups and returns whatever is open, even after a timeout. Callers
    // therefore check the exact size themselves, which catches both a missing popup and one too
    // many.
    testing_support::run_events_until([&] { return open_popups(root).size() >= count; }, 5000);
    return open_popups(root);
}

// Adds a working hotkey and one Best Practice window to the fixture above. A test presses the key
// with the title and handle of a window, then waits for the popup, because the capture does not
// run inside the press.
class HotkeyCaptureTest : public HotkeyPrintTest {
protected:
    void SetUp() override {
        // The base class has to go first: it switches F12_AVAILABLE off, which would undo the next
        // line if the order were turned round.
        HotkeyPrintTest::SetUp();
        F12_AVAILABLE = true;
        front =
            fake.desktop->add(fakes::FakeWindow{BP_TITLE.toStdString(), true, 42, 0, {}, false});
    }
    // The flag outlives the fixture, so it is switched off again for whatever test runs next in
    // this process.
    void TearDown() override { F12_AVAILABLE = false; }

    platform::WindowHandle front = 0;
};

TEST_F(HotkeyCaptureTest, PressOverBestPracticeOpensThePopupAndEnterPrints) {
    start();
    ASSERT_EQ(fake.hotkeys->registrations.size(), 1u);
    EXPECT_EQ(fake.hotkeys->registrations[0].modifiers, 2u); // Ctrl
    EXPECT_EQ(fake.hotkeys->registrations[0].key, 123u);     // F12
    EXPECT_EQ(widget<QLabel>(&root, "status_detail")->text(),
              "Press Ctrl+F12 in your clinical software, or fill in the form below.");

    // The listener thread only queues the press: nothing opens until the GUI thread runs.
    ASSERT_TRUE(fake.hotkeys->press(BP_TITLE.toStdString(), front));
    EXPECT_TRUE(open_popups(root).isEmpty());
    const QList<QWidget*> popups = wait_for_popups(root, 1);
    ASSERT_EQ(popups.size(), 1);
    const QList<QLineEdit*> fields = fakes::popup_fields(popups[0]);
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

// A press while a label prints is captured at once: its popup opens before the job ends.
TEST_F(HotkeyCaptureTest, PressDuringAPrintOpensItsPopupAtOnce) {
    start();
    // Two copies make the job long enough to be still running when the popup opens. Both labels
    // counted at the end are Jane's, as nothing is printed from the popup.
    app->print_label(QStringLiteral("Jane Citizen"), QStringLiteral("01/02/1990"), "manual", "", 2);
    ASSERT_TRUE(fake.hotkeys->press(BP_TITLE.toStdString(), front));
    const QList<QWidget*> popups = wait_for_popups(root, 1);
    ASSERT_EQ(popups.size(), 1);
    EXPECT_TRUE(app->printing()) << "the popup did not wait for the job";
    EXPECT_EQ(fakes::popup_fields(popups[0]).value(0)->text(), "Olivia Grace Sample");
    finish_print(*app);
    EXPECT_EQ(sim.labels_printed(), 2);
}

// The window's fields are read beside the GUI: a capture that takes a while says so in the
// banner, and the popup opens when it ends, the banner back as it was.
TEST_F(HotkeyCaptureTest, ASlowCaptureSaysItIsReadingTheWindowThenOpensThePopup) {
    start();
    // This title carries a name but no date of birth, so the capture goes on to read the window's
    // fields, and that is the step the delay below slows down.
    const auto genie =
        fake.desktop->add(fakes::FakeWindow{"Genie - CITIZEN, Joanne", true, 7, 0, {}, false});
    fake.automation->delay_ms = 800;
    ASSERT_TRUE(fake.hotkeys->press("Genie - CITIZEN, Joanne", genie));
    testing_support::run_events_until(
        [&] { return widget<QLabel>(&root, "status_text")->text() == "Reading the window..."; },
        5000);
    // Checked again because the wait above also ends, without failing, when its five seconds are
    // up.
    EXPECT_EQ(widget<QLabel>(&root, "status_text")->text(), "Reading the window...");
    EXPECT_TRUE(open_popups(root).isEmpty());
    const QList<QWidget*> popups = wait_for_popups(root, 1);
    ASSERT_EQ(popups.size(), 1);
    EXPECT_EQ(fakes::popup_fields(popups[0]).value(0)->text(), "Joanne Citizen");
    EXPECT_EQ(fake.automation->asked, std::vector<platform::WindowHandle>{genie});
    EXPECT_EQ(widget<QLabel>(&root, "status_text")->text(), "Ready");
    EXPECT_EQ(widget<QLabel>(&root, "status_detail")->text(),
              "Press Ctrl+F12 in your clinical software, or fill in the form below.");
}

// The texts of the popup's labels, by object name.
QString label_text(QWidget* popup, const char* name) {
    // Gives an empty string for a label that is missing or hidden, so comparing with "" means the
    // popup does not say it. isVisibleTo asks whether the label would show if the popup does,
    // whatever the popup's own state.
    const auto* label = popup->findChild<QLabel*>(QString::fromLatin1(name));
    return label && label->isVisibleTo(popup) ? label->text() : QString();
}

TEST_F(HotkeyCaptureTest, CopiesInThePopupPrintThatManyLabelsEachWithItsRow) {
    start();
    ASSERT_TRUE(fake.hotkeys->press(BP_TITLE.toStdString(), front));
    const QList<QWidget*> popups = wait_for_popups(root, 1);
    ASSERT_EQ(popups.size(), 1);
    auto* copies = popups[0]->findChild<QSpinBox*>();
    ASSERT_NE(copies, nullptr);
    copies->setValue(2);
    press_enter(fakes::popup_fields(popups[0]).value(1));

    EXPECT_EQ(sim.labels_printed(), 2);
    EXPECT_EQ(widget<QLabel>(&root, "status_text")->text(), "Printed 2 labels!");
    EXPECT_EQ(app->print_count(), 2);
    const auto rows = audit_rows();
    ASSERT_EQ(rows.size(), 3u);
    // The two rows are equal down to the time because the fake clock does not move between the
    // copies.
    EXPECT_EQ(rows[1], rows[2]);
    EXPECT_EQ(rows[2].mid(1),
              (QStringList{"Olivia Grace Sample", "12/03/1980", "hotkey", "yes", ""}));
}

TEST_F(HotkeyCaptureTest, EachCaptureOpensAPopupAndOlderOnesNoLongerPrintByEnter) {
    start();
    const auto second = fake.desktop->add(
        fakes::FakeWindow{"Genie - CITIZEN, Joanne  5-6-71", true, 7, 0, {}, false});
    ASSERT_TRUE(fake.hotkeys->press(BP_TITLE.toStdString(), front));
    ASSERT_EQ(wait_for_popups(root, 1).size(), 1);
    // Moves the clock on by 38 seconds so that the two captures carry different times, and the
    // older popup can be told apart by its 09:15:02.
    fake.clock->local.second = 40;
    ASSERT_TRUE(fake.hotkeys->press("Genie - CITIZEN, Joanne  5-6-71", second));
    const QList<QWidget*> popups = wait_for_popups(root, 2);
    ASSERT_EQ(popups.size(), 2);
    QStringList names;
    for (QWidget* p : popups) {
        names.append(p->findChildren<QLineEdit*>().value(0)->text());
    }
    EXPECT_EQ(names, (QStringList{"Olivia Grace Sample", "Joanne Citizen"}));
    EXPECT_EQ(popups[1]->findChildren<QLineEdit*>().value(1)->text(), "5-6-71");
    EXPECT_EQ(label_text(popups[0], "captured_at"), "Captured 09:15:02");
    EXPECT_EQ(label_text(popups[1], "captured_at"), "Captured 09:15:40");

    // The older popup says so, and Enter there prints nothing; its Print button does.
    EXPECT_EQ(label_text(popups[0], "older_capture"),
              "Older capture (09:15:02): a newer one is open. Check the patient.");
    EXPECT_EQ(label_text(popups[1], "older_capture"), "");
    // press_enter waits for any print it starts, so the zero labels on the next line mean that
    // none was started, and not that one is still on its way.
    press_enter(popups[0]->findChildren<QLineEdit*>().value(1));
    EXPECT_EQ(sim.labels_printed(), 0);
    EXPECT_EQ(open_popups(root).size(), 2);
    // Enter is refused in an older popup, but a click on Print is a deliberate choice of that
    // patient and still goes through.
    for (QPushButton* b : popups[0]->findChildren<QPushButton*>()) {
        if (b->text() == "Print") {
            b->click();
        }
    }
    testing_support::finish_prints();
    EXPECT_EQ(sim.labels_printed(), 1);
    const auto rows = audit_rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].value(1), "Olivia Grace Sample");
}

TEST_F(HotkeyCaptureTest, PressesOverTheSameWindowWhileOneIsQueuedAreOne) {
    start();
    // A held key: the listener reports again and again before the GUI thread runs.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(fake.hotkeys->press(BP_TITLE.toStdString(), front));
    }
    ASSERT_EQ(wait_for_popups(root, 1).size(), 1);
    // A popup that should not come cannot be waited for, so the event loop gets twenty more turns
    // in which an extra one would show itself. Other tests here use the same loop for the same
    // reason.
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_EQ(open_popups(root).size(), 1);
    // Once its capture is done, the next press is a capture of its own.
    ASSERT_TRUE(fake.hotkeys->press(BP_TITLE.toStdString(), front));
    EXPECT_EQ(wait_for_popups(root, 2).size(), 2);
}

// The press over the second window waits behind the first and is captured after it, each
// with its own window's patient.
TEST_F(HotkeyCaptureTest, APressOverAnotherWindowWhileOneIsQueuedIsCapturedAfterIt) {
    start();
    const std::string genie_title = "Genie - CITIZEN, Joanne  5-6-71";
    const auto genie = fake.desktop->add(fakes::FakeWindow{genie_title, true, 7, 0, {}, false});
    ASSERT_TRUE(fake.hotkeys->press(BP_TITLE.toStdString(), front));
    ASSERT_TRUE(fake.hotkeys->press(genie_title, genie));
    // The first window again, but with another window's press in between, so it is not merged with
    // the first press as five in a row would be. Three presses give three popups, in the order of
    // the presses.
    ASSERT_TRUE(fake.hotkeys->press(BP_TITLE.toStdString(), front));
    const QList<QWidget*> popups = wait_for_popups(root, 3);
    ASSERT_EQ(popups.size(), 3);
    QStringList names;
    for (QWidget* p : popups) {
        names.append(fakes::popup_fields(p).value(0)->text());
    }
    EXPECT_EQ(names, (QStringList{"Olivia Grace Sample", "Joanne Citizen", "Olivia Grace Sample"}));
}

// The window shows another patient by the time the queued capture runs: only the title read
// at the press is used, and the popup says to check.
TEST_F(HotkeyCaptureTest, AWindowThatChangedBeforeItsCaptureRanIsSaidInThePopup) {
    start();
    // windows[0] is the Best Practice window that SetUp added. Its title changes before the press,
    // yet the press still reports the old one, which stands for a title read at the key press and
    // a window that moved on before the capture ran.
    fake.desktop->windows[0].second.title = "Best Practice - TESTER, Noah  DOB: 07/03/1980";
    fake.desktop->texts[front] = platform::TextWalk{{"DOB", "07/03/1980"}, {}};
    ASSERT_TRUE(fake.hotkeys->press(BP_TITLE.toStdString(), front));
    const QList<QWidget*> popups = wait_for_popups(root, 1);
    ASSERT_EQ(popups.size(), 1);
    const QList<QLineEdit*> fields = fakes::popup_fields(popups[0]);
    EXPECT_EQ(fields[0]->text(), "Olivia Grace Sample");
    EXPECT_EQ(fields[1]->text(), "12/03/1980");
    EXPECT_EQ(label_text(popups[0], "capture_conflict"),
              "The window changed after the key press: check the patient.");
    // The window's fields would have given Noah's date, 07/03/1980. That nobody asked for them
    // shows they could not be mixed with Olivia's name.
    EXPECT_TRUE(fake.desktop->texts_asked.empty());
}

TEST_F(HotkeyCaptureTest, APressOverTagwrightsOwnWindowCapturesNothing) {
    start();
    fakes::DiagCapture diag;
    const auto own = platform::WindowHandle(root.winId());
    ASSERT_TRUE(fake.hotkeys->press("Tagwright v19.3 - Pathology Label Printer", own));
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_TRUE(open_popups(root).isEmpty());
    EXPECT_NE(std::find(diag.lines.begin(), diag.lines.end(),
                        "[F12] A Tagwright window is in front: nothing captured"),
              diag.lines.end());
    // Neither the fields nor the screen were read, so the press was turned away before any capture
    // began and not merely left without a popup.
    EXPECT_TRUE(fake.desktop->texts_asked.empty());
    EXPECT_TRUE(fake.screen->boxes.empty());

    // Over an open popup, the popup stays the only one.
    ASSERT_TRUE(fake.hotkeys->press(BP_TITLE.toStdString(), front));
    const QList<QWidget*> popups = wait_for_popups(root, 1);
    ASSERT_EQ(popups.size(), 1);
    ASSERT_TRUE(fake.hotkeys->press("Quick label - check details",
                                    platform::WindowHandle(popups[0]->winId())));
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_EQ(open_popups(root).size(), 1);
}

TEST_F(HotkeyCaptureTest, ThePopupSaysWhereEachValueCameFromAndOffersBestPracticesRecord) {
    // Best Practice's record names one patient while the Genie window in front shows another. The
    // raw text also has a title and capitals, which reach the popup as Kate Example.
    fake.registry->set_text(capture::_BP_REGISTRY_PATHS[0], capture::BP_VALUE_NAME,
                            "Ms Kate EXAMPLE");
    start();
    const auto genie =
        fake.desktop->add(fakes::FakeWindow{"Genie - TESTER, Noah  7-3-80", true, 7, 0, {}, false});
    ASSERT_TRUE(fake.hotkeys->press("Genie - TESTER, Noah  7-3-80", genie));
    const QList<QWidget*> popups = wait_for_popups(root, 1);
    ASSERT_EQ(popups.size(), 1);
    QWidget* popup = popups[0];
    const QList<QLineEdit*> fields = popup->findChildren<QLineEdit*>();
    EXPECT_EQ(fields[0]->text(), "Noah Tester");
    EXPECT_EQ(fields[1]->text(), "7-3-80");
    EXPECT_EQ(label_text(popup, "name_from"), "from the window title");
    EXPECT_EQ(label_text(popup, "dob_from"), "from the window title");
    EXPECT_EQ(label_text(popup, "capture_conflict"),
              "The window in front shows Noah Tester; Best Practice has Kate Example open. Check "
              "the patient.\nBest Practice is not in front, so its open record was not filled "
              "in.");

    // Taking the offer: Kate's name, no date.
    auto* offer = popup->findChild<QPushButton*>(QStringLiteral("use_offered_name"));
    ASSERT_TRUE(offer);
    offer->click();
    EXPECT_EQ(fields[0]->text(), "Kate Example");
    // The date was Noah's, so taking Kate's name has to clear it; keeping it would put one
    // patient's name beside the other's date of birth.
    EXPECT_EQ(fields[1]->text(), "");
    EXPECT_EQ(label_text(popup, "name_from"), "from Best Practice's open record");

    // What the user types is "typed".
    fields[1]->setFocus();
    // A real key event and not setText, because the mark "typed" is for what the user enters and
    // not for text the program puts in.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
    QApplication::sendEvent(fields[1], &key);
    EXPECT_EQ(label_text(popup, "dob_from"), "typed");
}

// A date whose two-digit year could be either century is asked about before it prints.
TEST_F(HotkeyCaptureTest, ATwoDigitYearInDoubtIsMarkedAndAskedBeforePrinting) {
    start();
    // With the fake clock in 2025, 20 can mean 1920 or 2020, as both lie in the past. A year such
    // as 71 leaves no such doubt, since 2071 is still to come.
    const std::string title = "Genie - CITIZEN, Joanne  5-6-20";
    const auto genie = fake.desktop->add(fakes::FakeWindow{title, true, 7, 0, {}, false});
    ASSERT_TRUE(fake.hotkeys->press(title, genie));
    const QList<QWidget*> popups = wait_for_popups(root, 1);
    ASSERT_EQ(popups.size(), 1);
    const QList<QLineEdit*> fields = fakes::popup_fields(popups[0]);
    EXPECT_EQ(fields[1]->text(), "5-6-20");
    EXPECT_EQ(label_text(popups[0], "dob_year_warning"), "Two-digit year: write the full year");
    press_enter(fields[1]);
    ASSERT_EQ(fake.dialogs->shown.size(), 1u);
    EXPECT_EQ(fake.dialogs->shown[0].kind, "question");
    EXPECT_EQ(fake.dialogs->shown[0].text,
              "This date of birth does not look right: '5-6-20' (the year could be 1920 or 2020: "
              "write the full year). Print anyway?");
    EXPECT_EQ(sim.labels_printed(), 0) << "No prints nothing";
}

TEST_F(HotkeyCaptureTest, AValueReadByOcrIsMarkedUntilEdited) {
    start();
    // The title gives neither a name nor a date, so the values have to come from the screen. The
    // picture can stay blank because the fake OCR supplies the lines.
    const auto zedmed =
        fake.desktop->add(fakes::FakeWindow{"Zedmed Clinical", true, 9, 0, {}, false});
    fake.screen->image = QImage(200, 100, QImage::Format_RGB32);
    fake.screen->image.fill(Qt::white);
    fake.windows_ocr->lines = {"CITIZEN, Joanne", "DOB: 02/03/1975"};
    ASSERT_TRUE(fake.hotkeys->press("Zedmed Clinical", zedmed));
    const QList<QWidget*> popups = wait_for_popups(root, 1);
    ASSERT_EQ(popups.size(), 1);
    QWidget* popup = popups[0];
    const QList<QLineEdit*> fields = popup->findChildren<QLineEdit*>();
    EXPECT_EQ(fields[0]->text(), "Joanne Citizen");
    EXPECT_EQ(label_text(popup, "name_from"),
              "read from the screen (OCR): check every letter and digit");
    EXPECT_TRUE(fields[0]->styleSheet().contains(style::OCR_FIELD_BG));
    EXPECT_TRUE(fields[1]->styleSheet().contains(style::OCR_FIELD_BG));

    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(fields[0], &key);
    EXPECT_FALSE(fields[0]->styleSheet().contains(style::OCR_FIELD_BG));
    EXPECT_EQ(label_text(popup, "name_from"), "typed");
    // Each field keeps its own mark: editing the name settles the name alone, and the date still
    // has to be checked.
    EXPECT_TRUE(fields[1]->styleSheet().contains(style::OCR_FIELD_BG));
}

TEST_F(HotkeyCaptureTest, ClosingTheMainWindowClosesThePopupAndReleasesTheKey) {
    start();
    ASSERT_TRUE(fake.hotkeys->press(BP_TITLE.toStdString(), front));
    ASSERT_EQ(wait_for_popups(root, 1).size(), 1);
    root.close();
    EXPECT_TRUE(open_popups(root).isEmpty());
    EXPECT_EQ(fake.hotkeys->active, 0);
    // press reports false when no key is registered. The same return value is what the other tests
    // assert to be true, so that a press which reached nobody cannot pass unnoticed.
    EXPECT_FALSE(fake.hotkeys->press(BP_TITLE.toStdString(), front));
    EXPECT_EQ(sim.labels_printed(), 0);
    EXPECT_FALSE(QFile::exists(AUDIT_FILE));
}

TEST_F(HotkeyCaptureTest, PressQueuedBeforeCloseOpensNothing) {
    start();
    ASSERT_TRUE(fake.hotkeys->press(BP_TITLE.toStdString(), front));
    // The press is already queued and the App still exists after the close, so the queued press
    // can still be handled in the loop below. It must find the App closed and open nothing.
    root.close();
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_TRUE(open_popups(root).isEmpty());
}

TEST_F(HotkeyCaptureTest, DestroyingAppWithoutCloseReleasesTheKey) {
    start();
    EXPECT_EQ(fake.hotkeys->active, 1);
    // No close comes first here, so giving back the key is up to the App's destructor.
    app.reset();
    EXPECT_EQ(fake.hotkeys->active, 0);
}

TEST_F(HotkeyCaptureTest, HotkeyWithoutKeyIsReportedAndNeverLooksRegistered) {
    // Has to exist before start(), because the failure is logged while the App is starting.
    fakes::DiagCapture diag;
    start(R"({"hotkey": "Ctrl+Shift"})");
    EXPECT_TRUE(fake.hotkeys->registrations.empty());
    bool reported = false;
    for (const auto& l : diag.lines) {
        // rfind with position 0 tests whether the line begins with this text. What follows the
        // prefix is left open.
        reported = reported || l.rfind("[App] Hotkey failed: Unknown key: ", 0) == 0;
    }
    EXPECT_TRUE(reported);
    EXPECT_EQ(widget<QLabel>(&root, "status_detail")->text(),
              "Ctrl+Shift is not a key Tagwright can use: choose another key in Settings");
    EXPECT_TRUE(widget<QLabel>(&root, "capability_strip")->text().contains("Ctrl+Shift [X]"))
        << widget<QLabel>(&root, "capability_strip")->text().toStdString();
}

// Lets the GUI thread take what the listener thread queued, until `done` or 5 s.
template <typename Done> bool process_until(Done done) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Asks once more after the loop, so a condition met in the last turn still counts, and a
    // timeout gives false.
    return done();
}

TEST_F(HotkeyCaptureTest, KeyHeldByAnotherProgramIsShownUntilALaterRegistrationSucceeds) {
    const QString taken =
        QStringLiteral("Ctrl+F12 is taken by another program: choose another key in Settings");
    // Set before start(), which makes the first registration. The refusal reaches the window
    // through the event loop, which is why the test waits for the text and does not check it
    // straight away.
    fake.hotkeys->refuse_registration = true;
    start();
    ASSERT_TRUE(process_until([&] {
        return widget<QLabel>(&root, "status_detail")->text() == taken;
    })) << widget<QLabel>(&root, "status_detail")->text().toStdString();
    EXPECT_TRUE(widget<QLabel>(&root, "capability_strip")->text().contains("Ctrl+F12 [X]"));

    fake.hotkeys->refuse_registration = false;
    // Registers again within the same App, so the test also shows that the earlier refusal does
    // not stay behind in the detail line or the strip.
    app->restart_hotkey();
    ASSERT_TRUE(process_until([&] {
        return widget<QLabel>(&root, "capability_strip")->text().contains("Ctrl+F12 [OK]");
    }));
    EXPECT_EQ(widget<QLabel>(&root, "status_detail")->text(),
              "Press Ctrl+F12 in your clinical software, or fill in the form below.");
    EXPECT_TRUE(widget<QLabel>(&root, "capability_strip")->text().contains("F12 [OK]"));
}

TEST_F(HotkeyCaptureTest, AKeyRefusedForAnotherReasonSaysWhyNotThatItIsTaken) {
    fake.hotkeys->refuse_registration = true;
    // The refusal carries a reason of its own, and the detail line has to pass it on word for
    // word; advice to choose another key because this one is taken would mislead the user.
    fake.hotkeys->refusal = "the keyboard has no such key";
    start();
    const QString why =
        QStringLiteral("Ctrl+F12 could not be registered: the keyboard has no such key");
    ASSERT_TRUE(process_until([&] {
        return widget<QLabel>(&root, "status_detail")->text() == why;
    })) << widget<QLabel>(&root, "status_detail")->text().toStdString();
    EXPECT_TRUE(widget<QLabel>(&root, "capability_strip")->text().contains("Ctrl+F12 [X]"));
}

TEST_F(HotkeyCaptureTest, ChangedHotkeyTakesTheDetailLine) {
    start(R"({"hotkey": "Ctrl+Shift+L"})");
    EXPECT_EQ(widget<QLabel>(&root, "status_detail")->text(),
              "Press Ctrl+Shift+L in your clinical software, or fill in the form below.");
}

} // namespace
} // namespace tw
