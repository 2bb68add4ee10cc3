/*
 * Runs the App and its MainWindow on fake platform services and checks what a user would see or
 * hear: banner texts, the capability strip, dialogs, help and log windows, accessible names and
 * Tab order. The fixture tests put flags, registry values and the settings file in place first and
 * build the App after that, since start-up reads them. Widgets are then looked up under the root
 * window, mostly by object name, and driven with clicks or key events. Prints run beside the GUI,
 * so a test has to wait for them before it reads a final status, a dialog or an audit row.
 */
#include "shell/app.h"

#include "capture/bp_registry.h"
#include "common/startup.h"
#include "fakes/capability_flags.h"
#include "fakes/diag_capture.h"
#include "fakes/fake_platform.h"
#include "fakes/files.h"
#include "fakes/temp_app_dir.h"
#include "shell/help_window.h"
#include "shell/label_preview.h"
#include "shell/main_window.h"
#include "shell/program.h"
#include "shell/quick_dob_popup.h"
#include "storage/audit_log.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImageWriter>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "find_widget.h"
#include "print_wait.h"

namespace tw {
namespace {

using testing_support::click;
using testing_support::widget;

using testing_support::finish_print;

// The tests fill this by position, so the order of the members matters: {true, true, true, false}
// switches off only f12. A reordering would compile and silently change the meaning of each case.
struct Flags {
    bool imaging, serial, thermlink, f12;
};

// Writes globals that the whole test process shares, so a value stays until something sets it
// again. Call it before make_app when a test needs flags other than those of SetUp.
void set_flags(const Flags& f) {
    IMAGING_AVAILABLE = f.imaging;
    SERIAL_AVAILABLE = f.serial;
    THERMLINK_AVAILABLE = f.thermlink;
    F12_AVAILABLE = f.f12;
}

// Sends the key straight to the widget, whether or not it has the focus. sendEvent delivers before
// it returns and takes no ownership, which is why the events can live on the stack. Because prints
// are waited for at the end, a caller can check the final status right after this call.
void press_enter(QWidget* w) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
    // A print it starts runs beside the GUI: let it end, as a user would wait.
    testing_support::finish_prints();
}

// Tests build the App as a local, so it is destroyed before root, the window it was given. Keep
// that order: the App holds a pointer to the window, and the window's close handler holds one to
// the App.
class MainWindowTest : public ::testing::Test {
protected:
    // Being the first member, this is constructed before SetUp changes the flags and destroyed
    // after the other members.
    fakes::SavedCapabilities saved_capabilities;
    // The defaults for each test: everything present except the hotkey. Runs before the test body,
    // so a later set_flags in the body wins.
    void SetUp() override { set_flags({true, true, true, false}); }

    // Call this after the settings file and flags are ready. The caller owns the App and has to
    // keep it alive for as long as root may be closed.
    std::unique_ptr<App> make_app() {
        auto app = std::make_unique<App>(&root, fake.platform());
        // The handler captures a raw pointer, so closing root after the App is gone would call
        // into a destroyed object.
        root.set_close_handler([a = app.get()] { return a->close_requested(); });
        root.show();
        // Qt reports a focus widget only while one of the application's windows is active, so the
        // focus checks depend on this line.
        QApplication::setActiveWindow(&root);
        return app;
    }

    // Declared before the fake and the window, so the folder is there when they are constructed
    // and goes after they are destroyed.
    fakes::TempAppDir dir;
    fakes::FakePlatform fake;
    MainWindow root;
};

TEST_F(MainWindowTest, TitleStartLineAndStartState) {
    // Must exist before the App does, because the line it is to catch is written during start-up.
    fakes::DiagCapture diag;
    auto app = make_app();
    EXPECT_EQ(root.windowTitle().toStdString(), "Tagwright v19.3 - Pathology Label Printer");
    // Compares the whole list, so an extra diagnostic line at start-up fails the test as well as a
    // missing one.
    EXPECT_EQ(diag.lines, std::vector<std::string>{"[App] Tagwright v19.3 starting"});
    EXPECT_EQ(widget<QLabel>(&root, "print_count")->text().toStdString(), "Today: 0");
    EXPECT_EQ(widget<QLabel>(&root, "status_text")->text().toStdString(), "Ready");
    EXPECT_EQ(widget<QLabel>(&root, "status_detail")->text().toStdString(),
              "Press Ctrl+F12 in your clinical software, or fill in the form below.");
    EXPECT_EQ(app->print_count(), 0);
    EXPECT_EQ(app->last_print_ts(), 0.0);
    EXPECT_FALSE(app->printing());
    EXPECT_FALSE(app->hotkey_listening());
}

TEST_F(MainWindowTest, SettingsAreLoadedFromTheFile) {
    QFile f(SETTINGS_FILE);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"hotkey": "Ctrl+Shift+L"})");
    // QFile buffers its writes, so the file is closed before the App reads it; otherwise the App
    // could find it empty.
    f.close();
    auto app = make_app();
    EXPECT_EQ(app->settings()["hotkey"], "Ctrl+Shift+L");
    // Without the Windows hotkey facilities the start-up detail keeps naming Ctrl+F12.
    EXPECT_EQ(widget<QLabel>(&root, "status_detail")->text().toStdString(),
              "Press Ctrl+F12 in your clinical software, or fill in the form below.");
}

TEST_F(MainWindowTest, SizeAndMinimumSize) {
    auto app = make_app();
    EXPECT_EQ(root.size(), QSize(1000, 560)) << "room for the form and the label beside it";
    root.resize(300, 200);
    // The request for 300 x 200 lies below the minimum in both directions, so both are raised,
    // giving 640 x 480.
    EXPECT_EQ(root.size(), QSize(640, 480));
    // Squeezed, the preview still shows the whole label, smaller, in its proportions.
    QCoreApplication::processEvents();
    const QRect rect = widget<LabelPreview>(&root, "form_preview")->label_rect();
    ASSERT_FALSE(rect.isEmpty());
    EXPECT_LT(rect.width(), 384);
    // The full label is 384 x 240, a ratio of 1.6. The tolerance leaves room for rounding to whole
    // pixels: 319 x 200 gives 1.595 and passes. The cast avoids an integer division, which would
    // give 1.
    EXPECT_NEAR(double(rect.width()) / rect.height(), 384.0 / 240.0, 0.05);
    EXPECT_TRUE(widget<LabelPreview>(&root, "form_preview")->rect().contains(rect));
}

TEST_F(MainWindowTest, EnterMovesDownTheFormAndFocusStartsOnTheName) {
    auto app = make_app();
    EXPECT_EQ(QApplication::focusWidget(), widget<QLineEdit>(&root, "name_edit"));
    // The form is still empty here, so Enter moves on without asking for a filled field.
    press_enter(widget<QLineEdit>(&root, "name_edit"));
    EXPECT_EQ(QApplication::focusWidget(), widget<QLineEdit>(&root, "dob_edit"));
    press_enter(widget<QLineEdit>(&root, "dob_edit"));
    EXPECT_EQ(QApplication::focusWidget(), widget<QLineEdit>(&root, "notes_edit"));
}

TEST_F(MainWindowTest, StatusBannerDrawsTextAndColours) {
    auto app = make_app();
    // A print's first state; with no printer present it then fails.
    app->print_label("JANE", "01/02/1990");
    // Read before finish_print on purpose: once the print has ended, its failure replaces this
    // status.
    EXPECT_EQ(widget<QLabel>(&root, "status_text")->text().toStdString(), "Printing...");
    EXPECT_EQ(widget<QLabel>(&root, "status_detail")->text().toStdString(), "JANE  -  01/02/1990");
    // Looks only for the colour inside the style sheet, so other style rules can change without
    // breaking the test.
    EXPECT_TRUE(widget<QLabel>(&root, "status_text")->styleSheet().contains("color: #e67e22"));
    EXPECT_TRUE(widget<QFrame>(&root, "status_banner")->styleSheet().contains("#fff5e6"));
    EXPECT_TRUE(widget<QLabel>(&root, "status_detail")->styleSheet().contains("color: #555555"));
    EXPECT_TRUE(widget<QLabel>(&root, "status_detail")->styleSheet().contains("#fff5e6"));
    // Lets the print end while the App and the fakes it uses still exist.
    finish_print(*app);
}

// One row of the strip test. For registry, NoValue leaves the fake registry untouched and expects
// [-], EmptyValue stores an empty text and expects [OK], and BadValue stores something that is not
// text and expects [X].
struct StripCase {
    Flags flags;
    enum { NoValue, EmptyValue, BadValue } registry;
    const char* expected;
};

// Joins the window fixture with a test parameter, so SetUp has already set the default flags when
// the body reads GetParam.
class CapabilityStrip : public MainWindowTest, public ::testing::WithParamInterface<StripCase> {};

TEST_P(CapabilityStrip, ShowsEachComponent) {
    // Replaces the flags from SetUp, and has to come before make_app for the strip to show them.
    set_flags(GetParam().flags);
    const std::string key = capture::_BP_REGISTRY_PATHS[0];
    if (GetParam().registry == StripCase::EmptyValue) {
        fake.registry->set_text(key, "CurrentPatient", "");
    } else if (GetParam().registry == StripCase::BadValue) {
        fake.registry->set_other(key, "CurrentPatient", false);
    }
    auto app = make_app();
    EXPECT_EQ(widget<QLabel>(&root, "capability_strip")->text().toStdString(), GetParam().expected);
}

// The second case turns every flag of the first around, and the third switches off only serial
// beside the hotkey. Together they show each of the four flags both as [OK] and as [X], and the
// registry item in its three states. With no settings file, the hotkey is shown as Ctrl+F12.
INSTANTIATE_TEST_SUITE_P(
    Cases, CapabilityStrip,
    ::testing::Values(
        StripCase{{true, true, true, false},
                  StripCase::NoValue,
                  "Imaging [OK] | Serial [OK] | Thermlink [OK] | Ctrl+F12 [X] | BPreg [-]"},
        StripCase{{false, false, false, true},
                  StripCase::EmptyValue,
                  "Imaging [X] | Serial [X] | Thermlink [X] | Ctrl+F12 [OK] | BPreg [OK]"},
        StripCase{{true, false, true, false},
                  StripCase::BadValue,
                  "Imaging [OK] | Serial [X] | Thermlink [OK] | Ctrl+F12 [X] | BPreg [X]"}));

TEST_F(MainWindowTest, StripNamesTheConfiguredHotkeyAndFollowsAChange) {
    set_flags({true, true, true, true});
    QFile f(SETTINGS_FILE);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"hotkey": "Ctrl+Shift+L"})");
    f.close();
    auto app = make_app();
    EXPECT_EQ(widget<QLabel>(&root, "capability_strip")->text().toStdString(),
              "Imaging [OK] | Serial [OK] | Thermlink [OK] | Ctrl+Shift+L [OK] | BPreg [-]");
    // Works on a copy with one key changed and hands the whole set back, so the other settings
    // keep their values.
    Settings changed = app->settings();
    changed["hotkey"] = "F9";
    app->apply_settings(changed);
    EXPECT_EQ(widget<QLabel>(&root, "capability_strip")->text().toStdString(),
              "Imaging [OK] | Serial [OK] | Thermlink [OK] | F9 [OK] | BPreg [-]");
    // The long form, one item a line, is the strip's tooltip.
    const QStringList tip = widget<QLabel>(&root, "capability_strip")->toolTip().split('\n');
    // An assertion, not an expectation, because the lines below index into the list. Item 3 is the
    // hotkey, item 4 the registry and item 6 the legend.
    ASSERT_EQ(tip.size(), 7);
    EXPECT_EQ(tip[3].toStdString(), "F9 [OK]: the hotkey works on this system");
    EXPECT_EQ(tip[4].toStdString(), "BPreg [-]: Best Practice's current patient is not on this "
                                    "computer");
    EXPECT_EQ(tip[6].toStdString(), "[OK] works, [-] not on this computer, [X] missing or failing");
}

// Whether the label's text, wrapped as the label wraps it, is inside the label: no line (a
// word it cannot break included) wider than it, and no line below its bottom edge.
bool text_fits(const QLabel* label) {
    // Uses the contents rectangle, so the label's frame and margins do not count as room for text.
    const QRect room = label->contentsRect();
    // Only the width limits the wrapping; the height of 100000 is there so that it never does. A
    // word too long to break makes the result wider than the room: with 600 pixels of room and a
    // 650 pixel word, the width test fails.
    const QRect needed =
        QFontMetrics(label->font())
            .boundingRect(QRect(0, 0, room.width(), 100000),
                          int(label->alignment()) | Qt::TextWordWrap, label->text());
    // The height comes from the label itself rather than from the font metrics, so it is the
    // label's own layout that has to fit.
    return needed.width() <= room.width() && label->heightForWidth(room.width()) <= room.height();
}

TEST_F(MainWindowTest, StripIsNotCutOffWithTheWidestFontHereAtTheDefaultAndLeastWidth) {
    set_flags({true, true, true, true});
    QFile f(SETTINGS_FILE);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"hotkey": "Ctrl+Alt+Shift+Pause"})"); // a long one
    f.close();
    auto app = make_app();
    QLabel* strip = widget<QLabel>(&root, "capability_strip");
    // The widest font for this text among the fonts installed.
    QFont widest = strip->font();
    // Starts at zero, so the first family with a real width takes over, and a system without
    // usable fonts stops at the assertion below instead of testing nothing.
    qreal widest_advance = 0;
    for (const QString& family : QFontDatabase::families()) {
        QFont font(family);
        // The families are compared at one size, 8 points, so the advance depends on the typeface
        // alone.
        font.setPointSize(8);
        const qreal advance = QFontMetricsF(font).horizontalAdvance(strip->text());
        if (advance > widest_advance) {
            widest_advance = advance;
            widest = font;
        }
    }
    ASSERT_GT(widest_advance, 0);
    strip->setFont(widest);
    // The second size is the window's minimum. The font stays set, so both sizes are tried with
    // the same widest family.
    for (const QSize size : {QSize(700, 560), QSize(640, 480)}) {
        root.resize(size);
        // The bar's own layout takes the new font when the events are handled.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
        EXPECT_TRUE(text_fits(strip))
            << widest.family().toStdString() << " at " << size.width() << " x " << size.height()
            << ": " << strip->contentsRect().width() << " x " << strip->contentsRect().height()
            << " for " << widest_advance << " of text";
    }
}

TEST(HelpText, HasThirtyNineLinesWithTheHotkeyInLinesThirteenAndEighteen) {
    const QString text = help_text(QStringLiteral("Ctrl+Shift+L"));
    // The closing newline is required and then cut off, because splitting with it in place would
    // give an empty fortieth item.
    ASSERT_TRUE(text.endsWith('\n'));
    const QStringList lines = text.chopped(1).split('\n');
    ASSERT_EQ(lines.size(), 39);
    // List indexes start at zero: item 12 is line thirteen and item 17 is line eighteen.
    EXPECT_EQ(lines[12].toStdString(), "2) Ctrl+Shift+L HOTKEY (Windows only)");
    EXPECT_EQ(lines[17].toStdString(), "   - Press Ctrl+Shift+L");
    // This sentence names the default, so it keeps Ctrl+F12 even though the text was built for
    // Ctrl+Shift+L.
    EXPECT_EQ(lines[21].toStdString(),
              "   so we use Ctrl+F12 by default. You can change the hotkey in");
    // The port advice is the one Settings gives, with no port names to go wrong.
    EXPECT_EQ(lines[25].toStdString(),
              "  - COM port: 'Auto' finds the NIIMBOT for you (recommended)");
    EXPECT_FALSE(text.contains("COM3")) << text.toStdString();
    // What Enter does in each field of the form.
    EXPECT_EQ(lines.mid(8, 3).join('\n').toStdString(),
              "   - Click 'Print Label', or press Enter in the Notes field\n"
              "     (Enter in Name or DOB moves on to the next field)\n"
              "   - Several tubes: set 'Copies' (1 to 10) before printing");
}

TEST(HelpText, OnAnX11DesktopSaysTheHotkeyWorksAndWhatLinuxLacks) {
    const QStringList windows = help_text(QStringLiteral("Ctrl+F12")).chopped(1).split('\n');
    const QStringList lines = help_text(QStringLiteral("Ctrl+F12"), true).chopped(1).split('\n');
    // The 39 lines of the Windows text plus the three about Linux, which sit at items 19 to 21.
    ASSERT_EQ(lines.size(), 42);
    EXPECT_EQ(lines[12].toStdString(), "2) Ctrl+F12 HOTKEY (Windows, and Linux on X11)");
    EXPECT_EQ(lines[18].toStdString(), "   - Confirm and print");
    EXPECT_EQ(lines.mid(19, 3).join('\n').toStdString(),
              "   On Linux the name and DOB come from the window title\n"
              "   or OCR; Best Practice's current patient and the\n"
              "   window's fields are read on Windows only.");
    // Everything else is the Windows text, line for line.
    QStringList rest = lines;
    // Taking out the three added lines moves the rest back to their Windows positions. With the
    // heading at item 12 swapped too, the lists must be equal, so a change made to only one of the
    // two texts shows up here.
    rest.remove(19, 3);
    rest[12] = windows[12];
    EXPECT_EQ(rest, windows);
}

TEST_F(MainWindowTest, HelpWindowsShowTheConfiguredHotkeyAndCloseWithTheMainWindow) {
    QFile f(SETTINGS_FILE);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"hotkey": "F9"})");
    f.close();
    auto app = make_app();
    click(&root, "help_button");
    // The second click opens a second window instead of raising the first, hence two text areas
    // below.
    click(&root, "help_button");
    const auto areas = root.findChildren<QPlainTextEdit*>("help_text");
    ASSERT_EQ(areas.size(), 2);
    for (QPlainTextEdit* area : areas) {
        EXPECT_EQ(area->toPlainText(), help_text("F9"));
        EXPECT_TRUE(area->isReadOnly());
        EXPECT_EQ(area->window()->windowTitle(), "Help");
        EXPECT_TRUE(area->window()->isVisible());
    }
    root.close();
    // Searches again instead of reusing areas, since closing may delete the windows and leave old
    // pointers dangling. The loop also passes when no help window is left.
    for (QPlainTextEdit* area : root.findChildren<QPlainTextEdit*>("help_text")) {
        EXPECT_FALSE(area->window()->isVisible());
    }
    EXPECT_FALSE(root.isVisible());
}

TEST_F(MainWindowTest, AuditLogButtonOpensANewViewerEachTime) {
    auto app = make_app();
    click(&root, "audit_button");
    click(&root, "audit_button");
    int viewers = 0;
    // The viewers are windows of their own but still children of root, so findChildren reaches
    // them. The title and visibility tests leave out the ordinary widgets.
    for (QWidget* w : root.findChildren<QWidget*>()) {
        if (w->isWindow() && w->windowTitle() == "Audit Log" && w->isVisible()) {
            ++viewers;
        }
    }
    EXPECT_EQ(viewers, 2);
}

// Finds a button by its exact visible text and returns the first match, or null when there is
// none. Callers that are not sure of the text should assert on the result before using it.
QPushButton* button(QWidget& root, const QString& text) {
    for (QPushButton* b : root.findChildren<QPushButton*>()) {
        if (b->text() == text) {
            return b;
        }
    }
    return nullptr;
}

TEST_F(MainWindowTest, EnterInTheNotesFieldPrintsAndInTheNameOrDateNever) {
    auto app = make_app(); // no printer: a print attempt ends in "Print failed"
    widget<QLineEdit>(&root, "name_edit")->setText("Jane Citizen");
    widget<QLineEdit>(&root, "dob_edit")->setText("01/02/1990");
    press_enter(widget<QLineEdit>(&root, "name_edit"));
    press_enter(widget<QLineEdit>(&root, "dob_edit"));
    // press_enter has waited for prints by now, so one started by mistake would already show as a
    // failed status, an audit file or a dialog. Checking the three together covers each trace a
    // print leaves.
    EXPECT_EQ(widget<QLabel>(&root, "status_text")->text().toStdString(), "Ready");
    EXPECT_FALSE(QFile::exists(AUDIT_FILE));
    EXPECT_TRUE(fake.dialogs->shown.empty());

    press_enter(widget<QLineEdit>(&root, "notes_edit"));
    EXPECT_EQ(widget<QLabel>(&root, "status_text")->text().toStdString(), "Print failed");
    // Exactly one dialog: a second would mean that one Enter had started two prints.
    ASSERT_EQ(fake.dialogs->shown.size(), 1u);
    EXPECT_EQ(fake.dialogs->shown[0].title.toStdString(), "Print failed");
}

TEST_F(MainWindowTest, BarButtonsReachTheirActions) {
    auto app = make_app();
    ASSERT_NE(button(root, "Print Label"), nullptr);
    button(root, "Print Label")->click(); // empty form
    ASSERT_EQ(fake.dialogs->shown.size(), 1u);
    EXPECT_EQ(fake.dialogs->shown[0].title.toStdString(), "Missing info");

    // Emptied so that the count of one and item 0 below belong to the test print and not to the
    // earlier dialog.
    fake.dialogs->shown.clear();
    // The form is still empty, yet this gets as far as printing: the test print brings its own
    // patient, TEST PATIENT, as the dialog text shows.
    button(root, "Test Print")->click();
    testing_support::finish_prints();
    EXPECT_EQ(widget<QLabel>(&root, "status_text")->text().toStdString(), "Print failed");
    ASSERT_EQ(fake.dialogs->shown.size(), 1u);
    EXPECT_TRUE(fake.dialogs->shown[0].text.contains("\nCould not print label for: TEST PATIENT"));

    // Counts visible top-level windows with the given title among root's descendants. The
    // comparison chain is a bool, so each match adds 1.
    const auto windows_titled = [this](const QString& title) {
        int n = 0;
        for (QWidget* w : root.findChildren<QWidget*>()) {
            n += w->isWindow() && w->isVisible() && w->windowTitle() == title;
        }
        return n;
    };
    button(root, "Help")->click();
    EXPECT_EQ(windows_titled("Help"), 1);
    button(root, "Audit Log")->click();
    EXPECT_EQ(windows_titled("Audit Log"), 1);
    ASSERT_NE(button(root, "Settings"), nullptr);
}

// A settings file that cannot be used is kept under another name and said so in the banner,
// until the user saves Settings of their own.
TEST_F(MainWindowTest, UnusableSettingsFileIsNamedInTheBannerUntilSettingsAreSaved) {
    // The comma before the closing brace makes this invalid JSON, so the whole file is refused,
    // including its readable hotkey: the App starts with the defaults, not with F9.
    fakes::write_file(SETTINGS_FILE, "{\"hotkey\": \"F9\",}");
    auto app = make_app();
    EXPECT_EQ(app->settings(), DEFAULT_SETTINGS());
    EXPECT_TRUE(widget<QLabel>(&root, "audit_warning")->isVisible());
    EXPECT_TRUE(widget<QLabel>(&root, "audit_warning")
                    ->text()
                    .contains("kept as settings.invalid-20250304-091502.json"))
        << widget<QLabel>(&root, "audit_warning")->text().toStdString();
    // The set-aside copy must match the original byte for byte, so that what the user wrote can
    // still be recovered.
    EXPECT_EQ(fakes::read_file(dir.path() + "/settings.invalid-20250304-091502.json"),
              "{\"hotkey\": \"F9\",}");

    // Applying settings also saves them, so a usable file exists again and the warning has nothing
    // left to say.
    app->apply_settings(DEFAULT_SETTINGS());
    EXPECT_FALSE(widget<QLabel>(&root, "audit_warning")->isVisible());
    EXPECT_TRUE(QFile::exists(SETTINGS_FILE));
}

// The log stands locked (a folder in its place) while two prints fail at once on a bad
// setting; the banner counts the rows waiting until the retry timer writes them.
TEST_F(MainWindowTest, LockedAuditLogIsShownInTheBannerUntilTheRowsAreWritten) {
    fakes::write_file(SETTINGS_FILE, R"({"tape_width": "wide"})");
    // A folder with the log's name makes opening the log for writing fail, which stands in for
    // another program holding it.
    ASSERT_TRUE(QDir(dir.path()).mkdir("audit_log.csv"));
    auto app = make_app();
    // Nothing is waiting yet: the warning appears only once a row could not be written.
    EXPECT_FALSE(widget<QLabel>(&root, "audit_warning")->isVisible());
    click(&root, "test_print_button");
    // Each print is finished before the next click, so two separate rows are queued.
    finish_print(*app);
    click(&root, "test_print_button");
    finish_print(*app);
    EXPECT_TRUE(widget<QLabel>(&root, "audit_warning")->isVisible());
    EXPECT_EQ(widget<QLabel>(&root, "audit_warning")->text().toStdString(),
              "Audit log is locked by another program: 2 rows waiting");
    EXPECT_EQ(widget<QLabel>(&root, "status_text")->text().toStdString(), "Print failed");

    // Frees the name, so the next retry can create the real log.
    ASSERT_TRUE(QDir(dir.path()).rmdir("audit_log.csv"));
    QElapsedTimer waited;
    waited.start();
    // The retry timer fires only while events are processed, so the test has to run the event loop
    // itself. The ten second limit turns a retry that never comes into a failed check instead of a
    // hang.
    while (widget<QLabel>(&root, "audit_warning")->isVisible() && waited.elapsed() < 10000) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    EXPECT_FALSE(widget<QLabel>(&root, "audit_warning")->isVisible());
    const auto rows = read_csv_rows(fakes::read_file(AUDIT_FILE));
    // The heading row plus one row for each of the two prints, so the data starts at index 1.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1][3], "test");
    EXPECT_EQ(rows[2][4], "no");
}

TEST_F(MainWindowTest, RowsWaitingAtCloseAreMergedByTheNextStart) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("audit_log.csv"));
    fakes::write_file(SETTINGS_FILE, R"({"tape_width": "wide"})");
    {
        auto app = make_app();
        click(&root, "test_print_button");
        finish_print(*app);
        // Closed inside the block because the close handler needs the App, which is destroyed at
        // the brace. The log is still blocked at this point, so the waiting row has to go to the
        // pending file.
        root.close();
    }
    ASSERT_TRUE(QFile::exists(audit_pending_file()));
    // The log has to be writable before the next App starts, or the pending row could not be
    // merged.
    ASSERT_TRUE(QDir(dir.path()).rmdir("audit_log.csv"));
    // A fresh window for the second App, declared first so that it outlives it. The old root still
    // carries the handler of the destroyed App and must not be closed again.
    MainWindow next_root;
    App next(&next_root, fake.platform());
    // No events are processed between the construction and these checks, so the merge has to be
    // complete when the constructor returns.
    EXPECT_FALSE(widget<QLabel>(&next_root, "audit_warning")->isVisible());
    EXPECT_FALSE(QFile::exists(audit_pending_file()));
    const auto rows = read_csv_rows(fakes::read_file(AUDIT_FILE));
    // The heading and the one print from the first run: the row was neither lost nor written
    // twice.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][3], "test");
}

TEST_F(MainWindowTest, StartProgramSettlesTheFolderTheFlagsAndTheCloseHandler) {
    // Starts from values that start_program has to overturn: serial and thermlink must become
    // true, F12 false, and the stale error text empty. Flags that were right beforehand would
    // prove nothing.
    set_flags({false, false, false, true});
    THERMLINK_ERROR = "stale";
    fake.hotkeys->is_available = false;
    const auto program = start_program(fake.platform());
    // start_program points the paths at the folder of the running executable, so from here on they
    // no longer name the fixture's temporary folder.
    EXPECT_EQ(APP_DIR, QDir(QCoreApplication::applicationDirPath()).absolutePath());
    EXPECT_EQ(SETTINGS_FILE, QDir(APP_DIR).filePath("settings.json"));
    EXPECT_EQ(AUDIT_FILE, QDir(APP_DIR).filePath("audit_log.csv"));
    // The imaging flag depends on whether this Qt installation can write PNG, so the test asks Qt
    // instead of expecting a fixed value.
    EXPECT_EQ(IMAGING_AVAILABLE, QImageWriter::supportedImageFormats().contains("png"));
    EXPECT_TRUE(SERIAL_AVAILABLE);
    EXPECT_TRUE(THERMLINK_AVAILABLE);
    EXPECT_TRUE(THERMLINK_ERROR.isEmpty());
    EXPECT_FALSE(F12_AVAILABLE) << "the flag follows the platform's hotkey facility";
    ASSERT_NE(program->app, nullptr);

    // Closing the main window runs the close handler, which closes its other windows.
    program->root.show();
    click(&program->root, "help_button");
    QWidget* help = nullptr;
    for (QWidget* w : program->root.findChildren<QWidget*>()) {
        if (w->isWindow() && w->windowTitle() == "Help") {
            help = w;
        }
    }
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(help->isVisible());
    program->root.close();
    EXPECT_FALSE(help->isVisible());
}

} // namespace
} // namespace tw

namespace tw {
namespace {

// Every widget that takes the focus, as the accessibility tree of `window` shows it, with the
// name a screen reader would say.
void collect_focusable(QAccessibleInterface* node, std::vector<std::pair<QObject*, QString>>& out) {
    // Qt gives a null interface for an object or child it cannot describe; this ends that branch
    // of the walk.
    if (!node) {
        return;
    }
    const QAccessible::State state = node->state();
    // A node that is skipped is still searched below, so a focusable field inside a plain
    // container is found. Nodes are listed before their children.
    if (state.focusable && !state.invisible) {
        out.emplace_back(node->object(), node->text(QAccessible::Name));
    }
    for (int i = 0; i < node->childCount(); ++i) {
        collect_focusable(node->child(i), out);
    }
}

// The object names of the widgets Tab visits from `first`, `count` of them.
std::vector<std::string> tab_order(QWidget* first, std::size_t count) {
    std::vector<std::string> seen;
    QApplication::setActiveWindow(first->window());
    first->setFocus();
    for (std::size_t i = 0; i < count; ++i) {
        QWidget* focus = QApplication::focusWidget();
        seen.push_back(focus ? focus->objectName().toStdString() : "<none>");
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(focus ? focus : first, &tab);
    }
    return seen;
}

TEST_F(MainWindowTest, AScreenReaderHearsANameForEveryInputAndTabFollowsTheReadingOrder) {
    auto app = make_app();
    std::vector<std::pair<QObject*, QString>> main_inputs;
    collect_focusable(QAccessible::queryAccessibleInterface(&root), main_inputs);
    // A lower limit, so new inputs can be added without touching the test. It also keeps the loop
    // below from passing on an empty list.
    EXPECT_GE(main_inputs.size(), 8u) << "fields, print row and bar buttons";
    for (const auto& [object, name] : main_inputs) {
        EXPECT_FALSE(name.trimmed().isEmpty()) << object->objectName().toStdString();
    }
    auto* name_edit = widget<QLineEdit>(&root, "name_edit");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(name_edit)->text(QAccessible::Name),
              "Patient name");
    // The accessible name adds the key to press, while the visible text, checked next, stays
    // without it.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(widget<QPushButton>(&root, "print_button"))
                  ->text(QAccessible::Name),
              "Print Label (Enter)");
    EXPECT_EQ(widget<QPushButton>(&root, "print_button")->text(), "Print Label");
    EXPECT_EQ(tab_order(name_edit, 5),
              (std::vector<std::string>{"name_edit", "dob_edit", "notes_edit", "print_button",
                                        "copies_spin"}));

    // A capture with a doubt on each field: the name was read by OCR, the date comes from the
    // window title with a two-digit year, and there is a general notice. The descriptions checked
    // below are built from these, the notice going to the name field.
    capture::CaptureResult found;
    found.title = QStringLiteral("Genie - TESTER, Noah");
    found.name = QStringLiteral("Noah Tester");
    found.name_from = capture::Source::Ocr;
    found.dob = QStringLiteral("7/3/80");
    found.dob_from = capture::Source::WindowTitle;
    found.dob_year_in_doubt = true;
    found.notices = {QStringLiteral("The window changed after the key press: check the patient.")};
    // The popup is opened with the name, then given the date, and only then told where both came
    // from. name and dob are set above, so dereferencing them is valid.
    QuickDOBPopup* popup = app->open_quick_popup(*found.name, found.title);
    popup->set_dob(*found.dob);
    popup->show_capture(found, QStringLiteral("09:15:02"));
    std::vector<std::pair<QObject*, QString>> popup_inputs;
    collect_focusable(QAccessible::queryAccessibleInterface(popup), popup_inputs);
    EXPECT_GE(popup_inputs.size(), 6u);
    for (const auto& [object, name] : popup_inputs) {
        EXPECT_FALSE(name.trimmed().isEmpty()) << object->objectName().toStdString();
    }
    auto said = [](QWidget* w, QAccessible::Text what) {
        return QAccessible::queryAccessibleInterface(w)->text(what);
    };
    auto* quick_name = widget<QLineEdit>(popup, "quick_name");
    auto* quick_dob = widget<QLineEdit>(popup, "quick_dob");
    EXPECT_EQ(said(widget<QPushButton>(popup, "quick_print"), QAccessible::Name), "Print (Enter)");
    // As on the main window, the key that does the same is part of the spoken name.
    EXPECT_EQ(said(widget<QPushButton>(popup, "quick_cancel"), QAccessible::Name), "Cancel (Esc)");
    // The red line and the amber field's line go with the name; the year's doubt with the date.
    EXPECT_EQ(said(quick_name, QAccessible::Description),
              "The window changed after the key press: check the patient.\n"
              "read from the screen (OCR): check every letter and digit");
    EXPECT_EQ(said(quick_dob, QAccessible::Description),
              "from the window title\nTwo-digit year: write the full year");
    // Six steps cover the popup's inputs, with Cancel reached before Print.
    EXPECT_EQ(tab_order(quick_name, 6),
              (std::vector<std::string>{"quick_name", "quick_dob", "quick_notes", "quick_copies",
                                        "quick_cancel", "quick_print"}))
        << "the hidden offer button is skipped";
    popup->close();
}

TEST_F(MainWindowTest, AScreenReaderHearsEverySettingAndTabGoesDownTheSettingsWindow) {
    auto app = make_app();
    click(&root, "settings_button");
    auto* settings = widget<QWidget>(&root, "settings_window");
    std::vector<std::pair<QObject*, QString>> inputs;
    collect_focusable(QAccessible::queryAccessibleInterface(settings), inputs);
    EXPECT_GE(inputs.size(), 9u) << "five fields, the check box and three buttons";
    for (const auto& [object, name] : inputs) {
        EXPECT_FALSE(name.trimmed().isEmpty()) << object->objectName().toStdString();
    }
    // Looks up a widget of the settings window by object name and returns the text asked for,
    // either its name or its description.
    auto said = [settings](const char* name, QAccessible::Text what) {
        return QAccessible::queryAccessibleInterface(widget<QWidget>(settings, name))->text(what);
    };
    // An editable box is heard through its field, and labelled by its heading.
    auto combo_said = [settings](const char* name) {
        // lineEdit is null unless the combo box is editable, so this helper suits only the
        // editable ones.
        auto* combo = widget<QComboBox>(settings, name);
        // Asks for the label relation alone. When there is none, the pair gets an empty string, so
        // the comparison fails with a clear message instead of reading past the end of an empty
        // list.
        const auto labels =
            QAccessible::queryAccessibleInterface(combo)->relations(QAccessible::Label);
        const QString field =
            QAccessible::queryAccessibleInterface(combo->lineEdit())->text(QAccessible::Name);
        return std::make_pair(field, labels.isEmpty() ? QString()
                                                      : labels[0].first->text(QAccessible::Name));
    };
    EXPECT_EQ(combo_said("com_combo"),
              std::make_pair(QString("Printer COM port"), QString("Printer COM port")));
    EXPECT_EQ(combo_said("hotkey_combo"),
              std::make_pair(QString("Print hotkey (used in clinical software)"),
                             QString("Print hotkey (used in clinical software)")));
    EXPECT_EQ(said("tape_width_edit", QAccessible::Name), "Tape width (mm)");
    EXPECT_EQ(said("tape_height_edit", QAccessible::Name), "Tape height (mm)");
    EXPECT_EQ(said("clinic_edit", QAccessible::Name), "Clinic name (optional, prints on label)");
    EXPECT_EQ(said("login_start_check", QAccessible::Name), "Start Tagwright when I log in");
    // The lines beside a field go with it.
    EXPECT_EQ(said("com_combo", QAccessible::Description),
              widget<QLabel>(settings, "port_info")->text());
    EXPECT_EQ(said("hotkey_combo", QAccessible::Description),
              "Tip: 'Ctrl+F12' avoids Best Practice's F12=MIMS conflict.");
    // Nine widgets take the focus but ten steps are made: the last lands on com_combo again, which
    // shows that Tab wraps round and that no unlisted widget sits in between.
    EXPECT_EQ(tab_order(widget<QWidget>(settings, "com_combo"), 10),
              (std::vector<std::string>{"com_combo", "refresh_ports_button", "tape_width_edit",
                                        "tape_height_edit", "clinic_edit", "hotkey_combo",
                                        "login_start_check", "cancel_button", "save_button",
                                        "com_combo"}));
    settings->close();
}

} // namespace
} // namespace tw
