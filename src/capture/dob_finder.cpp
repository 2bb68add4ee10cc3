#include "capture/dob_finder.h"

#include "capture/patterns.h"
#include "common/diagnostics.h"
#include "common/startup.h"
#include "common/text.h"

#include <vector>

namespace tw::capture {

namespace {

bool searches(const QRegularExpression& re, const QString& text) {
    return re.match(text).hasMatch();
}

bool begins_with(const QRegularExpression& re, const QString& text) {
    return re
        .match(text, 0, QRegularExpression::NormalMatch,
               QRegularExpression::AnchorAtOffsetMatchOption)
        .hasMatch();
}

// The accelerator "&" removed and the text trimmed; most texts hold no "&" at all.
QString cleaned(const QString& text) {
    if (text.isEmpty()) {
        return text;
    }
    if (!text.contains(QLatin1Char('&'))) {
        return text.trimmed();
    }
    QString out = text;
    out.remove(_ACCELERATOR_RX);
    return out.trimmed();
}

// Nothing but a label, or a short text that begins with one once its trailing colons are cut.
bool is_label_entry(const QString& text) {
    if (_DOB_LABEL_ONLY_RX.match(text).hasMatch()) {
        return true;
    }
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == QLatin1Char(':')) {
        --end;
    }
    const QString stripped = text.left(end).trimmed();
    return begins_with(_DOB_LABEL_RX, stripped) && text::char_count(stripped) < _LABEL_MAX_CHARS;
}

// The first date of the text, or the empty text.
QString first_date(const QString& text) {
    const QRegularExpressionMatch m = _DOB_DATE_RX.match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}

// The two digits of a two-character year as a number, or -1 when they are not digits.
int two_digit_value(const QString& year) {
    const int tens = year[0].digitValue();
    const int units = year[1].digitValue();
    if (tens < 0 || units < 0 || year[0].isSurrogate() || year[1].isSurrogate()) {
        return -1;
    }
    return tens * 10 + units;
}

void list_texts(const QStringList& texts) {
    for (qsizetype i = 0; i < texts.size() && i < _LISTED_TEXTS; ++i) {
        diag::line(QStringLiteral("   > ") + text::first_chars(texts[i], _LISTED_CHARS));
    }
}

// Trimmed UTF-8 texts from a seam, blank ones left out.
QStringList text_list(const std::vector<std::string>& texts) {
    QStringList out;
    out.reserve(qsizetype(texts.size()));
    for (const std::string& t : texts) {
        QString s = QString::fromStdString(t).trimmed();
        if (!s.isEmpty()) {
            out.append(std::move(s));
        }
    }
    return out;
}

} // namespace

const QRegularExpression _DOB_DATE_RX = compiled_pattern(_DOB_DATE_RX_TEXT);
const QRegularExpression _DOB_LABEL_RX = compiled_pattern(_DOB_LABEL_RX_TEXT, true);
const QRegularExpression _DOB_LABEL_ONLY_RX = compiled_whole_pattern(_DOB_LABEL_ONLY_RX_TEXT, true);
const QRegularExpression _ACCELERATOR_RX = compiled_pattern(_ACCELERATOR_RX_TEXT);
const QRegularExpression _DATE_SEPARATOR_RX = compiled_pattern(_DATE_SEPARATOR_RX_TEXT);

std::optional<QString> _normalise_date(const QString& raw) {
    if (raw.isEmpty()) {
        return std::nullopt;
    }
    const QString trimmed = raw.trimmed();
    const QStringList parts = trimmed.split(_DATE_SEPARATOR_RX);
    if (parts.size() != 3) {
        if (trimmed.isEmpty()) {
            return std::nullopt;
        }
        return trimmed;
    }
    QString day = parts[0];
    QString month = parts[1];
    QString year = parts[2];
    if (day.size() == 1) {
        day.prepend(QLatin1Char('0'));
    }
    if (month.size() == 1) {
        month.prepend(QLatin1Char('0'));
    }
    if (year.size() == 2) {
        const int value = two_digit_value(year);
        if (value >= 30) {
            year.prepend(QLatin1String("19"));
        } else if (value >= 0) {
            year.prepend(QLatin1String("20"));
        }
    }
    return day + QLatin1Char('/') + month + QLatin1Char('/') + year;
}

std::optional<QString> find_dob_in_text_list(const QStringList& texts) {
    if (texts.isEmpty()) {
        return std::nullopt;
    }
    QStringList clean;
    clean.reserve(texts.size());
    for (const QString& t : texts) {
        clean.append(cleaned(t));
    }

    // Label and date in one text.
    for (const QString& t : clean) {
        if (searches(_DOB_LABEL_RX, t)) {
            const QString date = first_date(t);
            if (!date.isEmpty()) {
                return _normalise_date(date);
            }
        }
    }

    // The nearest date around each label entry, forward first on equal distance; the first
    // label with a date within reach decides.
    const qsizetype n = clean.size();
    for (qsizetype idx = 0; idx < n; ++idx) {
        if (!is_label_entry(clean[idx])) {
            continue;
        }
        qsizetype forward_distance = 0;
        QString forward;
        for (qsizetype pos = idx + 1; pos <= idx + WINDOW && pos < n; ++pos) {
            forward = first_date(clean[pos]);
            if (!forward.isEmpty()) {
                forward_distance = pos - idx;
                break;
            }
        }
        qsizetype backward_distance = 0;
        QString backward;
        for (qsizetype pos = idx - 1; pos >= idx - WINDOW && pos >= 0; --pos) {
            backward = first_date(clean[pos]);
            if (!backward.isEmpty()) {
                backward_distance = idx - pos;
                break;
            }
        }
        if (!forward.isEmpty() && (backward.isEmpty() || forward_distance <= backward_distance)) {
            return _normalise_date(forward);
        }
        if (!backward.isEmpty()) {
            return _normalise_date(backward);
        }
    }
    return std::nullopt;
}

QStringList _enum_child_texts(platform::DesktopWindows& desktop, platform::WindowHandle window) {
    if (!F12_AVAILABLE || window == 0) {
        return {};
    }
    const platform::TextWalk walk = desktop.child_texts(window);
    if (!walk.error.empty()) {
        diag::line("[DOB scrape] EnumChildWindows error: " + walk.error);
    }
    return text_list(walk.texts);
}

QStringList _scrape_dob_via_uiautomation(platform::UiAutomation& automation,
                                         platform::WindowHandle window) {
    const platform::AutomationTexts found = automation.element_texts(window);
    switch (found.outcome) {
    case platform::AutomationTexts::Outcome::Ok:
        return text_list(found.texts);
    case platform::AutomationTexts::Outcome::ComponentMissing:
        return {};
    case platform::AutomationTexts::Outcome::Failed:
        diag::line("[DOB scrape] UIA error: " + found.error);
        return {};
    }
    return {};
}

std::optional<QString> scrape_dob_from_window(const platform::Platform& platform,
                                              platform::WindowHandle window) {
    if (window == 0) {
        return std::nullopt;
    }

    const QStringList child_texts =
        platform.desktop ? _enum_child_texts(*platform.desktop, window) : QStringList();
    diag::line(
        QStringLiteral("[DOB scrape] Found %1 child-window text entries").arg(child_texts.size()));
    list_texts(child_texts);
    if (const std::optional<QString> dob = find_dob_in_text_list(child_texts)) {
        diag::line(QStringLiteral("[DOB scrape] Got DOB from EnumChildWindows: ") + *dob);
        return dob;
    }

    const QStringList uia_texts = platform.automation
                                      ? _scrape_dob_via_uiautomation(*platform.automation, window)
                                      : QStringList();
    diag::line(QStringLiteral("[DOB scrape] UIA returned %1 text entries").arg(uia_texts.size()));
    list_texts(uia_texts);
    if (const std::optional<QString> dob = find_dob_in_text_list(uia_texts)) {
        diag::line(QStringLiteral("[DOB scrape] Got DOB from UIA: ") + *dob);
        return dob;
    }

    diag::line("[DOB scrape] No DOB found on screen");
    return std::nullopt;
}

} // namespace tw::capture
