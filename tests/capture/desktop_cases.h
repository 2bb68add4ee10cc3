// The cases of the desktop tables and the tests that run them: a situation, what the screen
// shows, and the patient the capture may take from it.
#pragma once

#include "capture/birth_date.h"
#include "capture/dob_finder.h"
#include "capture/ocr_capture.h"
#include "capture/title_parser.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace tw::capture::desktop {

// The day every date is judged on.
inline const QDate TODAY(2026, 12, 16);

// A name as compared: case, runs of white space and the apostrophe's form do not matter (they
// are checked where names are cased); which words, in which order, do.
inline std::string name_shown(const std::optional<QString>& name) {
    if (!name) {
        return "(none)";
    }
    QString folded = name->simplified().toCaseFolded();
    folded.replace(QChar(0x2019), QChar('\''));
    return "'" + folded.toStdString() + "'";
}

inline std::string name_shown(const char* name) {
    return name_shown(name ? std::optional<QString>(QString::fromUtf8(name)) : std::nullopt);
}

// A date as compared: the calendar date it writes, so that "7 Aug 1961" and "07/08/1961" agree;
// a text that writes no date is compared as written.
inline std::string date_shown(const std::optional<QString>& date) {
    if (!date) {
        return "(none)";
    }
    const std::optional<QDate> read = read_labelled_birth_date(*date, TODAY);
    return read ? normalised_birth_date(*read).toStdString() : "'" + date->toStdString() + "'";
}

inline std::string date_shown(const char* date) {
    return date_shown(date ? std::optional<QString>(QString::fromUtf8(date)) : std::nullopt);
}

// Window titles.

struct TitleCase {
    const char* situation;
    const char16_t* title;
    const char* name;         // nullptr: none
    const char* dob;          // nullptr: none
    const char* safe_because; // nullptr: the rules decide the case
};

inline void PrintTo(const TitleCase& c, std::ostream* os) {
    *os << c.situation << " [" << QString::fromUtf16(c.title).toStdString() << "]";
    if (c.safe_because) {
        *os << " (open; safe because " << c.safe_because << ")";
    }
}

class DesktopTitle : public ::testing::TestWithParam<TitleCase> {};

// Window fields: the control texts in reading order, written "text | text | ...".

struct FieldsCase {
    const char* situation;
    const char16_t* texts;
    const char* dob;          // nullptr: none
    const char* safe_because; // nullptr: the rules decide the case
};

inline void PrintTo(const FieldsCase& c, std::ostream* os) {
    *os << c.situation << " [" << QString::fromUtf16(c.texts).toStdString() << "]";
    if (c.safe_because) {
        *os << " (open; safe because " << c.safe_because << ")";
    }
}

inline QStringList texts_of(const char16_t* joined) {
    return QString::fromUtf16(joined).split(QStringLiteral(" | "));
}

class DesktopFields : public ::testing::TestWithParam<FieldsCase> {};

// OCR screens: the recognised lines, top to bottom.

struct ScreenCase {
    const char* situation;
    const char16_t* lines;
    const char* name;         // nullptr: none
    const char* dob;          // nullptr: none
    const char* safe_because; // nullptr: the rules decide the case
};

inline void PrintTo(const ScreenCase& c, std::ostream* os) {
    *os << c.situation;
    if (c.safe_because) {
        *os << " (open; safe because " << c.safe_because << ")";
    }
    *os << "\n" << QString::fromUtf16(c.lines).toStdString();
}

class DesktopScreen : public ::testing::TestWithParam<ScreenCase> {};

} // namespace tw::capture::desktop
