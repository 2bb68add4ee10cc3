// The quick-label popup on its own: layout facts, focus, keys, the checks before printing.
#include "shell/quick_dob_popup.h"

#include "common/startup.h"
#include "fakes/fake_platform.h"
#include "fakes/temp_app_dir.h"
#include "find_widget.h"
#include "shell/app.h"
#include "shell/main_window.h"
#include "shell/message_box_dialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <vector>

namespace tw {
namespace {

using testing_support::widget;

// Delivers press and release directly to the widget, so they are handled before this returns and
// neither an active window nor real keyboard focus is needed. The events carry no text: enough for
// Enter and Esc, but a digit sent this way would insert nothing into a line edit.
void press_key(QWidget* w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(w, &press);
    // The press may already have closed the popup that owns `w`. The pointer still holds here
    // because closing only schedules the deletion, which waits for flush_deletes() or a running
    // event loop.
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(w, &release);
}

// Blocks in a local event loop, so timers that fall due within `ms` fire before this returns. The
// quit is tied to the loop object, which lives on this stack frame.
void run_events_for(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Lets windows that closed themselves be deleted.
void flush_deletes() {
    // The tests mostly run without an event loop, so scheduled deletions would stay queued. Naming
    // the event type delivers those for all receivers and leaves other posted events waiting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// One print request as the signal delivered it. Since `copies` defaults to 1, an expected value
// written with three strings also asserts that exactly one copy was asked for.
struct Printed {
    QString name, dob, notes;
    int copies = 1;
    friend bool operator==(const Printed&, const Printed&) = default;
};

// Fixture for the popup without App: a plain widget is its parent, the dialogs are fakes, and
// print requests are collected in `printed` instead of reaching a printer.
class QuickPopupTest : public ::testing::Test {
protected:
    // The root has to be shown before a popup opens. It then has a native window handle, which the
    // transient parent check compares with; before that the handle would be null.
    void SetUp() override { root.show(); }
    void TearDown() override {
        // findChildren() also returns the fields and buttons inside the popups, so only real
        // windows are closed. Closing deletes nothing yet, so the pointers later in the list stay
        // valid during the loop.
        for (QWidget* w : root.findChildren<QWidget*>()) {
            if (w->isWindow()) {
                w->close();
            }
        }
        // Deletes the closed popups now, so that no application-modal window is carried over into
        // the next test.
        flush_deletes();
    }

    // Opens a popup and records its print requests. There is no show() here: the tests expect the
    // constructor to leave it visible. The result is a QPointer, which turns null when the popup
    // deletes itself, and that is how the tests tell closed from deleted.
    QPointer<QuickDOBPopup> open(const QString& name,
                                 const QString& title = QStringLiteral("Some window")) {
        auto* popup = new QuickDOBPopup(&root, name, title, fake.dialogs);
        // The popup is sender and context at once, so the connection ends with it. Everything runs
        // in one thread and the call is direct: `printed` is already filled when press_key() or
        // click() returns.
        QObject::connect(
            popup, &QuickDOBPopup::print_requested, popup,
            [this](const QString& n, const QString& d, const QString& notes, int copies) {
                printed.push_back({n, d, notes, copies});
            });
        return popup;
    }

    // A missing label gives a marker text, so the comparison fails with a readable value.
    QString captured_text(const QuickDOBPopup* popup) {
        auto* label = popup->findChild<QLabel*>(QStringLiteral("captured_title"));
        return label ? label->text() : QStringLiteral("<no label>");
    }

    // Declared before `root` and therefore destroyed after it: popups below `root` were given
    // fake.dialogs.
    fakes::FakePlatform fake;
    QWidget root;
    std::vector<Printed> printed;
};

// The checks before run_events_for() see the popup exactly as the constructor left it, since no
// event loop has run. Those after it see the popup once its topmost timer has fired.
TEST_F(QuickPopupTest, WindowIsATransientModalPopupCentredOnTheScreen) {
    QPointer<QuickDOBPopup> popup = open(QStringLiteral("Olivia Grace Sample"));
    QWidget* win = popup;
    ASSERT_TRUE(win);
    EXPECT_EQ(win->windowTitle(), "Quick label - check details");
    EXPECT_EQ(win->size(), QSize(520, 480));
    EXPECT_TRUE(win->isVisible());
    EXPECT_EQ(win->parentWidget(), &root) << "a child window of the main window";
    EXPECT_TRUE(win->isWindow());
    // Fatal on failure, because the next check dereferences the handle.
    ASSERT_TRUE(win->windowHandle());
    EXPECT_EQ(win->windowHandle()->transientParent(), root.windowHandle()) << "kept above it";
    EXPECT_EQ(win->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(QApplication::activeModalWidget(), win);

    const QSize screen = QGuiApplication::primaryScreen()->size();
    // Centred on the whole primary screen, not on the main window or the area free of task bars.
    // On a 1920 x 1080 screen this gives (1920 - 520) / 2 = 700 and (1080 - 480) / 2 = 300.
    EXPECT_EQ(win->pos(), QPoint((screen.width() - 520) / 2, (screen.height() - 480) / 2));

    // Topmost at first, and no longer 100 ms later.
    EXPECT_TRUE(win->windowFlags() & Qt::WindowStaysOnTopHint);
    // The flag is checked twice, on the widget and on its native window, because a change to one
    // need not have reached the other. The native window is what the desktop acts on.
    ASSERT_TRUE(win->windowHandle());
    EXPECT_TRUE(win->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    // Well past the 100 ms, so a slow machine still gets the timer in before the checks.
    run_events_for(250);
    ASSERT_TRUE(popup);
    EXPECT_FALSE(win->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(win->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    // Qt hides a window when setWindowFlags() changes its flags, so a popup that drops the hint
    // that way has to be shown again. This check catches one that is not.
    EXPECT_TRUE(win->isVisible()) << "clearing topmost leaves the popup up";
}

// The popup is destroyed before its timer is due, then the loop runs past that time. A callback
// still aimed at the dead window would run in those 200 ms.
TEST_F(QuickPopupTest, TopmostTimerAfterCloseDoesNothing) {
    QPointer<QuickDOBPopup> popup = open(QStringLiteral("Olivia Grace Sample"));
    popup->close();
    flush_deletes();
    EXPECT_FALSE(popup);
    run_events_for(200); // the 100 ms timer went with the window
    EXPECT_TRUE(printed.empty());
}

// The title is cut at 80 characters, counted as whole characters and not as UTF-16 units. The
// cases cover an empty title, a short one, one of exactly 80 that stays whole, a longer one, and
// one whose 80th character needs two units.
TEST_F(QuickPopupTest, CapturedTitleShownCutOrMarkedEmpty) {
    const QString g_clef = QString::fromUcs4(U"\U0001D11E"); // two UTF-16 units, one character
    const QString hundred = QString(100, QLatin1Char('x'));
    // 79 letters, the clef and "bcd" make 83 characters in 84 units. Cutting to 80 characters must
    // keep the clef whole, which gives 81 units; a plain left(80) would split its surrogate pair
    // and leave half a character.
    const QString wide = QString(79, QLatin1Char('a')) + g_clef + QStringLiteral("bcd");
    struct Case {
        QString title;
        QString shown;
    } cases[] = {
        {QString(), QStringLiteral("(empty title)")},
        {QStringLiteral("Best Practice - SAMPLE, Olivia"),
         QStringLiteral("Best Practice - SAMPLE, Olivia")},
        {hundred, hundred.left(80)},
        {QString(80, QLatin1Char('y')), QString(80, QLatin1Char('y'))},
        {wide, QString(79, QLatin1Char('a')) + g_clef},
        {QStringLiteral("<b>not bold</b>"), QStringLiteral("<b>not bold</b>")},
    };
    for (const Case& c : cases) {
        QPointer<QuickDOBPopup> popup = open(QString(), c.title);
        EXPECT_EQ(captured_text(popup), c.shown) << c.title.toStdString();
        auto* label = popup->findChild<QLabel*>(QStringLiteral("captured_title"));
        // The text comparison alone does not prove that markup is ignored, as text() returns the
        // same string either way. The title comes from another program's window, so the label must
        // be fixed to plain text and not guess the format.
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_EQ(popup->size(), QSize(520, 480)) << "a long title does not widen the popup";
        // Hides this popup before the next one opens; the deletion itself happens in TearDown().
        popup->close();
    }
}

// With a name already filled in, the date is the next thing to type, so the focus starts there;
// without one it starts on the name. Both halves also call set_dob() afterwards, which must leave
// the focus where it was.
TEST_F(QuickPopupTest, FocusOnDateWhenANameCameInElseOnName) {
    QPointer<QuickDOBPopup> with_name = open(QStringLiteral("Olivia Grace Sample"));
    EXPECT_EQ(widget<QLineEdit>(with_name, "quick_name")->text(), "Olivia Grace Sample");
    EXPECT_TRUE(widget<QLineEdit>(with_name, "quick_dob")->text().isEmpty());
    EXPECT_TRUE(widget<QLineEdit>(with_name, "quick_notes")->text().isEmpty());
    // focusWidget() gives the field that holds the focus inside this window, even if the test
    // window is not the active one. hasFocus() would depend on the desktop activating it.
    EXPECT_EQ(with_name->focusWidget(), widget<QLineEdit>(with_name, "quick_dob"));
    // The date put in afterwards does not move the focus.
    with_name->set_dob(QStringLiteral("12/03/1980"));
    EXPECT_EQ(widget<QLineEdit>(with_name, "quick_dob")->text(), "12/03/1980");
    EXPECT_EQ(with_name->focusWidget(), widget<QLineEdit>(with_name, "quick_dob"));
    with_name->close();

    QPointer<QuickDOBPopup> without = open(QString());
    EXPECT_EQ(without->focusWidget(), widget<QLineEdit>(without, "quick_name"));
    without->set_dob(QStringLiteral("12/03/1980"));
    EXPECT_EQ(without->focusWidget(), widget<QLineEdit>(without, "quick_name"));
}

// Enter must print from the name, date and notes fields alike. Outer blanks are removed from all
// three values, but the date is otherwise passed on as typed: " 12-03-80 " becomes "12-03-80",
// with no other separators and no four-digit year.
TEST_F(QuickPopupTest, EnterInAnyFieldPrintsTrimmedValuesThenCloses) {
    for (int field = 0; field < 3; ++field) {
        printed.clear();
        QPointer<QuickDOBPopup> popup = open(QStringLiteral("  Olivia Grace Sample "));
        popup->set_dob(QStringLiteral(" 12-03-80 "));
        widget<QLineEdit>(popup, "quick_notes")->setText(QStringLiteral("  fasting  "));
        QLineEdit* fields[] = {widget<QLineEdit>(popup, "quick_name"),
                               widget<QLineEdit>(popup, "quick_dob"),
                               widget<QLineEdit>(popup, "quick_notes")};
        press_key(fields[field], Qt::Key_Return);
        // Fatal on failure, because the next line reads the first element.
        ASSERT_EQ(printed.size(), 1u) << "field " << field;
        EXPECT_EQ(printed[0], (Printed{"Olivia Grace Sample", "12-03-80", "fasting"}));
        EXPECT_TRUE(fake.dialogs->shown.empty());
        // At this point the popup is hidden but still exists. It goes only with flush_deletes(),
        // which is why the two states are checked separately.
        ASSERT_TRUE(popup);
        EXPECT_FALSE(popup->isVisible()) << "closed before the print runs";
        flush_deletes();
        EXPECT_FALSE(popup);
    }
}

// The number typed in the copies box must reach the print request whether Enter is pressed in that
// box or in another field. The third case types nothing and so checks that the box starts at 1.
TEST_F(QuickPopupTest, CopiesTypedInTheBoxGoWithEnterThereOrInAField) {
    struct Case {
        int field; // 0 to 2: the name, date and notes fields; 3: the copies box
        const char* typed;
        int copies;
    };
    for (const Case& c : {Case{3, "4", 4}, Case{0, "10", 10}, Case{2, "", 1}}) {
        printed.clear();
        QPointer<QuickDOBPopup> popup = open(QStringLiteral("Olivia Grace Sample"));
        popup->set_dob(QStringLiteral("12/03/1980"));
        ASSERT_TRUE(widget<QSpinBox>(popup, "quick_copies"));
        EXPECT_EQ(widget<QSpinBox>(popup, "quick_copies")->minimum(), 1);
        EXPECT_EQ(widget<QSpinBox>(popup, "quick_copies")->maximum(), 10);
        widget<QSpinBox>(popup, "quick_copies")->setFocus();
        // Selects the 1 already in the box so that the first digit replaces it. Otherwise typing 4
        // would join the old digit and make a number beyond the maximum of 10.
        widget<QSpinBox>(popup, "quick_copies")->selectAll();
        for (const QChar ch : QString::fromLatin1(c.typed)) {
            // The digit key codes are consecutive, so '4' gives Key_0 + 4 = Key_4. The text
            // argument is what gets inserted; the key code alone would add nothing. For "10" the
            // box holds 1 after the first key and 10 after the second.
            QKeyEvent key(QEvent::KeyPress, Qt::Key_0 + ch.digitValue(), Qt::NoModifier,
                          QString(ch));
            QApplication::sendEvent(widget<QSpinBox>(popup, "quick_copies"), &key);
        }
        // The order must match Case::field, which is used as the index: 3 is the copies box. For
        // {0, "10", 10} the digits go to the box and Enter to the name field.
        QWidget* where[] = {
            widget<QLineEdit>(popup, "quick_name"), widget<QLineEdit>(popup, "quick_dob"),
            widget<QLineEdit>(popup, "quick_notes"), widget<QSpinBox>(popup, "quick_copies")};
        press_key(where[c.field], Qt::Key_Return);
        ASSERT_EQ(printed.size(), 1u) << c.typed;
        EXPECT_EQ(printed[0], (Printed{"Olivia Grace Sample", "12/03/1980", "", c.copies}));
        flush_deletes();
    }
}

// An apostrophe in the name passes through unchanged, and empty notes bring up no question that
// would hold back the print.
TEST_F(QuickPopupTest, PrintButtonPrintsAndNotesMayBeEmpty) {
    QPointer<QuickDOBPopup> popup = open(QStringLiteral("Sam O'Neil"));
    popup->set_dob(QStringLiteral("01/02/1990"));
    auto buttons = popup->findChildren<QPushButton*>();
    // The popup has other push buttons too, so the button is picked by its visible text.
    auto it = std::find_if(buttons.begin(), buttons.end(),
                           [](QPushButton* b) { return b->text() == "Print"; });
    ASSERT_NE(it, buttons.end());
    (*it)->click();
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0], (Printed{"Sam O'Neil", "01/02/1990", ""}));
}

// Goes through eight ways of leaving the popup. Name and date are filled in each time, so an
// unwanted print would pass the checks and appear in `printed` instead of being stopped by a
// warning.
TEST_F(QuickPopupTest, EscCancelAndCloseButtonCloseWithoutPrinting) {
    // A failure prints the value as a number counted from 0, so "case 5" means CtrlEscInNotes.
    enum How {
        EscInName,
        EscInDate,
        EscInNotes,
        EscOnWindow,
        ShiftEscInName,
        CtrlEscInNotes,
        CancelButton,
        WindowClose
    };
    for (How how : {EscInName, EscInDate, EscInNotes, EscOnWindow, ShiftEscInName, CtrlEscInNotes,
                    CancelButton, WindowClose}) {
        QPointer<QuickDOBPopup> popup = open(QStringLiteral("Olivia Grace Sample"));
        popup->set_dob(QStringLiteral("12/03/1980"));
        switch (how) {
        case EscInName:
            press_key(widget<QLineEdit>(popup, "quick_name"), Qt::Key_Escape);
            break;
        case EscInDate:
            press_key(widget<QLineEdit>(popup, "quick_dob"), Qt::Key_Escape);
            break;
        case EscInNotes:
            press_key(widget<QLineEdit>(popup, "quick_notes"), Qt::Key_Escape);
            break;
        case EscOnWindow:
            // Here Esc goes to the popup itself, as when no field has taken the key.
            press_key(popup, Qt::Key_Escape);
            break;
        case ShiftEscInName:
            // Esc with Shift or Ctrl held has to close the popup as well, so the handler cannot
            // accept only the bare key.
            press_key(widget<QLineEdit>(popup, "quick_name"), Qt::Key_Escape, Qt::ShiftModifier);
            break;
        case CtrlEscInNotes:
            press_key(widget<QLineEdit>(popup, "quick_notes"), Qt::Key_Escape, Qt::ControlModifier);
            break;
        case CancelButton:
            // The click closes the popup but does not delete it yet, so the loop may safely go on
            // over the remaining buttons.
            for (QPushButton* b : popup->findChildren<QPushButton*>()) {
                if (b->text() == "Cancel") {
                    b->click();
                }
            }
            break;
        case WindowClose:
            popup->close();
            break;
        }
        ASSERT_TRUE(popup);
        EXPECT_FALSE(popup->isVisible()) << "case " << how;
        flush_deletes();
        EXPECT_FALSE(popup) << "case " << how;
    }
    // Neither list is cleared between rounds, so one check at the end covers all eight.
    EXPECT_TRUE(printed.empty());
    EXPECT_TRUE(fake.dialogs->shown.empty());
}

// In the first case both values are missing, yet exactly one warning is expected, the one for the
// name. Blanks and tabs count as missing.
TEST_F(QuickPopupTest, MissingNameIsCheckedBeforeMissingDate) {
    struct Case {
        QString name, dob;
        QString title, text;
    } cases[] = {
        {"", "", "Missing name", "Please enter the patient name."},
        {"   ", "12/03/1980", "Missing name", "Please enter the patient name."},
        {"Olivia Grace Sample", "", "Missing DOB", "Please enter the date of birth."},
        {"Olivia Grace Sample", " \t ", "Missing DOB", "Please enter the date of birth."},
    };
    for (const Case& c : cases) {
        // The fake dialogs are shared by the cases, so the warning of the previous round has to go
        // before counting.
        fake.dialogs->shown.clear();
        QPointer<QuickDOBPopup> popup = open(QString());
        // Set through the fields, so that the blanks are in them exactly as a user would have
        // typed them.
        widget<QLineEdit>(popup, "quick_name")->setText(c.name);
        widget<QLineEdit>(popup, "quick_dob")->setText(c.dob);
        // Enter always goes to the name field, also when the date is missing: the checks do not
        // depend on where it was pressed.
        press_key(widget<QLineEdit>(popup, "quick_name"), Qt::Key_Return);
        ASSERT_EQ(fake.dialogs->shown.size(), 1u) << c.name.toStdString();
        EXPECT_EQ(fake.dialogs->shown[0].kind, "warning");
        EXPECT_EQ(fake.dialogs->shown[0].title, c.title);
        EXPECT_EQ(fake.dialogs->shown[0].text, c.text);
        // The popup stays open with what was typed.
        ASSERT_TRUE(popup);
        EXPECT_TRUE(popup->isVisible());
        // The fields must keep their blanks: "   " stays "   ". Trimming serves the checks and the
        // print request and is not written back.
        EXPECT_EQ(widget<QLineEdit>(popup, "quick_name")->text(), c.name);
        EXPECT_EQ(widget<QLineEdit>(popup, "quick_dob")->text(), c.dob);
        popup->close();
    }
    EXPECT_TRUE(printed.empty());
}

// A capture of the window in front (Noah) while Best Practice has Kate open.
capture::CaptureResult noah_with_kate_offered() {
    capture::CaptureResult found;
    found.title = QStringLiteral("Genie - TESTER, Noah  7-3-80");
    found.name = QStringLiteral("Noah Tester");
    found.name_from = capture::Source::WindowTitle;
    found.dob = QStringLiteral("7-3-80");
    found.dob_from = capture::Source::WindowTitle;
    found.offered_name = QStringLiteral("Kate Example");
    // The order of the two pairs sets the order of the sentence: the window in front comes first
    // here. Both optionals were filled just above, which dereferencing them requires.
    found.conflict = capture::NameConflict{*found.name, capture::Source::WindowTitle,
                                           *found.offered_name, capture::Source::BestPractice};
    found.notices = {QStringLiteral("Best Practice is not in front, so its open record was not "
                                    "filled in."),
                     QStringLiteral("The window changed after the key press: check the patient.")};
    return found;
}

// The conflict sentence comes first, then the notices in the order of the capture, with a line
// break between entries.
TEST_F(QuickPopupTest, TheRedLineShowsTheConflictThenEveryNotice) {
    const capture::CaptureResult found = noah_with_kate_offered();
    QPointer<QuickDOBPopup> popup = open(*found.name, found.title);
    popup->show_capture(found, QStringLiteral("09:15:02"));
    auto* red = popup->findChild<QLabel*>(QStringLiteral("capture_conflict"));
    ASSERT_TRUE(red);
    // isVisibleTo(popup) asks whether the label would show within the popup, so the answer does
    // not depend on the state of the windows around it.
    EXPECT_TRUE(red->isVisibleTo(popup));
    EXPECT_EQ(red->text(), "The window in front shows Noah Tester; Best Practice has Kate Example "
                           "open. Check the patient.\n"
                           "Best Practice is not in front, so its open record was not filled "
                           "in.\n"
                           "The window changed after the key press: check the patient.");

    // A notice alone, without a conflict, is shown too; a capture with neither shows no line.
    capture::CaptureResult only_notice;
    only_notice.notices = {QStringLiteral("Best Practice's open record changed after the key "
                                          "press: check the patient.")};
    QPointer<QuickDOBPopup> second = open(QString());
    second->show_capture(only_notice, QStringLiteral("09:15:03"));
    auto* second_red = second->findChild<QLabel*>(QStringLiteral("capture_conflict"));
    EXPECT_TRUE(second_red->isVisibleTo(second));
    EXPECT_EQ(second_red->text(), only_notice.notices.front());
    QPointer<QuickDOBPopup> third = open(QString());
    // An empty capture leaves the label in place but hidden, so findChild() still finds it.
    third->show_capture(capture::CaptureResult{}, QStringLiteral("09:15:04"));
    EXPECT_FALSE(third->findChild<QLabel*>(QStringLiteral("capture_conflict"))->isVisibleTo(third));
}

// The offer fills the name only, and takes away the date that came with the other name.
TEST_F(QuickPopupTest, TheOfferedNameFillsTheNameByOneClickOrAltUAndEmptiesTheDate) {
    const capture::CaptureResult found = noah_with_kate_offered();
    QPointer<QuickDOBPopup> popup = open(*found.name, found.title);
    popup->set_dob(*found.dob);
    popup->show_capture(found, QStringLiteral("09:15:02"));
    auto* offer = popup->findChild<QPushButton*>(QStringLiteral("use_offered_name"));
    ASSERT_TRUE(offer);
    ASSERT_TRUE(offer->isVisibleTo(popup));
    // The button text may hold an ampersand that marks the Alt key letter. It is removed so that
    // the comparison is about the words and not about where the mark stands.
    EXPECT_EQ(offer->text().remove(QLatin1Char('&')), "Use Kate Example, open in Best Practice");
    // The shortcut is checked as a property and not pressed; the click below exercises the action.
    EXPECT_EQ(offer->shortcut(), QKeySequence(Qt::ALT | Qt::Key_U));
    EXPECT_EQ(widget<QLineEdit>(popup, "quick_name")->text(), "Noah Tester")
        << "offered, not filled in";

    offer->click();
    EXPECT_EQ(widget<QLineEdit>(popup, "quick_name")->text(), "Kate Example");
    // Noah's 7-3-80 must not stay beside Kate's name, or a label could join one patient's name to
    // the other's date of birth.
    EXPECT_EQ(widget<QLineEdit>(popup, "quick_dob")->text(), "");
    auto* name_from = popup->findChild<QLabel*>(QStringLiteral("name_from"));
    EXPECT_EQ(name_from->text(), "from Best Practice's open record");
    // With the date emptied, the line that told where it came from is hidden as well.
    EXPECT_FALSE(popup->findChild<QLabel*>(QStringLiteral("dob_from"))->isVisibleTo(popup));
    EXPECT_TRUE(printed.empty());
}

// The name itself came from Best Practice and no other is offered, so there is nothing to switch
// to. The button exists but stays hidden.
TEST_F(QuickPopupTest, NoOfferNoButton) {
    capture::CaptureResult found;
    found.name = QStringLiteral("Joan Citizen");
    found.name_from = capture::Source::BestPractice;
    QPointer<QuickDOBPopup> popup = open(*found.name);
    popup->show_capture(found, QStringLiteral("09:15:02"));
    EXPECT_FALSE(
        popup->findChild<QPushButton*>(QStringLiteral("use_offered_name"))->isVisibleTo(popup));
}

// A date such as 07/08/20 can mean two centuries. The popup neither picks one nor rewrites the
// field, but shows a mark beside the value as it was captured.
TEST_F(QuickPopupTest, ATwoDigitYearInDoubtIsShownAsWrittenAndMarkedUntilEdited) {
    capture::CaptureResult found;
    found.name = QStringLiteral("Joan Citizen");
    found.dob = QStringLiteral("07/08/20");
    found.name_from = found.dob_from = capture::Source::WindowTitle;
    found.dob_year_in_doubt = true;
    QPointer<QuickDOBPopup> popup = open(*found.name);
    popup->set_dob(*found.dob);
    popup->show_capture(found, QStringLiteral("09:15:02"));
    auto* mark = popup->findChild<QLabel*>(QStringLiteral("dob_year_warning"));
    ASSERT_TRUE(mark);
    EXPECT_TRUE(mark->isVisibleTo(popup));
    EXPECT_EQ(mark->text(), "Two-digit year: write the full year");
    EXPECT_EQ(widget<QLineEdit>(popup, "quick_dob")->text(), "07/08/20");

    widget<QLineEdit>(popup, "quick_dob")->setFocus();
    // One typed character is enough to take the mark away. The event carries its text, because
    // only a real change of the field counts as an edit.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_2, Qt::NoModifier, QStringLiteral("2"));
    QApplication::sendEvent(widget<QLineEdit>(popup, "quick_dob"), &key);
    EXPECT_FALSE(mark->isVisibleTo(popup));

    // A date whose year is plain carries no mark.
    found.dob = QStringLiteral("07/08/1961");
    // The same capture is used again with its name and sources; only the date and the doubt flag
    // differ.
    found.dob_year_in_doubt = false;
    QPointer<QuickDOBPopup> plain = open(*found.name);
    plain->show_capture(found, QStringLiteral("09:15:03"));
    EXPECT_FALSE(plain->findChild<QLabel*>(QStringLiteral("dob_year_warning"))->isVisibleTo(plain));
}

// Opening a second popup neither closes nor replaces the first. Each keeps its own values, and the
// later one is the active modal window.
TEST_F(QuickPopupTest, ASecondPopupOpensOverTheFirstAndTakesTheInput) {
    QPointer<QuickDOBPopup> first = open(QStringLiteral("First Patient"), QStringLiteral("one"));
    QPointer<QuickDOBPopup> second = open(QStringLiteral("Second Patient"), QStringLiteral("two"));
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), second.data());

    // Each prints its own patient.
    second->set_dob(QStringLiteral("02/02/2002"));
    // The second popup prints first, so it comes first in `printed`. Its print closes it before
    // the first popup gets its Enter.
    press_key(widget<QLineEdit>(second, "quick_dob"), Qt::Key_Return);
    first->set_dob(QStringLiteral("01/01/2001"));
    press_key(widget<QLineEdit>(first, "quick_dob"), Qt::Key_Return);
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[0].name, "Second Patient");
    EXPECT_EQ(printed[1].name, "First Patient");
}

// Through App: the popup's print action is _print with the source "hotkey", and closing the
// main window takes an open popup with it.
class AppPopupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // These are globals that outlive a test, so they are set before App is built and do not
        // depend on what an earlier test left.
        IMAGING_AVAILABLE = SERIAL_AVAILABLE = THERMLINK_AVAILABLE = true;
        F12_AVAILABLE = false;
        app = std::make_unique<App>(&root, fake.platform());
        // The handler holds a bare App pointer and asks App whether the window may close. The root
        // must therefore not be closed after `app` is gone.
        root.set_close_handler([a = app.get()] { return a->close_requested(); });
        root.show();
    }

    fakes::TempAppDir dir;
    fakes::FakePlatform fake;
    MainWindow root;
    // Declared last so that it is destroyed first, while the window, the fakes and the folder it
    // was given still exist.
    std::unique_ptr<App> app;
};

TEST_F(AppPopupTest, ClosingTheMainWindowClosesThePopupWithoutPrinting) {
    QPointer<QuickDOBPopup> popup = app->open_quick_popup(QStringLiteral("Olivia Grace Sample"),
                                                          QStringLiteral("Best Practice"));
    popup->set_dob(QStringLiteral("12/03/1980"));
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->parentWidget(), &root);
    // Runs App's close_requested() through the handler. Name and date are complete at this point,
    // so a popup that printed on closing would leave an audit file or raise the count.
    root.close();
    flush_deletes();
    EXPECT_FALSE(popup);
    EXPECT_FALSE(QFile::exists(AUDIT_FILE)) << "nothing was printed or recorded";
    EXPECT_EQ(app->print_count(), 0);
}

// The real question box answers No to Enter: a date in doubt is not printed by reflex.
TEST(MessageBoxQuestion, NoIsTheDefaultAnswer) {
    QWidget parent;
    parent.show();
    QString seen_text;
    // Queued before question() is called, because that call blocks in its own event loop. The
    // timer fires inside that loop, when the box is already up; without it nothing would answer
    // and the test would hang.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box && box->isVisible()) {
                seen_text = box->text();
                EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
                // Enter presses the default button, which closes the box and lets question()
                // return false.
                press_key(box, Qt::Key_Return);
            }
        }
    });
    MessageBoxDialogs dialogs;
    EXPECT_FALSE(dialogs.question(&parent, QStringLiteral("Check"), QStringLiteral("Print?")));
    // Proves that the callback found the box, so the checks inside it did run.
    EXPECT_EQ(seen_text, "Print?");
}

// Both functions are called without a popup. The same window title is passed for each source, but
// only the patient window line quotes it, and Source::None gives an empty line.
TEST(QuickPopupProvenance, SaysWhereEachValueCameFrom) {
    using capture::Source;
    const QString form = QStringLiteral("SAMPLE, Olivia - Patient Details");
    const std::pair<Source, const char*> lines[] = {
        {Source::None, ""},
        {Source::WindowTitle, "from the window title"},
        {Source::BestPractice, "from Best Practice's open record"},
        {Source::PatientWindow, "from the patient window 'SAMPLE, Olivia - Patient Details'"},
        {Source::WindowFields, "from the window's fields"},
        {Source::Ocr, "read from the screen (OCR): check every letter and digit"},
    };
    for (const auto& [source, line] : lines) {
        EXPECT_EQ(QuickDOBPopup::source_line(source, form).toStdString(), line);
    }
    // The names stand in the opposite order to noah_with_kate_offered(), and the sentence follows:
    // Best Practice opens it and the window in front comes second.
    EXPECT_EQ(QuickDOBPopup::conflict_line({QStringLiteral("Kate Example"), Source::BestPractice,
                                            QStringLiteral("Noah Tester"), Source::WindowTitle})
                  .toStdString(),
              "Best Practice has Kate Example open; the window in front shows Noah Tester. Check "
              "the patient.");
}

} // namespace
} // namespace tw
