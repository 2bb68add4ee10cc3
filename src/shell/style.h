#pragma once

// The look of the program's windows: fonts and colours, in one place.

#include <QFont>
#include <QString>

namespace tw::style {

inline const QString UI_FONT = QStringLiteral("Segoe UI");
inline const QString MONO_FONT = QStringLiteral("Consolas");

inline const QString PRIMARY = QStringLiteral("#0b5ed7"); // header bands, primary buttons
inline const QString PRIMARY_PRESSED = QStringLiteral("#094db1");
inline const QString ON_PRIMARY = QStringLiteral("white"); // text on header bands and buttons
inline const QString WINDOW_BG = QStringLiteral("#f4f6f9");
inline const QString BAR_BG = QStringLiteral("#ffffff");
inline const QString SECONDARY_BG = QStringLiteral("#e9ecef"); // secondary buttons
inline const QString SECONDARY_FG = QStringLiteral("#1a1a2e");
inline const QString FIELD_BORDER = QStringLiteral("#000000");
inline const QString FIELD_BG = QStringLiteral("#ffffff");
inline const QString POPUP_BG = QStringLiteral("#ffffff"); // the quick-label popup's body

// Muted texts, darkest first.
inline const QString MUTED_TEXT = QStringLiteral("#555555");  // the banner's detail line
inline const QString MUTED_MID = QStringLiteral("#666666");   // the audit log's path, notes
inline const QString MUTED_LIGHT = QStringLiteral("#888888"); // the capability strip

// The frame around the label preview, standing for the edge of the tape.
inline const QString PREVIEW_FRAME = QStringLiteral("#888888");

// The status banner: text colour and background of each state.
inline const QString READY_FG = PRIMARY;
inline const QString READY_BG = QStringLiteral("#e8f1ff");
inline const QString PRINTING_FG = QStringLiteral("#e67e22");
inline const QString PRINTING_BG = QStringLiteral("#fff5e6");
inline const QString PRINTED_FG = QStringLiteral("#27ae60");
inline const QString PRINTED_BG = QStringLiteral("#eafaf1");
inline const QString FAILED_FG = QStringLiteral("#c0392b");
inline const QString FAILED_BG = QStringLiteral("#fdedec");

// The quick-label popup's cues: where each value came from, a value read by OCR, a conflict
// and an older capture.
inline const QString SOURCE_FG = QStringLiteral("#666666");
inline const QString OCR_FIELD_BG = QStringLiteral("#fff3cd");
inline const QString ALERT_FG = QStringLiteral("#ffffff");
inline const QString ALERT_BG = FAILED_FG;
inline const QString CONFLICT_FG = FAILED_FG;
// The printer's state in the header: white as the rest of it, amber when the printer needs
// a hand (low battery, lid open, paper out).
inline const QString PRINTER_FG = QStringLiteral("#ffffff");
inline const QString PRINTER_WARNING_FG = QStringLiteral("#ffd166");

// The UI font at `points`.
inline QFont ui_font(int points, bool bold = false) {
    QFont f(UI_FONT, points);
    f.setBold(bold);
    return f;
}

inline QFont mono_font(int points) {
    QFont f(MONO_FONT, points);
    f.setStyleHint(QFont::Monospace); // where Consolas is missing, another fixed-width font
    return f;
}

} // namespace tw::style
