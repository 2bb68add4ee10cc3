/*
 * Builds the help text line by line and shows it in a plain read-only window. help_text() only
 * returns a string, and HelpWindow displays whatever text it is given, so an open window does not
 * follow a later change of hotkey. The window is shown by its own constructor and deletes itself
 * on closing.
 */
#include "shell/help_window.h"

#include "shell/style.h"

#include <QFont>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QWidget>

namespace tw {

QString help_text(const QString& hotkey, bool hotkey_on_x11) {
    // An empty QString() here becomes a blank line. The hotkey goes into the heading of the second
    // way and the line that says to press it; the keys named in the note and under troubleshooting
    // are fixed text, and have to be edited by hand if the default changes.
    QStringList lines = {
        QStringLiteral("PATHOLOGY LABEL PRINTER - HELP"),
        QStringLiteral("=============================="),
        QString(),
        QStringLiteral("TWO WAYS TO PRINT A LABEL:"),
        QString(),
        QStringLiteral("1) MANUAL ENTRY"),
        QStringLiteral("   - Type Patient Name"),
        QStringLiteral("   - Type Date of Birth (DD/MM/YYYY)"),
        QStringLiteral("   - Click 'Print Label', or press Enter in the Notes field"),
        QStringLiteral("     (Enter in Name or DOB moves on to the next field)"),
        QStringLiteral("   - Several tubes: set 'Copies' (1 to 10) before printing"),
        QString(),
        QStringLiteral("2) ") + hotkey +
            (hotkey_on_x11 ? QStringLiteral(" HOTKEY (Windows, and Linux on X11)")
                           : QStringLiteral(" HOTKEY (Windows only)")),
        QStringLiteral("   - Open the patient in your clinical software"),
        QStringLiteral("     (Best Practice, Medical Director, Genie, Zedmed)"),
        QStringLiteral("   - Make sure their record is shown so the patient name"),
        QStringLiteral("     and DOB appear in the window TITLE BAR"),
        QStringLiteral("   - Press ") + hotkey,
        QStringLiteral("   - Confirm and print"),
        QString(),
        QStringLiteral("   NOTE: F12 alone is used by Best Practice for MIMS drug info,"),
        QStringLiteral("   so we use Ctrl+F12 by default. You can change the hotkey in"),
        QStringLiteral("   Settings to whatever you prefer (F9, Pause, Ctrl+Shift+L, etc.)"),
        QString(),
        QStringLiteral("SETTINGS:"),
        QStringLiteral("  - COM port: 'Auto' finds the NIIMBOT for you (recommended)"),
        QStringLiteral("  - Tape size: 50x30 is standard NIIMBOT roll"),
        QStringLiteral("  - Clinic name: optional, prints small at top of label"),
        QStringLiteral("  - Hotkey: change if it conflicts with other software"),
        QString(),
        QStringLiteral("AUDIT LOG:"),
        QStringLiteral("  Every print attempt is recorded in audit_log.csv next to"),
        QStringLiteral("  the app for your records."),
        QString(),
        QStringLiteral("TROUBLESHOOTING:"),
        QStringLiteral("  - 'Print failed': check printer is on and COM port is right"),
        QStringLiteral("  - Hotkey not working: another app may be using it - try a"),
        QStringLiteral("    different one in Settings (Pause, F9, Ctrl+Shift+L)"),
        QStringLiteral("  - Wrong info from hotkey: type it manually instead"),
    };
    // Positions count from 0 in the list above: the title is 0 and the line to confirm and print
    // is 18, so the three lines go in at 19, 20 and 21 and push the blank line down to 22. A line
    // added or removed before that point shifts these numbers, and they must be changed with it.
    if (hotkey_on_x11) {
        // What a Linux desktop cannot give: after "   - Confirm and print".
        lines.insert(19, QStringLiteral("   On Linux the name and DOB come from the window title"));
        lines.insert(20, QStringLiteral("   or OCR; Best Practice's current patient and the"));
        lines.insert(21, QStringLiteral("   window's fields are read on Windows only."));
    }
    QString text;
    for (const QString& line : lines) {
        // Each line ends in a newline, the last one too.
        text += line + QLatin1Char('\n');
    }
    return text;
}

HelpWindow::HelpWindow(QWidget* parent, const QString& text)
    // A dialog-type child stays above its parent without taking the program's input.
    : QWidget(parent, Qt::Dialog) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Help"));
    resize(600, 500);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* area = new QPlainTextEdit(this);
    area->setObjectName(QStringLiteral("help_text"));
    area->setAccessibleName(QStringLiteral("Help"));
    // Lines wrap between words, at the width of the window.
    area->setWordWrapMode(QTextOption::WordWrap);
    area->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QFont font = style::mono_font(10);
    // If the named font is missing, the hint asks for another of fixed width, which keeps the
    // indents even.
    font.setStyleHint(QFont::Monospace);
    area->setFont(font);
    area->document()->setDocumentMargin(12);
    area->setPlainText(text);
    area->moveCursor(QTextCursor::Start);
    // Read-only text can still be selected and copied.
    area->setReadOnly(true);
    layout->addWidget(area);
    show();
}

} // namespace tw
