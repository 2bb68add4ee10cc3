// The print job end to end: the fake platform for the operating system, and the printer
// simulator on a pseudo-terminal for the printer.
#include "shell/app.h"

#include "common/errors.h"
#include "common/startup.h"
#include "fakes/capability_flags.h"
#include "fakes/diag_capture.h"
#include "fakes/fake_platform.h"
#include "fakes/files.h"
#include "fakes/temp_app_dir.h"
#include "label/label_layout.h"
#include "printer-sim/printer_simulator.h"
#include "shell/label_preview.h"
#include "shell/main_window.h"
#include "shell/style.h"
#include "storage/audit_log.h"
#include "thermlink/errors.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QWindow>

#include <gtest/gtest.h>

#include "find_widget.h"
#include "print_wait.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace tw {
namespace {

using testing_support::click;
using testing_support::widget;

using testing_support::finish_print;
using testing_support::run_events_until;

using fakes::read_file;
using fakes::write_file;

// The request type that counts as a wake-up in these tests. woke() searches the simulator's
// request log for it, and the copies test counts it, so a test that asks about one particular
// print has to clear the log before that print starts.
constexpr std::uint8_t GET_INFO = 0x40;

// Describes a port the way the operating system would list it. The hardware id is the same for all
// records, so two ports in one test differ only by device path and description.
platform::SerialPortRecord port_record(const QString& device, const QString& description) {
    platform::SerialPortRecord r;
    r.device = device;
    r.description = description;
    r.hwid = QStringLiteral("n/a");
    return r;
}

// Nothing may exist at this path on the machine that runs the tests: opening it has to fail so
// that a print fails without reaching the simulator. Two tests below spell the same path out
// inside their settings JSON, so a change here must be made there too.
const QString MISSING_PORT = QStringLiteral("/dev/tagwright-test-no-such-port");

// The texts a label showed on the screen, in order: the job blocks the event loop, so only
// what it painted on the way counts.
class PaintedTexts : public QObject {
public:
    // The label is only watched, not owned. Declare the object inside the test body, so that it
    // goes before the fixture's window and the label in it.
    explicit PaintedTexts(QLabel* label) : label_(label) { label->installEventFilter(this); }
    std::vector<std::string> texts;

protected:
    // The filter sees the Paint event before the label does, so the text read here is the one
    // about to be drawn. Repaints of an unchanged text collapse: paints of A, A, B give A, B,
    // while A, B, A gives all three. A text replaced before any paint is never recorded.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == label_ && event->type() == QEvent::Paint) {
            const std::string text = label_->text().toStdString();
            if (texts.empty() || texts.back() != text) {
                texts.push_back(text);
            }
        }
        // Returning false passes the event on to the label. With true the label would never draw
        // itself.
        return false;
    }

private:
    QLabel* label_;
};

// Each test gets its own folder, fake platform, simulator and window, but no app until it calls
// start(), which leaves room to arrange the settings file first. The usual order after that is
// offer a port, click or call print_label(), let finish_print() run the job out, and then read the
// widgets, the audit rows and the simulator.
class PrintJobTest : public ::testing::Test {
protected:
    // Googletest builds the fixture object before it calls SetUp(), so this member exists before
    // the capability flags are overwritten there.
    fakes::SavedCapabilities saved_capabilities;
    void SetUp() override {
        // The flags are globals that outlive a single test, and some tests change them in their
        // body. Setting them all here gives each test the same start, whatever the machine offers
        // or the previous test did.
        IMAGING_AVAILABLE = SERIAL_AVAILABLE = THERMLINK_AVAILABLE = true;
        THERMLINK_ERROR.clear();
        F12_AVAILABLE = false;
    }

    // Every print that reached the simulator spoke the protocol correctly.
    void TearDown() override {
        // The complaints are joined into one string, so that a failed comparison with the empty
        // string prints all of them at once. This also runs after a body that stopped early at an
        // ASSERT.
        std::string errors;
        for (const QString& line : sim.protocol_errors()) {
            errors += line.toStdString() + "\n";
        }
        EXPECT_EQ(errors, "");
    }

    // Settings written before the app starts, then the app.
    void start(const QByteArray& settings_json = {}) {
        // With no argument no settings file is written at all, so the app starts as it would
        // without one. To test an empty or odd file, pass some text.
        if (!settings_json.isEmpty()) {
            write_file(SETTINGS_FILE, settings_json);
        }
        // The window is shown only after the app has been attached to it. Tests that check
        // visibility, painting or the parent of a dialog depend on the window being shown.
        app = std::make_unique<App>(&root, fake.platform());
        root.show();
    }

    // The simulator is offered as the only port, named as a NIIMBOT.
    void offer_simulator() {
        // Replaces the whole port list, so it also undoes ports that an earlier step of the same
        // test put there. A test that leaves this call out and keeps the automatic choice sees
        // COM3 to COM6 tried, and all of them fail.
        fake.serial_ports->ports = {port_record(sim.port_path(), QStringLiteral("NIIMBOT B1"))};
    }

    // Row 0 is the heading, so the first print is row 1 and a file with n prints has n + 1 rows.
    // The columns are 0 time, 1 name, 2 date of birth, 3 source, 4 "yes" or "no", 5 error. The
    // file is read afresh on each call.
    std::vector<QStringList> audit_rows() { return read_csv_rows(read_file(AUDIT_FILE)); }

    // Answers for everything received since the simulator's log was last cleared, not for the last
    // print alone. Call sim.clear_received() between two prints to judge the second.
    bool woke() {
        const auto types = sim.request_types();
        return std::find(types.begin(), types.end(), GET_INFO) != types.end();
    }

    // setText() emits textChanged but not textEdited, so this fills the form without counting as
    // typing; tests about a person's edits send key events instead. Leaving out the notes empties
    // that field rather than keeping its old text.
    void fill_form(const QString& name, const QString& dob, const QString& notes = {}) {
        widget<QLineEdit>(&root, "name_edit")->setText(name);
        widget<QLineEdit>(&root, "dob_edit")->setText(dob);
        widget<QLineEdit>(&root, "notes_edit")->setText(notes);
    }

    // A print whose port cannot be saved in the settings file is still a success.
    void expect_success_without_saved_port() {
        // The caller must already have started the app, offered the simulator and made the
        // settings file impossible to write. The capture has to exist before the click, or the
        // message about the failed save is missed.
        fakes::DiagCapture diag;
        click(&root, "test_print_button");
        finish_print(*app);
        EXPECT_EQ(widget<QLabel>(&root, "status_text")->text(), "Printed!");
        EXPECT_EQ(app->print_count(), 1);
        EXPECT_EQ(audit_rows().back()[4], "yes");
        EXPECT_EQ(app->settings()["last_good_port"], sim.port_path().toStdString())
            << "the port stays remembered in memory";
        // rfind(prefix, 0) == 0 means "starts with", so the reason after the colon may differ
        // between the folder case and the JSON case. The count must be exactly one: neither
        // silence nor a repeated complaint passes.
        EXPECT_EQ(std::count_if(diag.lines.begin(), diag.lines.end(),
                                [](const std::string& l) {
                                    return l.rfind("Could not save settings: ", 0) == 0;
                                }),
                  1);
    }

    // Declared ahead of the window and the app, so it is destroyed after them. The app writes
    // last_label.png into this folder, where the tests read it back.
    fakes::TempAppDir dir;
    fakes::FakePlatform fake;
    printersim::PrinterSimulator sim;
    MainWindow root;
    // Declared last so that it is destroyed first: it was handed a pointer to root and the fake
    // platform, and both must still exist while it shuts down.
    std::unique_ptr<App> app;
};

TEST_F(PrintJobTest, TheLabelsTimeStampIsThePlatformClocksLocalTime) {
    start();
    offer_simulator();
    // A moment two seconds before the end of a year: a time taken from the real clock, or shifted
    // to another zone, would print a different stamp and change the bitmap.
    fake.clock->local = {2024, 12, 31, 23, 59, 58};
    app->print_label("Jane Citizen", "01/02/1990");
    finish_print(*app);
    const auto printed = sim.last_label();
    ASSERT_TRUE(printed.has_value());
    // The expected label is rendered directly and compared dot for dot. The 50 x 30 mm and the
    // empty strings stand for the settings of an app started without a settings file, so a change
    // of those defaults must be repeated here.
    EXPECT_EQ(*printed, label::generate_label_image(
                            "Jane Citizen", "01/02/1990", 50, 30, QString(), QString(),
                            QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58))));
}

// Follows one form print through every place it leaves a mark: the bitmap, the banner, the
// counter, the form, the log, the audit file and the settings file. A second print then shows what
// must not happen again. The padded inputs check that spaces are trimmed on the way.
TEST_F(PrintJobTest, ManualPrintEndToEnd) {
    start(R"({"tape_height": " 40 ", "clinic_name": "Hill St Clinic"})");
    offer_simulator();
    fill_form("  Jane Citizen ", " 01/02/1990 ", " fasting ");
    fakes::DiagCapture diag;
    click(&root, "print_button");
    finish_print(*app);

    // The label that reached the printer is the label rendered, at the tape's height.
    const auto printed = sim.last_label();
    ASSERT_TRUE(printed.has_value());
    EXPECT_EQ(printed->width, 384);
    // The tape height was given as the string " 40 "; 40 mm at 8 dots per mm makes 320 dots. The
    // width does not follow the same sum: the 50 mm tape gives 384 dots, not 400.
    EXPECT_EQ(printed->height, 320);
    EXPECT_EQ(*printed, from_image(QImage(dir.path() + "/last_label.png")));
    EXPECT_TRUE(woke()) << "the first print of a run wakes the printer";

    EXPECT_EQ(widget<QLabel>(&root, "status_text")->text(), "Printed!");
    EXPECT_EQ(widget<QLabel>(&root, "status_detail")->text(), "Jane Citizen  -  01/02/1990");
    EXPECT_EQ(widget<QLabel>(&root, "print_count")->text(), "Today: 1");
    EXPECT_EQ(app->print_count(), 1);
    // The fake clock moves only when a test moves it, so the time of the print can be compared
    // exactly.
    EXPECT_EQ(app->last_print_ts(), fake.clock->now);
    EXPECT_TRUE(widget<QLineEdit>(&root, "name_edit")->text().isEmpty());
    EXPECT_TRUE(widget<QLineEdit>(&root, "dob_edit")->text().isEmpty());
    EXPECT_TRUE(widget<QLineEdit>(&root, "notes_edit")->text().isEmpty());
    EXPECT_FALSE(app->printing());
    EXPECT_NE(std::find(diag.lines.begin(), diag.lines.end(),
                        "[Print] OK on " + sim.port_path().toStdString()),
              diag.lines.end());

    const auto rows = audit_rows();
    ASSERT_EQ(rows.size(), 2u);
    // Name and date arrive without the spaces typed around them. The note "fasting" appears
    // nowhere in the row; the last column is the error, empty after a success.
    EXPECT_EQ(rows[1], (QStringList{"2025-03-04T09:15:02", "Jane Citizen", "01/02/1990", "manual",
                                    "yes", ""}));

    // The port is remembered once; the same port again writes no settings file.
    const Settings saved = Settings::parse(read_file(SETTINGS_FILE).toStdString());
    EXPECT_EQ(saved["last_good_port"], sim.port_path().toStdString());
    // Saving the port rewrites the file but leaves the other settings as they were, here with the
    // spaces still around the 40.
    EXPECT_EQ(saved["tape_height"], " 40 ");
    // With the file gone, its return after the second print would prove that it had been written
    // again.
    QFile::remove(SETTINGS_FILE);
    sim.clear_received();
    // 300 s is well under the 1800 s of idle time after which a print wakes the printer, see
    // WakeDecisionFollowsTheIdleTimeOfTheLastSuccess.
    fake.clock->now += 300;
    fill_form("Sam Taylor", "03/04/1975");
    click(&root, "print_button");
    finish_print(*app);
    EXPECT_EQ(widget<QLabel>(&root, "print_count")->text(), "Today: 2");
    EXPECT_FALSE(QFile::exists(SETTINGS_FILE));
    EXPECT_FALSE(woke()) << "five minutes after a success the printer is not woken";
}

TEST_F(PrintJobTest, CopiesPrintAsSeparateLabelsEachWithItsAuditRow) {
    start();
    offer_simulator();
    fill_form("Jane Citizen", "01/02/1990", "fasting");
    widget<QSpinBox>(&root, "copies_spin")->setValue(3);
    // Painting needs a window on the screen.
    run_events_until([&] { return root.windowHandle() && root.windowHandle()->isExposed(); }, 5000);
    // The watcher must be in place before Enter is sent, or the first "Printing..." could be
    // painted unseen.
    PaintedTexts banner(widget<QLabel>(&root, "status_text"));
    // Enter in the copies box prints the number shown.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent() delivers the key directly to the spin box and returns when it has been handled,
    // so the job has been asked for before finish_print() starts waiting.
    QApplication::sendEvent(widget<QSpinBox>(&root, "copies_spin"), &enter);
    finish_print(*app);

    EXPECT_EQ(sim.labels_printed(), 3);
    const auto types = sim.request_types();
    EXPECT_EQ(std::count(types.begin(), types.end(), GET_INFO), 1)
        << "woken once, before the first";
    EXPECT_EQ(std::count(types.begin(), types.end(), std::uint8_t(0x01)), 3) << "three START_PRINT";
    // The list is compared whole, so it fixes the order as well as the wording: a plain
    // "Printing..." first, then one text for each copy, then the total. A text skipped or painted
    // out of turn fails the test.
    EXPECT_EQ(banner.texts,
              (std::vector<std::string>{"Printing...", "Printing 1 of 3...", "Printing 2 of 3...",
                                        "Printing 3 of 3...", "Printed 3 labels!"}));
    EXPECT_EQ(widget<QLabel>(&root, "status_text")->text(), "Printed 3 labels!");
    EXPECT_EQ(widget<QLabel>(&root, "print_count")->text(), "Today: 3");
    const auto rows = audit_rows();
    ASSERT_EQ(rows.size(), 4u);
    for (int i = 1; i <= 3; ++i) {
        // mid(1) drops the time column. Each copy has a full row of its own, and none of them
        // carries a copy number.
        EXPECT_EQ(rows[i].mid(1), (QStringList{"Jane Citizen", "01/02/1990", "manual", "yes", ""}));
    }
    EXPECT_EQ(widget<QSpinBox>(&root, "copies_spin")->value(), 1)
        << "the next patient starts at one copy again";
    EXPECT_EQ(widget<QLabel>(&root, "printer_state")->text(),
              "Printer: battery 4/4, paper OK, lid closed - 09:15");
}

// The roll holds one label and three are asked for. The first prints, the second is refused at
// START_PRINT and the third is not tried, which gives the heading, one "yes" row and one "no" row:
// three rows, not four.
TEST_F(PrintJobTest, PaperRunningOutPartWaySaysHowManyPrintedAndRecordsTheFailure) {
    start();
    offer_simulator();
    printersim::Behaviour b;
    b.labels_on_roll = 1;
    sim.set_behaviour(b);
    fakes::DiagCapture diag;
    // Called directly with the source "hotkey", no notes and three copies, so the form plays no
    // part in this job.
    app->print_label("Jane Citizen", "01/02/1990", "hotkey", "", 3);
    finish_print(*app);

    EXPECT_EQ(sim.labels_printed(), 1);
    const auto rows = audit_rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1][4], "yes");
    EXPECT_EQ(rows[2][4], "no");
    EXPECT_EQ(rows[2][5], "PrinterError: the printer refused START_PRINT: paper out");
    EXPECT_EQ(app->print_count(), 1);
    EXPECT_EQ(widget<QLabel>(&root, "print_count")->text(), "Today: 1");
    EXPECT_EQ(app->last_print_ts(), fake.clock->now) << "a label printed: the printer is awake";
    EXPECT_EQ(widget<QLabel>(&root, "status_text")->text(), "Print failed");
    EXPECT_EQ(widget<QLabel>(&root, "status_detail")->text(),
              "Printed 1 of 3, then: The printer reports it is out of paper.");
    EXPECT_EQ(widget<QLabel>(&root, "printer_state")->text(),
              "Printer: battery 4/4, paper out, lid closed - 09:15");
    EXPECT_TRUE(
        widget<QLabel>(&root, "printer_state")->styleSheet().contains(style::PRINTER_WARNING_FG));
    ASSERT_EQ(fake.dialogs->shown.size(), 1u);
    const QStringList lines = fake.dialogs->shown[0].text.split('\n');
    // Stops the test before the lines are indexed, since a shorter box would make lines[5] read
    // past the end.
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines[0], "The printer reports it is out of paper.");
    EXPECT_EQ(lines[1], "Printed 1 of 3, then: The printer refused the label. Check that the lid "
                        "is closed and labels are loaded.");
    EXPECT_EQ(lines[5], "Error: PrinterError: the printer refused START_PRINT: paper out");
    // The OK line belongs to a job that finished. One label did come out, but the job failed, so
    // the line must be absent.
    EXPECT_EQ(std::count(diag.lines.begin(), diag.lines.end(),
                         "[Print] OK on " + sim.port_path().toStdString()),
              0);
}

// Three copies are asked for and the roll holds two, so the copies box must drop from 3 to 3 - 2 =
// 1. Were it left at 3, pressing Enter after loading a new roll would print two labels too many.
TEST_F(PrintJobTest, PartialFailureLeavesOnlyTheLabelsStillToPrintInCopies) {
    start();
    offer_simulator();
    printersim::Behaviour b;
    b.labels_on_roll = 2;
    sim.set_behaviour(b);
    fill_form("Jane Citizen", "01/02/1990", "fasting");
    widget<QSpinBox>(&root, "copies_spin")->setValue(3);
    click(&root, "print_button");
    finish_print(*app);

    ASSERT_EQ(sim.labels_printed(), 2);
    EXPECT_TRUE(widget<QLabel>(&root, "status_detail")->text().startsWith("Printed 2 of 3, then: "))
        << widget<QLabel>(&root, "status_detail")->text().toStdString();
    EXPECT_EQ(widget<QSpinBox>(&root, "copies_spin")->value(), 1)
        << "Enter now prints the one tube still unlabelled";
    EXPECT_EQ(widget<QLineEdit>(&root, "name_edit")->text(), "Jane Citizen")
        << "the form keeps the patient";
}

// The counterpart of the partial failure: nothing came out, so all three copies are still to do
// and the box keeps its value. No simulator is offered, and the configured port does not exist.
TEST_F(PrintJobTest, FailureWithNothingPrintedLeavesCopiesAlone) {
    start(R"({"com_port": "/dev/tagwright-test-no-such-port"})");
    fill_form("Jane Citizen", "01/02/1990");
    widget<QSpinBox>(&root, "copies_spin")->setValue(3);
    click(&root, "print_button");
    finish_print(*app);
    ASSERT_EQ(widget<QLabel>(&root, "status_text")->text(), "Print failed");
    EXPECT_EQ(widget<QSpinBox>(&root, "copies_spin")->value(), 3);
}

// A failure banner goes when the form is edited for the next label; a success's does not.
TEST_F(PrintJobTest, EditingTheFormTakesDownAnOldFailureBanner) {
    start();
    QLineEdit* const fields[] = {widget<QLineEdit>(&root, "name_edit"),
                                 widget<QLineEdit>(&root, "dob_edit"),
                                 widget<QLineEdit>(&root, "notes_edit")};
    // Each field gets a failure of its own, because the edit in the round before has already taken
    // the banner back to "Ready".
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        QLineEdit* const field = fields[i];
        app->settings()["com_port"] = MISSING_PORT.toStdString();
        fill_form("Jane Citizen", "01/02/1990");
        click(&root, "print_button");
        finish_print(*app);
        ASSERT_EQ(widget<QLabel>(&root, "status_text")->text(), "Print failed");

        // A real key press is needed: it reaches the field as an edit by the user, which setText()
        // does not.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(field, &key);
        EXPECT_EQ(widget<QLabel>(&root, "status_text")->text(), "Ready") << "field " << i;
        EXPECT_FALSE(
            widget<QLabel>(&root, "status_detail")->text().contains("No printer port found"));
    }

    offer_simulator();
    app->settings()["com_port"] = "Auto";
    click(&root, "test_print_button");
    finish_print(*app);
    ASSERT_EQ(widget<QLabel>(&root, "status_text")->text(), "Printed!");
    QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(widget<QLineEdit>(&root, "name_edit"), &key);
    // Read straight after the key press. The success banner gives way to "Ready" by itself after
    // about three seconds, so a wait at this point would spoil the check.
    EXPECT_EQ(widget<QLabel>(&root, "status_text")->text(), "Printed!");
}

TEST_F(PrintJobTest, LidOpenAtTheWakeUpLeadsTheFailureBox) {
    start();
    offer_simulator();
    printersim::Behaviour b;
    b.lid_open = true;
    // A battery level of 1 is shown as low, but a low battery does not stop a print by itself. It
    // is set together with the lid to check that the lid is what the banner and the box lead with.
    b.battery = 1;
    sim.set_behaviour(b);
    click(&root, "test_print_button");
    finish_print(*app);

    EXPECT_EQ(widget<QLabel>(&root, "printer_state")->text(),
              "Printer: battery 1/4 (low), paper OK, lid open - 09:15");
    EXPECT_TRUE(
        widget<QLabel>(&root, "printer_state")->styleSheet().contains(style::PRINTER_WARNING_FG));
    EXPECT_EQ(widget<QLabel>(&root, "status_detail")->text(), "The printer reports its lid open.");
    ASSERT_EQ(fake.dialogs->shown.size(), 1u);
    EXPECT_TRUE(fake.dialogs->shown[0].text.startsWith(
        "The printer reports its lid open.\nThe printer refused the label."))
        << fake.dialogs->shown[0].text.toStdString();
    // The printer's refusal lists both conditions, and the audit row keeps that text in full,
    // while the banner names the lid alone.
    EXPECT_EQ(audit_rows().back()[5],
              "PrinterError: the printer refused START_PRINT: lid open, battery low")
        << "the audit row keeps the error";

    // Closed again: the next print succeeds and the state follows.
    b.lid_open = false;
    b.battery = 3;
    sim.set_behaviour(b);
    click(&root, "test_print_button");
    finish_print(*app);
    EXPECT_EQ(widget<QLabel>(&root, "status_text")->text(), "Printed!");
    EXPECT_EQ(widget<QLabel>(&root, "printer_state")->text(),
              "Printer: battery 3/4, paper OK, lid closed - 09:15");
    // The semicolon ties the match to the end of the colour value in the style sheet, so a longer
    // value that merely begins with the same text does not pass.
    EXPECT_TRUE(
        widget<QLabel>(&root, "printer_state")->styleSheet().contains(style::PRINTER_FG + ";"));
}

// The lid opened after a print that left the header at "lid closed": the next print is not
// woken, so the refusal itself reads the state, and every report of it says why.
TEST_F(PrintJobTest, RefusalAfterTheLidOpenedSaysSoAndRefreshesTheHeader) {
    start();
    offer_simulator();
    click(&root, "test_print_button");
    finish_print(*app);
    ASSERT_EQ(widget<QLabel>(&root, "status_text")->text(), "Printed!");
    ASSERT_EQ(widget<QLabel>(&root, "printer_state")->text(),
              "Printer: battery 4/4, paper OK, lid closed - 09:15");

    printersim::Behaviour b;
    b.lid_open = true;
    sim.set_behaviour(b);
    // Moves the clock five minutes on, so that a header refreshed by the refusal reads 09:20 and
    // cannot be mistaken for the one from the first print at 09:15.
    fake.clock->local.minute = 20;
    // Drops the first print's requests, which include its wake-up. Otherwise woke() would be true
    // below, whatever the second print did.
    sim.clear_received();
    fakes::DiagCapture diag;
    click(&root, "test_print_button");
    finish_print(*app);

    ASSERT_FALSE(woke()) << "no wake-up heartbeat: the state comes from the refusal";
    const std::string error = "PrinterError: the printer refused START_PRINT: lid open";
    EXPECT_EQ(widget<QLabel>(&root, "printer_state")->text(),
              "Printer: battery 4/4, paper OK, lid open - 09:20");
    EXPECT_TRUE(
        widget<QLabel>(&root, "printer_state")->styleSheet().contains(style::PRINTER_WARNING_FG));
    EXPECT_EQ(widget<QLabel>(&root, "status_text")->text(), "Print failed");
    EXPECT_EQ(widget<QLabel>(&root, "status_detail")->text(), "The printer reports its lid open.");
    EXPECT_EQ(audit_rows().back()[5].toStdString(), error);
    ASSERT_EQ(fake.dialogs->shown.size(), 1u);
    const QStringList box = fake.dialogs->shown[0].text.split('\n');
    EXPECT_EQ(box[0], "The printer reports its lid open.");
    EXPECT_TRUE(box.contains(QString::fromStdString("Error: " + error)))
        << fake.dialogs->shown[0].text.toStdString();
    const std::string port = sim.port_path().toStdString();
    // The error goes to the log twice in different forms, once with the port in front and once
    // bare. Whole lines are compared, so the longer one does not count as the shorter, and each
    // must appear exactly once.
    for (const std::string& line : {"[Print] " + port + " failed: " + error, error}) {
        EXPECT_EQ(std::count(diag.lines.begin(), diag.lines.end(), line), 1) << line;
    }
}

TEST_F(PrintJobTest, CursorGoesToTheEmptyNameAfterASuccessAndStaysAfterAFailure) {
    start();
    // The failure comes first, because it must leave the form and the focus untouched. The success
    // then follows from the same starting position, with the cursor in the notes.
    for (const bool fail : {true, false}) {
        app->settings()["com_port"] = fail ? MISSING_PORT.toStdString() : "Auto";
        offer_simulator();
        fill_form("Jane Citizen", "01/02/1990", "fasting");
        widget<QLineEdit>(&root, "notes_edit")->setFocus();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(widget<QLineEdit>(&root, "notes_edit"), &enter);
        finish_print(*app);
        if (fail) {
            EXPECT_EQ(widget<QLabel>(&root, "status_text")->text(), "Print failed");
            // QWidget::focusWidget() on the window gives the child that has or would get the
            // focus, so the check works even if the test window is not the active one on the
            // desktop.
            EXPECT_EQ(root.focusWidget(), widget<QLineEdit>(&root, "notes_edit"));
            EXPECT_EQ(widget<QLineEdit>(&root, "name_edit")->text(), "Jane Citizen");
        } else {
            EXPECT_EQ(widget<QLabel>(&root, "status_text")->text(), "Printed!");
            EXPECT_EQ(root.focusWidget(), widget<QLineEdit>(&root, "name_edit"));
            EXPECT_TRUE(widget<QLineEdit>(&root, "name_edit")->text().isEmpty());
        }
    }
}

// The remembered port COM9 is not in the list, the first listed port cannot be opened and the
// second is the simulator. The job must move on after the failure, print once, and replace COM9
// with the port that worked.
TEST_F(PrintJobTest, FailingPortThenWorkingPort) {
    start(R"({"last_good_port": "COM9"})");
    fake.serial_ports->ports = {port_record(MISSING_PORT, QStringLiteral("NIIMBOT B1")),
                                port_record(sim.port_path(), QStringLiteral("USB-SERIAL CH340"))};
    fakes::DiagCapture diag;
    click(&root, "test_print_button");
    finish_print(*app);

    std::vector<std::string> print_lines;
    std::copy_if(diag.lines.begin(), diag.lines.end(), std::back_inserter(print_lines),
                 [](const std::string& l) { return l.rfind("[Print] ", 0) == 0; });
    // The wake line comes between the failure and the OK, and only once: the port that could not
    // be opened causes none of its own.
    ASSERT_EQ(print_lines.size(), 3u) << "failure line, wake line, OK line";
    // Only the beginning is compared, because the rest of the message is the operating system's
    // own reason and differs between systems.
    EXPECT_EQ(
        print_lines[0].rfind("[Print] " + MISSING_PORT.toStdString() + " failed: OSError: ", 0), 0u)
        << print_lines[0];
    EXPECT_EQ(print_lines[2], "[Print] OK on " + sim.port_path().toStdString());
    EXPECT_EQ(Settings::parse(read_file(SETTINGS_FILE).toStdString())["last_good_port"],
              sim.port_path().toStdString());
    EXPECT_EQ(widget<QLabel>(&root, "status_text")->text(), "Printed!");
}

TEST_F(PrintJobTest, EveryPortFailingInAutomaticMode) {
    start();
    fakes::DiagCapture diag;
    fill_form("Jane Citizen", "01/02/1990");
    click(&root, "print_button");
    finish_print(*app);

    const auto rows = audit_rows();
    ASSERT_EQ(rows.size(), 2u);
    // With several ports tried, the audit row holds the error of the last one, here COM6.
    const QString error = rows[1][5];
    EXPECT_EQ(rows[1][4], "no");
    EXPECT_TRUE(error.startsWith("OSError: ")) << error.toStdString();
    EXPECT_EQ(widget<QLabel>(&root, "status_text")->text(), "Print failed");
    EXPECT_EQ(widget<QLabel>(&root, "status_detail")->text(),
              "No printer port found: plug the printer in and try again.");
    EXPECT_EQ(widget<QLineEdit>(&root, "name_edit")->text(), "Jane Citizen")
        << "the form keeps what was typed";
    EXPECT_EQ(app->print_count(), 0);
    EXPECT_EQ(app->last_print_ts(), 0.0);
    EXPECT_FALSE(app->printing());

    ASSERT_EQ(fake.dialogs->shown.size(), 1u);
    EXPECT_EQ(fake.dialogs->shown[0].kind, "error");
    EXPECT_EQ(fake.dialogs->shown[0].title, "Print failed");
    // Every port tried is named with its error; the last one's is the short error.
    const QString last = QStringLiteral("OSError: could not open port COM6: ");
    ASSERT_TRUE(error.startsWith(last)) << error.toStdString();
    QString tried;
    for (const char* port : {"COM3", "COM4", "COM5", "COM6"}) {
        // The system's reason is cut from the COM6 error and reused, since all four ports fail
        // alike. For COM3 the line becomes "  on port COM3: OSError: could not open port COM3: "
        // and then that reason; one arg() call fills both %1 places.
        tried += QStringLiteral("  on port %1: OSError: could not open port %1: ").arg(port) +
                 error.mid(last.size()) + "\n";
    }
    // The box is compared as a whole, blank lines included. Other tests pick lines from it by
    // number, so a line added to or removed from the box means changes there as well.
    EXPECT_EQ(fake.dialogs->shown[0].text,
              "No printer port found: plug the printer in and try again.\n"
              "\n"
              "Could not print label for: Jane Citizen - 01/02/1990\n"
              "\n"
              "Error: " +
                  error +
                  "\n"
                  "Ports tried:\n" +
                  tried +
                  "\n"
                  "Most likely causes:\n"
                  "  1. Printer is OFF or USB cable disconnected\n"
                  "  2. Auto-detect tried: COM3, COM4, COM5, COM6\n"
                  "     If the B1 uses an unusual adapter, pick its COM port manually in Settings\n"
                  "  3. Printer is busy / out of labels / cover open\n"
                  "  4. Another program is using the COM port\n"
                  "\n"
                  "Try: power-cycle the printer, then click Test Print.");

    const std::string rule(60, '=');
    // The traceback is framed by two lines of 60 equals signs. The first one found opens the block
    // with its heading right below, and the closing one must be the last thing logged by the whole
    // job.
    const auto first_rule = std::find(diag.lines.begin(), diag.lines.end(), rule);
    ASSERT_NE(first_rule, diag.lines.end());
    EXPECT_EQ(*(first_rule + 1), "PRINT FAILED - full traceback:");
    EXPECT_EQ(diag.lines.back(), rule);
    EXPECT_EQ(std::count_if(diag.lines.begin(), diag.lines.end(),
                            [](const std::string& l) { return l.rfind("[Print] COM", 0) == 0; }),
              4);
}

TEST_F(PrintJobTest, FailureOnAConfiguredPortNamesItAndKeepsTheLongErrorWhole) {
    start();
    // The path is 32 characters long, so with 60 more the port name alone has 92. Any error that
    // names it in full is therefore longer than the 80 characters checked at the end.
    const QString long_port = MISSING_PORT + QString(60, QLatin1Char('x'));
    // The second setting has spaces around it. The port is opened by its trimmed name, which is
    // what the error contains, but the box quotes the setting exactly as it stands.
    for (const QString& setting : {QStringLiteral("COM9"), " " + long_port + " "}) {
        fake.dialogs->shown.clear();
        app->settings()["com_port"] = setting.toStdString();
        app->print_label("Jane Citizen", "01/02/1990");
        finish_print(*app);
        const QString error = audit_rows().back()[5];
        EXPECT_TRUE(error.contains(setting.trimmed())) << error.toStdString();
        EXPECT_EQ(widget<QLabel>(&root, "status_detail")->text(),
                  "No printer port found: plug the printer in and try again.");
        ASSERT_EQ(fake.dialogs->shown.size(), 1u);
        const QStringList lines = fake.dialogs->shown[0].text.split('\n');
        // A box for a single configured port has 14 lines: five down to the error, a blank one,
        // six for the causes, a blank one and the closing advice. A list of tried ports would make
        // it longer.
        ASSERT_EQ(lines.size(), 14) << "one port: no list of ports";
        EXPECT_EQ(lines[4], "Error: " + error);
        EXPECT_EQ(lines[8], "  2. Wrong COM port in Settings (currently: " + setting + ")");
        EXPECT_EQ(lines[9],
                  "     Open Settings, click Refresh, try a different port - or set it to 'Auto'");
    }
    // The long error stays whole in the audit row and the box.
    ASSERT_GT(audit_rows().back()[5].size(), 80);
}

TEST_F(PrintJobTest, WakeDecisionFollowsTheIdleTimeOfTheLastSuccess) {
    start();
    offer_simulator();
    struct Step {
        double advance;   // seconds since the previous step
        bool fail;        // print on a port that is not there
        bool expect_wake; // for a success
    };
    // Starting at time T, the steps run at T, T, T + 1800 and T + 3601. The second wakes because
    // no success has been recorded yet and T lies more than 1800 s after zero. The third is idle
    // for exactly 1800 s and the fourth for 1801 s, so the limit itself does not wake.
    const Step steps[] = {
        {0, true, false},     // failures do not move the clock...
        {0, false, true},     // ...so the first success still wakes
        {1800, false, false}, // exactly 1800 s idle: no wake
        {1801, false, true},  // more than 1800 s: wake
    };
    for (const Step& step : steps) {
        fake.clock->now += step.advance;
        app->settings()["com_port"] = step.fail ? MISSING_PORT.toStdString() : "Auto";
        // Kept to show that a failure leaves the time of the last success where it was. Were it
        // moved, the next print could skip a wake-up that the printer needs.
        const double before = app->last_print_ts();
        fakes::DiagCapture diag;
        sim.clear_received();
        click(&root, "test_print_button");
        finish_print(*app);
        // The wake-up is checked in two ways, by the log line and by the request that reached the
        // simulator. The line says "First print this session" after a long idle time too, so its
        // wording does not tell the two reasons apart.
        const bool woke_line =
            std::find(diag.lines.begin(), diag.lines.end(),
                      "[Print] First print this session - waking printer first") !=
            diag.lines.end();
        if (step.fail) {
            EXPECT_EQ(widget<QLabel>(&root, "status_text")->text(), "Print failed");
            EXPECT_EQ(app->last_print_ts(), before);
        } else {
            EXPECT_EQ(widget<QLabel>(&root, "status_text")->text(), "Printed!");
            EXPECT_EQ(woke_line, step.expect_wake) << "after " << step.advance << " s";
            EXPECT_EQ(woke(), step.expect_wake);
            EXPECT_EQ(app->last_print_ts(), fake.clock->now);
        }
    }
}

// The job runs beside the GUI: a second request meanwhile is refused, visibly, and the first
// goes on to its end.
TEST_F(PrintJobTest, ASecondPrintWhileOneRunsIsRefusedAndTheFirstGoesOn) {
    start();
    offer_simulator();
    auto* print_button = root.findChild<QPushButton*>(QStringLiteral("print_button"));
    auto* test_button = root.findChild<QPushButton*>(QStringLiteral("test_print_button"));
    ASSERT_TRUE(print_button && test_button);
    // Called directly instead of through the form, so the form is free for the second patient, and
    // what happens to it shows how the refused request was handled.
    app->print_label("Jane Citizen", "01/02/1990");
    ASSERT_TRUE(app->printing()) << "the call returns while the label prints";
    EXPECT_FALSE(print_button->isEnabled());
    EXPECT_FALSE(test_button->isEnabled());
    fakes::DiagCapture diag;
    fill_form("Sam Taylor", "03/04/1975");
    // Print Label is greyed; Enter in the notes field still asks.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(widget<QLineEdit>(&root, "notes_edit"), &enter);
    // Read before any more events run: the banner must still show the first patient, not the one
    // whose request was just refused.
    EXPECT_EQ(widget<QLabel>(&root, "status_detail")->text(), "Jane Citizen  -  01/02/1990");
    finish_print(*app);
    EXPECT_EQ(std::count(diag.lines.begin(), diag.lines.end(),
                         "[App] Print already in progress, ignoring extra request"),
              1);
    EXPECT_EQ(sim.labels_printed(), 1);
    const auto rows = audit_rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][1], "Jane Citizen");
    // A success started from the form empties it, as the end-to-end test shows. Here the finished
    // job was not the form's own, so the second patient's entry must survive it.
    EXPECT_EQ(widget<QLineEdit>(&root, "name_edit")->text(), "Sam Taylor")
        << "the refused request keeps its form";
    EXPECT_TRUE(print_button->isEnabled());
    EXPECT_TRUE(test_button->isEnabled());
}

TEST_F(PrintJobTest, BlankNameOrDateShowsMissingInfoAndDoesNothingElse) {
    start();
    // One round has a blank name and the other a blank date, made of spaces and of a space with a
    // tab, so neither field may count as filled just because it is not empty.
    for (const auto& [name, dob] : {std::pair{"   ", "01/02/1990"}, {"Jane Citizen", " \t"}}) {
        fake.dialogs->shown.clear();
        fill_form(name, dob);
        click(&root, "print_button");
        finish_print(*app);
        ASSERT_EQ(fake.dialogs->shown.size(), 1u);
        EXPECT_EQ(fake.dialogs->shown[0].kind, "warning");
        EXPECT_EQ(fake.dialogs->shown[0].title, "Missing info");
        EXPECT_EQ(fake.dialogs->shown[0].text, "Please enter both Patient Name and DOB.");
    }
    EXPECT_EQ(widget<QLabel>(&root, "status_text")->text(), "Ready");
    // The audit file comes into being with its first row, so its absence proves that no job was
    // recorded.
    EXPECT_FALSE(QFile::exists(AUDIT_FILE));
    EXPECT_TRUE(sim.received().empty());
}

TEST_F(PrintJobTest, TestPrintCountsLeavesTheFormAndReadyNamesTheHotkeyOfThatMoment) {
    start();
    offer_simulator();
    fill_form("Typed Name", "09/09/1999", "note");
    click(&root, "test_print_button");
    // Ready is timed from Printed, which comes before the printer's state after the label.
    testing_support::run_events_until(
        [&] { return widget<QLabel>(&root, "status_text")->text() == "Printed!"; });
    // finish_print() is left out on purpose up to this point, so the job may still be reading the
    // printer's state. The count and the audit row must therefore be in place by the time
    // "Printed!" appears.
    EXPECT_EQ(widget<QLabel>(&root, "print_count")->text(), "Today: 1");
    EXPECT_EQ(widget<QLabel>(&root, "status_detail")->text(), "TEST PATIENT  -  01/01/1980");
    EXPECT_EQ(widget<QLineEdit>(&root, "name_edit")->text(), "Typed Name");
    EXPECT_EQ(widget<QLineEdit>(&root, "notes_edit")->text(), "note");
    EXPECT_EQ(audit_rows().back()[3], "test");

    // Changed between the print and the return to "Ready". The new hotkey must appear in the text,
    // so the text has to be made when it is shown and not when the print ends.
    app->settings()["hotkey"] = "Ctrl+Shift+L";
    const qint64 waited = run_events_until(
        [&] { return widget<QLabel>(&root, "status_text")->text() == "Ready"; }, 15000);
    // The wait is measured in milliseconds from here, a little after "Printed!" appeared. The 500
    // ms below the full three seconds allow for the checks in between.
    EXPECT_GE(waited, 2500) << "the Ready state comes 3 s after the print, not before";
    EXPECT_EQ(widget<QLabel>(&root, "status_text")->text(), "Ready");
    EXPECT_EQ(widget<QLabel>(&root, "status_detail")->text(),
              "Press Ctrl+Shift+L in your clinical software, or fill in the form below.");
}

// Both sizes are wrong, and the error names the width, so the width is the one converted first.
// The simulator is offered, which makes its empty log mean that the job stopped before any port
// was used.
TEST_F(PrintJobTest, TapeSettingThatIsNotAWholeNumberFailsBeforeAnyPort) {
    start(R"({"tape_width": "abc", "tape_height": "xyz"})");
    offer_simulator();
    click(&root, "test_print_button");
    finish_print(*app);
    EXPECT_EQ(widget<QLabel>(&root, "status_text")->text(), "Print failed");
    const QString error = audit_rows().back()[5];
    EXPECT_TRUE(error.startsWith("ValueError: the tape_width setting")) << error.toStdString();
    EXPECT_EQ(widget<QLabel>(&root, "status_detail")->text(),
              "The label could not be made: check the tape size in Settings.");
    EXPECT_TRUE(sim.received().empty());
}

TEST_F(PrintJobTest, MissingImagingComponentFailsBeforeAnyPort) {
    start();
    offer_simulator();
    // Cleared after the app has started, so the flag has to be looked at when the print is made.
    IMAGING_AVAILABLE = false;
    click(&root, "test_print_button");
    finish_print(*app);
    EXPECT_EQ(widget<QLabel>(&root, "status_text")->text(), "Print failed");
    const auto rows = audit_rows();
    EXPECT_EQ(rows.back()[4], "no");
    EXPECT_TRUE(rows.back()[5].startsWith("ComponentMissingError: "))
        << rows.back()[5].toStdString();
    EXPECT_TRUE(sim.received().empty()) << "no port is opened";
    EXPECT_FALSE(QFile::exists(dir.path() + "/last_label.png"));
}

TEST_F(PrintJobTest, LabelThatCannotHoldThePatientFailsBeforeAnyPortAndThePreviewSaysSo) {
    start(R"({"tape_height": 10})");
    offer_simulator();
    // On a tape 10 mm high the long name does not fit. The second name is short, but holds a
    // character that the label cannot show, and that must be the reason given even on this small
    // tape.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Margaret Rose Fitzgerald"),
         QStringLiteral("LabelError: The label is too small for the name and date of birth "
                        "(50 x 10 mm): choose a larger tape in Settings.")},
        {QString::fromUtf8("Wang 王"),
         QStringLiteral("LabelError: The label cannot show the character U+738B.")},
    };
    for (const auto& [name, error] : cases) {
        fake.dialogs->shown.clear();
        fill_form(name, "12/03/1980");
        // Gives the preview the chance to redraw with the new text before its problem is read.
        QCoreApplication::processEvents();
        // The preview gives the sentence without the error's kind. For "LabelError: The label..."
        // the first ": " is at position 10, so the text is taken from 12. The first message has a
        // second ": " further on, which indexOf() does not reach.
        EXPECT_EQ(widget<LabelPreview>(&root, "form_preview")->problem(),
                  error.mid(error.indexOf(": ") + 2))
            << "the preview warns before Print is pressed";
        click(&root, "print_button");
        finish_print(*app);

        EXPECT_EQ(widget<QLabel>(&root, "status_text")->text(), "Print failed");
        // The refusal is the sentence the banner and the box lead with.
        const QString sentence = error.mid(error.indexOf(": ") + 2);
        EXPECT_EQ(widget<QLabel>(&root, "status_detail")->text(), sentence);
        const auto rows = audit_rows();
        EXPECT_EQ(rows.back(),
                  (QStringList{"2025-03-04T09:15:02", name, "12/03/1980", "manual", "no", error}));
        ASSERT_EQ(fake.dialogs->shown.size(), 1u);
        EXPECT_EQ(fake.dialogs->shown[0].kind, "error");
        // The error's kind follows; its sentence is not said twice, and a label never sent
        // gets no list of printer troubles.
        EXPECT_TRUE(fake.dialogs->shown[0].text.endsWith("\n\nError: LabelError"))
            << fake.dialogs->shown[0].text.toStdString();
        // The count catches a box that leads with the sentence and then repeats it in its error
        // line, which the checks of the beginning and the end could miss between them.
        EXPECT_EQ(fake.dialogs->shown[0].text.count(sentence), 1);
        EXPECT_TRUE(fake.dialogs->shown[0].text.startsWith(sentence))
            << fake.dialogs->shown[0].text.toStdString();
        EXPECT_EQ(widget<QLineEdit>(&root, "name_edit")->text(), name)
            << "the form keeps what was typed";
    }
    EXPECT_TRUE(sim.received().empty()) << "no port was opened";
    EXPECT_EQ(app->print_count(), 0);
    EXPECT_EQ(app->last_print_ts(), 0.0);
}

// The printer's usual troubles are listed only where the printer or its port took part, and
// no line of the box says again what another has said.
TEST_F(PrintJobTest, LikelyCausesOnlyWhereThePrinterTookPartAndEachLineOnce) {
    struct Case {
        const char* what;
        // Brings about the one fault of the case. It runs after the settings, the flag and the
        // port list have been put back, so it must not count on anything an earlier case left.
        std::function<void()> arrange;
        QString name;
        bool causes_listed;
    };
    // The simulator's behaviour is not put back between cases, so "lid open" has to stay last. A
    // case added after it must set the behaviour again first.
    const Case cases[] = {
        {"label too small", [this] { app->settings()["tape_height"] = 10; },
         "Margaret Rose Fitzgerald", false},
        {"tape size not a number", [this] { app->settings()["tape_width"] = "abc"; },
         "Jane Citizen", false},
        {"imaging component missing", [] { IMAGING_AVAILABLE = false; }, "Jane Citizen", false},
        {"no printer port", [this] { fake.serial_ports->ports.clear(); }, "Jane Citizen", true},
        {"lid open",
         [this] {
             printersim::Behaviour b;
             b.lid_open = true;
             sim.set_behaviour(b);
         },
         "Jane Citizen", true},
    };
    start();
    // A copy, not a reference, taken before any case changes the settings; assigning it back
    // undoes the previous case's changes.
    const Settings defaults = app->settings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app->settings() = defaults;
        IMAGING_AVAILABLE = true;
        offer_simulator();
        fake.dialogs->shown.clear();
        c.arrange();
        fill_form(c.name, "12/03/1980");
        click(&root, "print_button");
        finish_print(*app);

        ASSERT_EQ(widget<QLabel>(&root, "status_text")->text(), "Print failed");
        ASSERT_EQ(fake.dialogs->shown.size(), 1u);
        const QString text = fake.dialogs->shown[0].text;
        EXPECT_EQ(text.contains("Most likely causes:"), c.causes_listed) << text.toStdString();
        EXPECT_EQ(text.contains("Printer is OFF or USB cable disconnected"), c.causes_listed);
        // The banner's sentence must also be in the box, and only once, so the two agree without
        // the box repeating itself.
        EXPECT_EQ(text.count(widget<QLabel>(&root, "status_detail")->text()), 1)
            << text.toStdString();
        QStringList seen;
        // Blank lines are left out because they separate the paragraphs and rightly occur more
        // than once.
        for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) {
            EXPECT_FALSE(seen.contains(line)) << "said twice: " << line.toStdString();
            seen << line;
        }
    }
}

// The preview beside the form is the label the print sends, dot for dot, at one pixel per dot.
TEST_F(PrintJobTest, MainWindowPreviewIsTheLabelThePrintSends) {
    start(R"({"clinic_name": "Hill St Clinic"})");
    offer_simulator();
    fill_form("Jane Citizen", " 01/02/1990", "fasting sample");
    QCoreApplication::processEvents();
    const QRect rect = widget<LabelPreview>(&root, "form_preview")->label_rect();
    // 30 mm at 8 dots per mm gives 240 dots. If the preview were drawn at another scale, the
    // grabbed pixels could not match the printed dots, so the test stops here in that case.
    ASSERT_EQ(rect.size(), QSize(384, 240)) << "shown at one pixel per dot";
    // Two things are taken from the preview: what is really drawn on the screen, and the bitmap
    // behind it. Both must be read before the click, because a successful print empties the form
    // and the preview follows the form.
    const LabelBitmap shown =
        from_image(widget<LabelPreview>(&root, "form_preview")->grab(rect).toImage());
    EXPECT_TRUE(widget<LabelPreview>(&root, "form_preview")->problem().isEmpty());
    const LabelBitmap model = widget<LabelPreview>(&root, "form_preview")->label();

    click(&root, "print_button");

    finish_print(*app);
    const auto printed = sim.last_label();
    ASSERT_TRUE(printed.has_value());
    EXPECT_EQ(shown, *printed);
    EXPECT_EQ(model, *printed);
}

// In every row printed is true when nothing was asked or the answer was Yes. Where asked is false
// the answer is not used, and a row must keep to this to make sense.
struct DobQuestionCase {
    const char* dob;
    bool asked;      // the date cannot be a real past date, or its year could be either century
    const char* why; // the reason the question gives
    bool answer;     // Yes to the question
    bool printed;    // the print job ran (here on no printer: an audit row)
};

class DobQuestion : public PrintJobTest, public ::testing::WithParamInterface<DobQuestionCase> {};

// The clock says 4 March 2025.
TEST_P(DobQuestion, DateThatCannotBeRightIsQuestionedAndPrintsAsTypedOnYes) {
    const DobQuestionCase& c = GetParam();
    start();
    fake.dialogs->answer_yes = c.answer;
    fill_form("Jane Citizen", QString::fromUtf8(c.dob));
    click(&root, "print_button");
    finish_print(*app);

    std::vector<fakes::ShownDialog> questions;
    // No port works in this test, so a job that runs also ends in an error box. The questions are
    // picked out by kind to keep that box from being counted.
    std::copy_if(fake.dialogs->shown.begin(), fake.dialogs->shown.end(),
                 std::back_inserter(questions),
                 [](const fakes::ShownDialog& d) { return d.kind == "question"; });
    if (c.asked) {
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0].text, QStringLiteral("This date of birth does not look right: '") +
                                         QString::fromUtf8(c.dob) + "' (" +
                                         QString::fromUtf8(c.why) + "). Print anyway?");
        // The question must belong to a window that can be seen, so that it does not open behind
        // or apart from the program.
        EXPECT_TRUE(questions[0].parent_visible);
    } else {
        EXPECT_TRUE(questions.empty());
    }
    if (c.printed) {
        ASSERT_TRUE(QFile::exists(AUDIT_FILE)) << "the print job ran";
        EXPECT_EQ(audit_rows().back()[2], QString::fromUtf8(c.dob)) << "printed as typed";
    } else {
        EXPECT_FALSE(QFile::exists(AUDIT_FILE)) << "no print, no audit row";
        EXPECT_EQ(widget<QLineEdit>(&root, "dob_edit")->text(), QString::fromUtf8(c.dob))
            << "the form keeps the date";
        EXPECT_EQ(widget<QLabel>(&root, "status_text")->text(), "Ready");
    }
}

// All dates are judged against 4 March 2025. For "4-3-25" both 2025, which is today, and 1925 are
// possible, so the user is asked. For "12.03.80" the year 2080 is in the future and 1880 is over
// 130 years ago, which leaves 1980 and no question. "05/03/2025" is only one day ahead and is
// questioned all the same.
INSTANTIATE_TEST_SUITE_P(
    Dates, DobQuestion,
    ::testing::Values(
        DobQuestionCase{"30/02/1975", true, "30 February does not exist", false, false},
        DobQuestionCase{"30/02/1975", true, "30 February does not exist", true, true},
        DobQuestionCase{"05/03/2025", true, "this date is in the future", false, false},
        DobQuestionCase{"12/03/2031", true, "this date is in the future", true, true},
        DobQuestionCase{"01/01/1890", true, "this date is more than 130 years ago", false, false},
        DobQuestionCase{"1975-02-03", true, "not a date", false, false}, // year first
        // Today, or a hundred years ago: both possible.
        DobQuestionCase{"4-3-25", true, "the year could be 1925 or 2025: write the full year",
                        false, false},
        DobQuestionCase{"4-3-25", true, "the year could be 1925 or 2025: write the full year", true,
                        true},
        DobQuestionCase{"12/03/1980", false, "", false, true},
        DobQuestionCase{"4-3-2025", false, "", false, true},
        DobQuestionCase{"12.03.80", false, "", false, true})); // 1880 is too long ago

TEST_F(PrintJobTest, TestPrintIsNeverQuestioned) {
    start();
    fake.clock->local = {1979, 6, 1, 9, 0, 0}; // the test label's date is still to come
    click(&root, "test_print_button");
    finish_print(*app);
    EXPECT_EQ(audit_rows().back()[3], "test") << "the print job ran";
    // The job fails for want of a port, so an error box is expected. Only a question would be
    // wrong.
    for (const fakes::ShownDialog& box : fake.dialogs->shown) {
        EXPECT_NE(box.kind, "question");
    }
}

TEST_F(PrintJobTest, ConfiguredPortThatPrintsIsRemembered) {
    start();
    // The simulator is not in the port list here: a configured port is opened by its path alone,
    // and it is remembered just like one found automatically.
    app->settings()["com_port"] = sim.port_path().toStdString();
    click(&root, "test_print_button");
    finish_print(*app);
    EXPECT_EQ(widget<QLabel>(&root, "status_text")->text(), "Printed!");
    EXPECT_EQ(app->settings()["last_good_port"], sim.port_path().toStdString());
    EXPECT_EQ(Settings::parse(read_file(SETTINGS_FILE).toStdString())["last_good_port"],
              sim.port_path().toStdString());
}

TEST_F(PrintJobTest, RememberedPortThatCannotBeSavedInAFolder) {
    start();
    offer_simulator();
    // A folder with the file's name makes the file impossible to open for writing. It is created
    // after start(), so the app has already read its settings by then.
    QDir().mkpath(SETTINGS_FILE);
    expect_success_without_saved_port();
}

TEST_F(PrintJobTest, RememberedPortThatCannotBeWrittenAsJson) {
    start();
    offer_simulator();
    // A lone 0xE9 byte is not valid UTF-8, so writing the settings out fails even though the file
    // itself could be written. The same value is used as the clinic name for the label, and the
    // print must still succeed.
    app->settings()["clinic_name"] = "Caf\xE9"; // Latin-1: JSON output refuses it
    expect_success_without_saved_port();
}

TEST_F(PrintJobTest, AuditRowThatCannotBeWrittenLeavesTheOutcome) {
    start();
    // A folder in the place of the audit file makes every row fail to write. The test goes through
    // a success and then a failure, because neither result may depend on the row.
    QDir().mkpath(AUDIT_FILE);
    offer_simulator();
    click(&root, "test_print_button");
    finish_print(*app);
    EXPECT_EQ(widget<QLabel>(&root, "status_text")->text(), "Printed!");
    EXPECT_EQ(app->print_count(), 1);

    app->settings()["com_port"] = MISSING_PORT.toStdString();
    fake.dialogs->shown.clear();
    click(&root, "test_print_button");
    finish_print(*app);
    EXPECT_EQ(widget<QLabel>(&root, "status_text")->text(), "Print failed");
    EXPECT_EQ(app->print_count(), 1);
    // Exactly one box, the one about the print: the row that could not be written must not open a
    // box of its own.
    EXPECT_EQ(fake.dialogs->shown.size(), 1u);
    EXPECT_FALSE(app->printing());
}

TEST_F(PrintJobTest, NullPortSettingIsShownAsAutomaticChoice) {
    start(R"({"com_port": null})");
    click(&root, "test_print_button");
    finish_print(*app);
    ASSERT_EQ(fake.dialogs->shown.size(), 1u);
    const QStringList lines = fake.dialogs->shown[0].text.split('\n');
    ASSERT_EQ(lines.size(), 19);
    EXPECT_EQ(lines[13], "  2. Auto-detect tried: COM3, COM4, COM5, COM6");
}

TEST_F(PrintJobTest, SeveralPortsNameThemAllAndTheOneThatGotFurthestSpeaks) {
    start();
    // The order matters. The silent simulator is tried first and the missing port last, so the
    // last error and the most telling one come from different ports.
    fake.serial_ports->ports = {port_record(sim.port_path(), QStringLiteral("NIIMBOT B1")),
                                port_record(MISSING_PORT, QStringLiteral("USB-SERIAL CH340"))};
    printersim::Behaviour silent;
    silent.never_answer = true;
    sim.set_behaviour(silent);
    // Within the idle time since the clock's zero: no wake-up, one unanswered request is enough.
    fake.clock->now = 1000;
    click(&root, "test_print_button");
    finish_print(*app);

    // The missing port failed last, but the printer that said nothing tells more.
    EXPECT_EQ(widget<QLabel>(&root, "status_detail")->text(),
              "The printer did not answer. Is it switched on, and is the USB cable in?");
    const QString error = audit_rows().back()[5];
    EXPECT_TRUE(error.startsWith("OSError: could not open port " + MISSING_PORT))
        << "the short error stays the last port's";
    ASSERT_EQ(fake.dialogs->shown.size(), 1u);
    const QStringList lines = fake.dialogs->shown[0].text.split('\n');
    ASSERT_GE(lines.size(), 8);
    EXPECT_EQ(lines[4], "Error: " + error);
    EXPECT_EQ(lines[5], "Ports tried:");
    EXPECT_EQ(lines[6], "  on port " + sim.port_path() +
                            ": UnansweredRequestError: the printer did not answer "
                            "SET_LABEL_DENSITY");
    EXPECT_EQ(lines[7], "  on port " + MISSING_PORT + ": " + error);
}

// Cancel stops after the label being printed: the labels printed keep their rows, the rest
// get one row saying so, and no failure box is shown.
TEST_F(PrintJobTest, CancelStopsAfterTheCurrentLabelAndRecordsTheRest) {
    start();
    offer_simulator();
    auto* cancel = root.findChild<QPushButton*>(QStringLiteral("cancel_print"));
    ASSERT_TRUE(cancel);
    EXPECT_FALSE(cancel->isVisible());
    app->print_label("Jane Citizen", "01/02/1990", "manual", "", 3);
    EXPECT_TRUE(cancel->isVisible());
    // Waits for the first label to be counted, so that the cancel comes after at least one success
    // and the lower bound below holds.
    testing_support::run_events_until([&] { return app->print_count() == 1; });
    cancel->click();
    finish_print(*app);

    const int printed = sim.labels_printed();
    EXPECT_GE(printed, 1);
    // The job runs on while the click is on its way, so one or two labels may be out by the time
    // it takes effect. The exact number is read from the simulator and used in the checks that
    // follow.
    EXPECT_LT(printed, 3) << "the copies after the current label were not sent";
    const auto rows = audit_rows();
    // The heading, one row for each label printed and a single row for all the rest: 3 rows if one
    // label came out, 4 if two did. The remaining copies do not get a row each.
    ASSERT_EQ(int(rows.size()), 1 + printed + 1);
    for (int i = 1; i <= printed; ++i) {
        EXPECT_EQ(rows[i][4], "yes");
    }
    EXPECT_EQ(rows.back().mid(1),
              (QStringList{"Jane Citizen", "01/02/1990", "manual", "no", "Cancelled by user"}));
    EXPECT_EQ(widget<QLabel>(&root, "status_text")->text(), "Print cancelled");
    EXPECT_EQ(widget<QLabel>(&root, "status_detail")->text(),
              QStringLiteral("Printed %1 of 3: Jane Citizen  -  01/02/1990").arg(printed));
    EXPECT_TRUE(fake.dialogs->shown.empty());
    EXPECT_FALSE(cancel->isVisible());
    EXPECT_EQ(widget<QLineEdit>(&root, "name_edit")->text(), "") << "nothing was typed in the form";
}

TEST_F(PrintJobTest, CancelDuringTheWakeUpPrintsNothing) {
    start();
    offer_simulator();
    printersim::Behaviour slow;
    slow.reply_delay_ms = 400; // the wake-up's exchanges take a while
    sim.set_behaviour(slow);
    click(&root, "test_print_button");
    // The first request shows that the exchange has begun. With each reply 400 ms late, the cancel
    // then falls within the wake-up and before any label is started.
    testing_support::run_events_until([&] { return !sim.request_types().empty(); });
    click(&root, "cancel_print");
    finish_print(*app);
    const auto types = sim.request_types();
    EXPECT_EQ(std::count(types.begin(), types.end(), std::uint8_t(0x01)), 0) << "no START_PRINT";
    EXPECT_EQ(sim.labels_printed(), 0);
    // A cancelled job leaves its row even when nothing was printed, so the audit file shows that
    // the label was asked for.
    EXPECT_EQ(audit_rows().back()[5], "Cancelled by user");
    EXPECT_EQ(widget<QLabel>(&root, "status_text")->text(), "Print cancelled");
    EXPECT_EQ(app->last_print_ts(), 0.0) << "nothing printed: the next print wakes it again";
}

// Closing the window while a label prints asks first; No leaves everything running, Yes stops
// after the label and records it before the program goes.
TEST_F(PrintJobTest, ClosingWhileALabelPrintsAsksAndStopsAfterTheLabel) {
    start();
    offer_simulator();
    // start() does not set this handler, so a test about closing sets it here. The lambda holds a
    // plain pointer; the fixture still owns the app.
    root.set_close_handler([a = app.get()] { return a->close_requested(); });
    app->print_label("Jane Citizen", "01/02/1990", "manual", "", 3);
    fake.dialogs->answer_yes = false;
    root.close();
    ASSERT_EQ(fake.dialogs->shown.size(), 1u);
    EXPECT_EQ(fake.dialogs->shown[0].kind, "question");
    EXPECT_EQ(fake.dialogs->shown[0].text, "A label is printing. Stop after this label and quit?");
    EXPECT_TRUE(root.isVisible());
    EXPECT_TRUE(app->printing());

    fake.dialogs->answer_yes = true;
    root.close();
    EXPECT_FALSE(root.isVisible());
    // Checked without finish_print(): by the time close() returns the job must be over and its
    // last row written, because the program would end at this point.
    EXPECT_FALSE(app->printing()) << "the close waited for the label";
    const int printed = sim.labels_printed();
    // There is no lower bound here. The request to stop can arrive during the wake-up, before the
    // first label, so none, one or two labels are all correct.
    EXPECT_LT(printed, 3);
    const auto rows = audit_rows();
    ASSERT_EQ(int(rows.size()), 1 + printed + 1);
    EXPECT_EQ(rows.back()[5], "Cancelled by user");
}

// Once every label is out the job only reads the printer's state: closing then asks nothing
// and waits for that read.
TEST_F(PrintJobTest, ClosingAfterTheLabelsAreOutAsksNothing) {
    start();
    offer_simulator();
    root.set_close_handler([a = app.get()] { return a->close_requested(); });
    printersim::Behaviour slow;
    slow.reply_delay_ms = 400; // the state read after the label takes a while
    sim.set_behaviour(slow);
    app->print_label("Jane Citizen", "01/02/1990", "manual", "", 1);
    // finish_print() would wait for the state read as well and leave nothing to test. Waiting for
    // the banner stops in the gap between the label and the end of the job.
    testing_support::run_events_until(
        [&] { return widget<QLabel>(&root, "status_text")->text() == "Printed!"; });
    ASSERT_TRUE(app->printing()) << "the state after the label is still being read";
    root.close();
    EXPECT_TRUE(fake.dialogs->shown.empty());
    EXPECT_FALSE(root.isVisible());
    EXPECT_FALSE(app->printing());
    EXPECT_EQ(sim.labels_printed(), 1);
    // The heading and the one "yes" row: closing at this point must not add a "Cancelled by user"
    // row for a job whose labels are all out.
    ASSERT_EQ(audit_rows().size(), 2u);
    EXPECT_EQ(audit_rows().back()[4], "yes");
}

// The banner has one owner: the Ready that an earlier success set up never covers a later
// failure.
TEST_F(PrintJobTest, ReadyOfAnEarlierSuccessDoesNotClearALaterFailure) {
    start();
    offer_simulator();
    click(&root, "test_print_button");
    testing_support::run_events_until(
        [&] { return widget<QLabel>(&root, "status_text")->text() == "Printed!"; });
    finish_print(*app);
    app->settings()["com_port"] = MISSING_PORT.toStdString();
    click(&root, "test_print_button");
    finish_print(*app);
    ASSERT_EQ(widget<QLabel>(&root, "status_text")->text(), "Print failed");
    // The condition is never true, so the events run for the full 3500 ms. That is longer than the
    // three seconds after which the first print's "Ready" would appear, so a leftover timer would
    // show itself.
    testing_support::run_events_until([] { return false; }, 3500);
    EXPECT_EQ(widget<QLabel>(&root, "status_text")->text(), "Print failed");
}

// The printer's state names its day once it is not today's, and a failure leads with the lid
// only when this print read it.
TEST_F(PrintJobTest, PrinterStateFromAnEarlierPrintIsDatedAndDoesNotLeadAFailure) {
    start();
    offer_simulator();
    printersim::Behaviour b;
    b.lid_open = true;
    sim.set_behaviour(b);
    click(&root, "test_print_button");
    finish_print(*app);
    ASSERT_EQ(widget<QLabel>(&root, "status_detail")->text(), "The printer reports its lid open.");

    // The next day. The second print cannot open its port and so learns nothing new about the
    // printer; the header keeps yesterday's reading and now has to say which day it is from.
    fake.clock->local = {2025, 3, 5, 8, 0, 0};
    app->settings()["com_port"] = MISSING_PORT.toStdString();
    click(&root, "test_print_button");
    finish_print(*app);
    EXPECT_EQ(widget<QLabel>(&root, "printer_state")->text(),
              "Printer: battery 4/4, paper OK, lid open - 04/03/2025 09:15");
    EXPECT_EQ(widget<QLabel>(&root, "status_detail")->text(),
              "No printer port found: plug the printer in and try again.")
        << "yesterday's open lid is not this failure's cause";
    // The list was not cleared and still holds the first print's box, which did start with the
    // lid. back() picks the one from the second print.
    EXPECT_FALSE(fake.dialogs->shown.back().text.startsWith("The printer reports its lid open."));
}

// A name is shown as typed, never read as markup.
TEST_F(PrintJobTest, BannerShowsANameAsPlainText) {
    start(R"({"com_port": "/dev/tagwright-test-no-such-port"})");
    app->print_label("<b>Ann</b> Lee", "01/02/1990");
    // Both checks come before finish_print(), because the failure that ends this job replaces the
    // patient's name in the banner with its own sentence.
    EXPECT_EQ(widget<QLabel>(&root, "status_detail")->textFormat(), Qt::PlainText);
    EXPECT_EQ(widget<QLabel>(&root, "status_detail")->text(), "<b>Ann</b> Lee  -  01/02/1990");
    finish_print(*app);
}

// A case throws the exception itself instead of holding one, so a single table can cover types
// that share only a base class.
struct WordsCase {
    std::function<void()> fail;
    const char* words;
};

class PlainWords : public ::testing::TestWithParam<WordsCase> {};

TEST_P(PlainWords, EachFailureKindLeadsWithWhatToDo) {
    try {
        // The exception is really thrown and then caught by reference to the base, which keeps its
        // actual type for failure_cause() to work with.
        GetParam().fail();
        FAIL() << "nothing thrown";
    } catch (const std::exception& e) {
        EXPECT_EQ(plain_words(failure_cause(e)).toStdString(), GetParam().words);
    }
}

using thermlink::PortOpenError;
// The same meaningless text in most of the cases: the sentence shown must come from the
// exception's type, and for a port from its reason, and not from the message.
const QString M = QStringLiteral("m");

// The last case is a plain std::runtime_error, which stands for every kind without a sentence of
// its own and gets the general one. Several of these sentences are also expected word for word by
// the print tests above, so new wording has to be changed in both places.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PlainWords,
    ::testing::Values(
        WordsCase{[] { throw PortOpenError(PortOpenError::Reason::NotFound, M); },
                  "No printer port found: plug the printer in and try again."},
        WordsCase{[] { throw PortOpenError(PortOpenError::Reason::InUse, M); },
                  "The printer's port is in use by another program: close that program and try "
                  "again."},
        WordsCase{[] { throw thermlink::UnansweredRequestError(M); },
                  "The printer did not answer. Is it switched on, and is the USB cable in?"},
        WordsCase{[] { throw OSError(M); },
                  "The connection to the printer broke off. Check the USB cable, then try again."},
        WordsCase{[] { throw thermlink::PrinterError(); },
                  "The printer refused the label. Check that the lid is closed and labels are "
                  "loaded."},
        WordsCase{[] { throw thermlink::NotSupportedError(); },
                  "The printer did not understand the request. Is it a NIIMBOT B1?"},
        WordsCase{[] { throw thermlink::MalformedFrameError(M); },
                  "The printer's answer was garbled. Switch the printer off and on, then try "
                  "again."},
        WordsCase{[] { throw thermlink::PrintNotFinishedError(M); },
                  "The printer did not finish the label. Check the labels, then try again."},
        WordsCase{[] { throw ComponentMissingError(M); },
                  "Part of Tagwright is missing from this computer: reinstall Tagwright."},
        WordsCase{[] { throw std::runtime_error("x"); }, "The label could not be printed."}));

// The first field is raw JSON that is pasted into a settings object, so a string case carries its
// own quotes: "\"+40\"" is the text +40, while 40 is a number. As 0 stands for failure, a tape
// size of zero cannot be a case here.
struct TapeCase {
    const char* json;
    int expected; // 0: fails
};

class TapeSetting : public ::testing::TestWithParam<TapeCase> {};

TEST_P(TapeSetting, ConvertsOrFails) {
    const Settings s = Settings::parse(std::string(R"({"tape_width": )") + GetParam().json + "}");
    if (GetParam().expected == 0) {
        EXPECT_THROW(tape_setting(s, "tape_width", 50), ValueError);
    } else {
        EXPECT_EQ(tape_setting(s, "tape_width", 50), GetParam().expected);
    }
}

// Numbers lose their fraction toward zero: 62.7 gives 62 and -3.9 gives -3. Strings are trimmed
// and may have a sign, but must hold a whole number, so "62.7" in quotes fails. Nothing checks the
// range at this point, as the negative result shows. A null fails too and does not fall back to
// the default of 50.
INSTANTIATE_TEST_SUITE_P(Cases, TapeSetting,
                         ::testing::Values(TapeCase{"62.7", 62}, TapeCase{"-3.9", -3},
                                           TapeCase{"\" 62 \"", 62}, TapeCase{"\"+40\"", 40},
                                           TapeCase{"40", 40}, TapeCase{"\"abc\"", 0},
                                           TapeCase{"\"62.7\"", 0}, TapeCase{"\"\"", 0},
                                           TapeCase{"[50]", 0}, TapeCase{"{}", 0},
                                           TapeCase{"null", 0}, TapeCase{"true", 0}));

// Only a key that is absent gives the default; one that is present with an unusable value is an
// error, as the cases above show.
TEST(TapeSettingDefault, MissingKeyGivesTheDefault) {
    EXPECT_EQ(tape_setting(Settings::object(), "tape_height", 30), 30);
}

} // namespace
} // namespace tw
