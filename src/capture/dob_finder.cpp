#include "capture/dob_finder.h"

#include "capture/birth_date.h"
#include "capture/patterns.h"
#include "common/diagnostics.h"
#include "common/startup.h"
#include "common/text.h"

#include <vector>

namespace tw::capture {

namespace {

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

// A label match is a whole word: no letter or digit just before it, and when it ends in a
// letter, no letter just after it ("dob" in "Adobe" and "born" in "Bornholm" are no labels).
bool whole_label(const QString& text, const QRegularExpressionMatch& m) {
    const qsizetype begin = m.capturedStart(0);
    const qsizetype end = m.capturedEnd(0);
    if (begin > 0 && text.at(begin - 1).isLetterOrNumber()) {
        return false;
    }
    return end == begin || end >= text.size() || !text.at(end - 1).isLetter() ||
           !text.at(end).isLetter();
}

// The end of the first whole-word label in the text, or -1.
qsizetype label_end(const QString& text) {
    QRegularExpressionMatchIterator it = _DOB_LABEL_RX.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (whole_label(text, m)) {
            return m.capturedEnd(0);
        }
    }
    return -1;
}

// Nothing but a label, or a short text that begins with one once its trailing colons are cut;
// never a label that names another person ("Mother's DOB", "DOB (partner)").
bool is_label_entry(const QString& text) {
    if (_DOB_LABEL_ONLY_RX.match(text).hasMatch()) {
        return !names_other_person(text);
    }
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == QLatin1Char(':')) {
        --end;
    }
    const QString stripped = text.left(end).trimmed();
    const QRegularExpressionMatch m =
        _DOB_LABEL_RX.match(stripped, 0, QRegularExpression::NormalMatch,
                            QRegularExpression::AnchorAtOffsetMatchOption);
    return m.hasMatch() && whole_label(stripped, m) &&
           text::char_count(stripped) < _LABEL_MAX_CHARS && !names_other_person(text);
}

// The first date of the text from `from` on that is not cut out of a longer run, or the empty
// text.
QString first_date(const QString& text, qsizetype from = 0) {
    QRegularExpressionMatchIterator it = _DOB_DATE_RX.globalMatch(text, from);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (!is_cut_from_longer_run(text, m.capturedStart(1), m.capturedEnd(1))) {
            return m.captured(1);
        }
    }
    return QString();
}

// What a neighbour of a label gives: its date when the text is nothing but a date; nothing
// to go on with past it when it holds a date among other words ("Last seen 02/03/2024") or
// names another date ("Next appt"); else it is passed over.
enum class Neighbour { Date, Stop, PassOver };

Neighbour neighbour(const QString& text, QString& date) {
    const QRegularExpressionMatch m = _DOB_DATE_RX.match(text);
    if (m.hasMatch() && m.capturedStart(1) == 0 && m.capturedEnd(1) == text.size()) {
        date = m.captured(1);
        return Neighbour::Date;
    }
    if (m.hasMatch() || names_other_date(text)) {
        return Neighbour::Stop;
    }
    return Neighbour::PassOver;
}

// The date found walking from the label at `idx` by `step` (+1 or -1), with its distance.
QString walk(const QStringList& texts, qsizetype idx, int step, qsizetype& distance) {
    for (qsizetype d = 1; d <= WINDOW; ++d) {
        const qsizetype pos = idx + step * d;
        if (pos < 0 || pos >= texts.size()) {
            break;
        }
        QString date;
        const Neighbour n = neighbour(texts[pos], date);
        if (n == Neighbour::Date) {
            distance = d;
            return date;
        }
        if (n == Neighbour::Stop) {
            break;
        }
    }
    return QString();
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

constinit const Pattern _DOB_DATE_RX{_DOB_DATE_RX_TEXT};
constinit const Pattern _DOB_LABEL_RX{_DOB_LABEL_RX_TEXT, true};
constinit const Pattern _DOB_LABEL_ONLY_RX{_DOB_LABEL_ONLY_RX_TEXT, true, Pattern::Span::Whole};
constinit const Pattern _ACCELERATOR_RX{_ACCELERATOR_RX_TEXT};

std::optional<QString> _normalise_date(const QString& raw, const QDate& today) {
    const std::optional<QDate> date = read_birth_date(raw, today);
    if (!date) {
        return std::nullopt;
    }
    return normalised_birth_date(*date);
}

std::optional<QString> find_dob_in_text_list(const QStringList& texts, const QDate& today) {
    if (texts.isEmpty()) {
        return std::nullopt;
    }
    QStringList clean;
    clean.reserve(texts.size());
    for (const QString& t : texts) {
        clean.append(cleaned(t));
    }

    // Label and date in one text: the first date after the label, when the text is not about
    // another person and names no other date between the two.
    for (const QString& t : clean) {
        const qsizetype end = label_end(t);
        if (end < 0 || names_other_person(t)) {
            continue;
        }
        const QString date = first_date(t, end);
        if (date.isEmpty()) {
            continue;
        }
        if (names_other_date(QStringView(t).sliced(end, t.indexOf(date, end) - end))) {
            return std::nullopt;
        }
        return _normalise_date(date, today);
    }

    // The nearest date around each label entry, forward first on equal distance; the first
    // label with a date within reach decides.
    for (qsizetype idx = 0; idx < clean.size(); ++idx) {
        if (!is_label_entry(clean[idx])) {
            continue;
        }
        qsizetype forward_distance = 0;
        const QString forward = walk(clean, idx, +1, forward_distance);
        qsizetype backward_distance = 0;
        const QString backward = walk(clean, idx, -1, backward_distance);
        if (!forward.isEmpty() && (backward.isEmpty() || forward_distance <= backward_distance)) {
            return _normalise_date(forward, today);
        }
        if (!backward.isEmpty()) {
            return _normalise_date(backward, today);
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
        // A walk cut short by its time bound keeps what it read and says so.
        if (!found.error.empty()) {
            diag::line("[DOB scrape] UIA error: " + found.error);
        }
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
                                              platform::WindowHandle window, const QDate& today) {
    if (window == 0) {
        return std::nullopt;
    }

    const QStringList child_texts =
        platform.desktop ? _enum_child_texts(*platform.desktop, window) : QStringList();
    diag::line(
        QStringLiteral("[DOB scrape] Found %1 child-window text entries").arg(child_texts.size()));
    list_texts(child_texts);
    if (const std::optional<QString> dob = find_dob_in_text_list(child_texts, today)) {
        diag::line(QStringLiteral("[DOB scrape] Got DOB from EnumChildWindows: ") + *dob);
        return dob;
    }

    const QStringList uia_texts = platform.automation
                                      ? _scrape_dob_via_uiautomation(*platform.automation, window)
                                      : QStringList();
    diag::line(QStringLiteral("[DOB scrape] UIA returned %1 text entries").arg(uia_texts.size()));
    list_texts(uia_texts);
    if (const std::optional<QString> dob = find_dob_in_text_list(uia_texts, today)) {
        diag::line(QStringLiteral("[DOB scrape] Got DOB from UIA: ") + *dob);
        return dob;
    }

    diag::line("[DOB scrape] No DOB found on screen");
    return std::nullopt;
}

} // namespace tw::capture
