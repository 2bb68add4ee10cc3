#include "capture/dob_finder.h"

#include "capture/birth_date.h"
#include "capture/patterns.h"
#include "common/diagnostics.h"
#include "common/startup.h"
#include "common/text.h"

#include <algorithm>
#include <limits>

namespace tw::capture {

namespace {

// Case-insensitive; the ":" or "-" after a label and the white space around it belong to it.
constinit const Pattern LABEL_RX{
    R"((?:date\s*of\s*birth|d\s*\.?\s*o\s*\.?\s*b\s*\.?|dob|born|birth\s*date)\s*[:\-]?\s*)", true};
// A date in any form a record writes after a birth-date label; ASCII digits only.
constinit const Pattern DATE_RX{
    R"((?:[0-9]{4}-[0-9]{1,2}-[0-9]{1,2})"
    R"(|[0-9]{1,2}(?:st|nd|rd|th)?[\s\-/.]+[A-Za-z]{3,9}\.?,?[\s\-/.]+(?:[0-9]{4}|[0-9]{2}))"
    R"(|[0-9]{1,2}[/\-.\s][0-9]{1,2}[/\-.\s](?:[0-9]{4}|[0-9]{2})))"};
// A stated age at the start of a text: group 1 or 2 the years.
constinit const Pattern AGE_RX{
    R"(^[\s,;]*\(?\s*(?:age\s*[:\-]?\s*([0-9]{1,3})|([0-9]{1,3})\s*(?:y|yo|yrs?|years?)(?![A-Za-z])))",
    true};
// What may follow a date in a value control: an age and nothing else.
constinit const Pattern AGE_ONLY_RX{
    R"(\s*\(?\s*(?:age\s*[:\-]?\s*[0-9]{1,3}|[0-9]{1,3}\s*(?:y|yo|yrs?|years?))(?:\s*old)?)"
    R"((?:\s*,?\s*[0-9]{1,2}\s*(?:m|mo|mths?|months?))?\s*\)?\s*)",
    true, Pattern::Span::Whole};
// A label's remainder that is only a hint of the form a value takes: "(dd/mm/yyyy)".
constinit const Pattern HINT_RX{R"(\s*(?:\([^()]*\)|\[[^\[\]]*\])?[\s:]*)", false,
                                Pattern::Span::Whole};
// Words that may stand before the patient's own label ("Patient DOB", "Pt's date of birth").
constinit const Pattern PATIENT_WORDS_RX{R"(\s*(?:(?:the|patient|patient's|pt|pt's)\s*)*)", true,
                                         Pattern::Span::Whole};
constinit const Pattern PATIENT_HEADING_RX{R"(\bpatient(?:'s)?\b)", true};
// The months after an age's years: ", 4 mths" in "65 yrs, 4 mths".
constinit const Pattern MONTHS_AFTER_YEARS_RX{
    R"(\s*,?\s*([0-9]{1,2})\s*(?:m|mo|mths?|months?)(?![A-Za-z]))", true};
// A number alone in a control: after a date it is the age.
constinit const Pattern BARE_NUMBER_RX{R"(\s*[0-9]{1,3}\s*)", false, Pattern::Span::Whole};
// An age label alone in its control, its value in the next: "Age:", "Age".
constinit const Pattern AGE_LABEL_RX{R"(\s*age\s*:?\s*)", true, Pattern::Span::Whole};
// An age after its label: "Age: 64", "Age 65y".
constinit const Pattern LABELLED_AGE_RX{R"(^\s*age\b)", true};
constinit const Pattern DATE_WORD_RX{R"(\bdate\b)", true};
// A heading numbered among its kind: "Child 1", "Contact #2:".
constinit const Pattern NUMBERED_HEADING_RX{R"([^\d]*[A-Za-z][^\d]*\s#?\d{1,2}\s*:?\s*)", false,
                                            Pattern::Span::Whole};
constinit const Pattern ACCELERATOR_RX{R"(&(?!&))"};

// Rectangles this close count as touching.
constexpr long TOLERANCE = 2;

bool holds_digit(QStringView text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// The accelerator "&" removed and the text trimmed; most texts hold no "&" at all.
QString cleaned(const QString& text) {
    if (!text.contains(QLatin1Char('&'))) {
        return text.trimmed();
    }
    QString out = text;
    out.remove(ACCELERATOR_RX);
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
    return end >= text.size() || !text.at(end - 1).isLetter() || !text.at(end).isLetter();
}

bool has_colon(const QString& text, const LabelSpan& label) {
    const QStringView span = QStringView(text).sliced(label.begin, label.end - label.begin);
    return span.contains(QLatin1Char(':')) || span.contains(QLatin1Char('-')) ||
           text.endsWith(QLatin1Char(':'));
}

// A text that names a date or a person for the control beside it: another label.
bool is_label_like(const QString& text) {
    if (holds_digit(text)) {
        return false;
    }
    return text.endsWith(QLatin1Char(':')) || birth_date_label_in(text) || names_other_date(text) ||
           names_other_person(text) || DATE_WORD_RX.match(text).hasMatch();
}

// A heading of another person's part of a form ("Next of kin", "Mother", "Emergency contact");
// a label of another person's date ("Mother's DOB") is a label, not a heading.
bool is_other_person_heading(const QString& text) {
    return (!holds_digit(text) || NUMBERED_HEADING_RX.match(text).hasMatch()) &&
           names_other_person(text) && !birth_date_label_in(text);
}

bool is_patient_heading(const QString& text) {
    // The plain search first: most texts are no heading at all.
    return text.contains(QLatin1String("patient"), Qt::CaseInsensitive) && !holds_digit(text) &&
           PATIENT_HEADING_RX.match(text).hasMatch() && !names_other_person(text) &&
           !birth_date_label_in(text);
}

long height(const platform::WindowRect& r) {
    return r.bottom - r.top;
}

bool same_rect(const platform::WindowRect& a, const platform::WindowRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool same_row(const platform::WindowRect& a, const platform::WindowRect& b) {
    const long overlap = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return overlap > 0 && overlap * 2 >= std::min(height(a), height(b));
}

bool same_column(const platform::WindowRect& a, const platform::WindowRect& b) {
    return std::min(a.right, b.right) - std::max(a.left, b.left) > 0;
}

bool contains(const platform::WindowRect& outer, const platform::WindowRect& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

enum class Side { Left, Right, Below };

// A form's controls, blank and empty-rectangled ones left out, and where they stand.
class Form {
public:
    explicit Form(const std::vector<ControlText>& controls) {
        for (const ControlText& c : controls) {
            QString text = cleaned(c.text);
            if (text.isEmpty()) {
                continue;
            }
            if (c.rect && (c.rect->right <= c.rect->left || c.rect->bottom <= c.rect->top)) {
                continue; // no area on the screen: not shown
            }
            placed_ = placed_ || c.rect.has_value();
            controls_.push_back({std::move(text), c.rect});
        }
    }

    qsizetype size() const { return qsizetype(controls_.size()); }
    const QString& text(qsizetype i) const { return controls_[std::size_t(i)].text; }
    const std::optional<platform::WindowRect>& rect(qsizetype i) const {
        return controls_[std::size_t(i)].rect;
    }

    // Whether control `i + 1` is the value of the same element as `i` (a UI Automation element
    // gives its name, then its value, with one rectangle).
    bool same_element(qsizetype i, qsizetype j) const {
        return j >= 0 && j < size() && rect(i) && rect(j) && same_rect(*rect(i), *rect(j));
    }

    // The nearest control on that side of `i`: by the rectangles when `i` and the others have
    // them, else the next or previous one in the system's order (nothing is below then).
    std::optional<qsizetype> beside(qsizetype i, Side side) const {
        if (!rect(i) || !placed_elsewhere(i)) {
            if (side == Side::Right && i + 1 < size()) {
                return i + 1;
            }
            if (side == Side::Left && i > 0) {
                return i - 1;
            }
            return std::nullopt;
        }
        const platform::WindowRect& r = *rect(i);
        std::optional<qsizetype> best;
        long best_gap = std::numeric_limits<long>::max();
        for (qsizetype j = 0; j < size(); ++j) {
            if (j == i || !rect(j) || same_rect(*rect(j), r)) {
                continue;
            }
            const platform::WindowRect& o = *rect(j);
            long gap = 0;
            if (side == Side::Right && same_row(r, o) && o.left >= r.right - TOLERANCE) {
                gap = o.left - r.right;
            } else if (side == Side::Left && same_row(r, o) && o.right <= r.left + TOLERANCE) {
                gap = r.left - o.right;
            } else if (side == Side::Below && same_column(r, o) && o.top >= r.bottom - TOLERANCE) {
                gap = o.top - r.bottom;
            } else {
                continue;
            }
            if (gap < best_gap) {
                best_gap = gap;
                best = j;
            }
        }
        return best;
    }

    // Whether the control stands in another person's part of the form: after another person's
    // heading with no patient heading between, or inside the rectangle of such a heading (a
    // group box).
    bool in_other_persons_part(qsizetype i) const {
        for (qsizetype j = i - 1; j >= 0; --j) {
            if (is_patient_heading(text(j))) {
                break;
            }
            if (is_other_person_heading(text(j))) {
                return true;
            }
        }
        if (!rect(i)) {
            return false;
        }
        for (qsizetype j = 0; j < size(); ++j) {
            if (j != i && rect(j) && !same_rect(*rect(j), *rect(i)) &&
                contains(*rect(j), *rect(i)) && is_other_person_heading(text(j))) {
                return true;
            }
        }
        return false;
    }

private:
    bool placed_elsewhere(qsizetype i) const {
        for (qsizetype j = 0; j < size(); ++j) {
            if (j != i && rect(j) && !same_rect(*rect(j), *rect(i))) {
                return true;
            }
        }
        return false;
    }

    std::vector<ControlText> controls_;
    bool placed_ = false;
};

// What the search found so far: the dates the patient's labels gave, and whether any label
// made the whole form doubtful.
struct Findings {
    std::vector<WrittenBirthDate> dates;
    bool doubtful = false;
};

// A value control's date: the whole text is a date, an age that fits it may follow.
enum class Value { NoDate, Date, Doubtful };

Value value_date(const QString& text, const QDate& today, WrittenBirthDate& out) {
    const std::optional<WrittenBirthDate> date = birth_date_written_at(text, 0, today);
    if (!date) {
        return Value::NoDate;
    }
    const QStringView rest = QStringView(text).sliced(date->end);
    if (!date->date || (!rest.trimmed().isEmpty() && !AGE_ONLY_RX.match(rest).hasMatch()) ||
        stated_age_disagrees(rest, *date->date, today)) {
        return Value::Doubtful;
    }
    out = *date;
    return Value::Date;
}

// The date in a label's own text, right after the label.
void read_own_text(const QString& text, const LabelSpan& label, const QDate& today,
                   Findings& found) {
    const std::optional<WrittenBirthDate> date = birth_date_written_at(text, label.end, today);
    if (!date) {
        return;
    }
    const QStringView before = QStringView(text).first(label.begin);
    const QStringView rest = QStringView(text).sliced(date->end);
    if (holds_digit(before) || !date->date || names_other_person(rest) ||
        stated_age_disagrees(rest, *date->date, today)) {
        found.doubtful = true;
        return;
    }
    found.dates.push_back(*date);
}

// Whether a control's whole text is an age ("64 yrs", or a bare "64") that does not fit the date.
bool age_disagrees_alone(const QString& text, const QDate& date, const QDate& today) {
    if (BARE_NUMBER_RX.match(text).hasMatch()) {
        return stated_age_disagrees(text + QStringLiteral(" y"), date, today);
    }
    return AGE_ONLY_RX.match(text).hasMatch() && stated_age_disagrees(text, date, today);
}

// The date of the value a label entry owns.
void read_owned_value(const Form& form, qsizetype label, bool colon, const QDate& today,
                      Findings& found) {
    std::vector<qsizetype> candidates;
    if (form.same_element(label, label + 1)) {
        candidates.push_back(label + 1);
    } else {
        for (const Side side : {Side::Right, Side::Below}) {
            if (const std::optional<qsizetype> j = form.beside(label, side)) {
                candidates.push_back(*j);
                // An element beside the label gives its name, then its value.
                if (form.same_element(*j, *j + 1)) {
                    candidates.push_back(*j + 1);
                }
            }
        }
    }
    // A hint of the form in a control of its own ("(dd/mm/yyyy)") stands between the label and
    // its value.
    for (qsizetype& j : candidates) {
        const QString& hint = form.text(j);
        if ((hint.startsWith(QLatin1Char('(')) || hint.startsWith(QLatin1Char('['))) &&
            HINT_RX.match(hint).hasMatch()) {
            j = form.beside(j, Side::Right).value_or(j);
        }
    }
    std::optional<qsizetype> value;
    WrittenBirthDate date;
    for (const qsizetype j : candidates) {
        WrittenBirthDate d;
        switch (value_date(form.text(j), today, d)) {
        case Value::NoDate:
            break;
        case Value::Doubtful:
            found.doubtful = true;
            return;
        case Value::Date:
            if (value && d.date != date.date) {
                found.doubtful = true; // two values beside one label
                return;
            }
            value = j;
            date = d;
            break;
        }
    }
    if (!value) {
        return;
    }
    // An age in the control after the value is the patient's too: one that does not fit the
    // date says the date is not the patient's birth.
    if (const std::optional<qsizetype> after = form.beside(*value, Side::Right);
        after && *after != label && age_disagrees_alone(form.text(*after), *date.date, today)) {
        found.doubtful = true;
        return;
    }
    if (!colon) {
        // Without a colon the label may stand after its value: a date on its other side, or
        // a label after the date that could own it, leaves the date's owner unknown.
        if (const std::optional<qsizetype> left = form.beside(label, Side::Left);
            left && birth_date_written_at(form.text(*left), 0, today)) {
            found.doubtful = true;
            return;
        }
        if (const std::optional<qsizetype> after = form.beside(*value, Side::Right);
            after && *after != label && is_label_like(form.text(*after))) {
            found.doubtful = true;
            return;
        }
    }
    found.dates.push_back(date);
}

// Whether an age the form labels as such ("Age: 64", or "Age:" with "64" after it), outside
// another person's part, does not fit the date.
bool labelled_age_disagrees(const Form& form, const QDate& date, const QDate& today) {
    for (qsizetype i = 0; i < form.size(); ++i) {
        if (form.in_other_persons_part(i)) {
            continue;
        }
        QString text = form.text(i);
        if (AGE_LABEL_RX.match(text).hasMatch() && i + 1 < form.size()) {
            text += QLatin1Char(' ') + form.text(i + 1);
        }
        if (LABELLED_AGE_RX.match(text).hasMatch() && stated_age_disagrees(text, date, today)) {
            return true;
        }
    }
    return false;
}

std::optional<QString> decide(const Findings& found, const QDate& today) {
    if (found.doubtful || found.dates.empty()) {
        return std::nullopt;
    }
    for (const WrittenBirthDate& d : found.dates) {
        if (d.date != found.dates.front().date) {
            return std::nullopt;
        }
    }
    return handed_on(found.dates.front(), today);
}

void list_texts(const std::vector<ControlText>& controls) {
    for (std::size_t i = 0; i < controls.size() && i < std::size_t(LISTED_TEXTS); ++i) {
        diag::line(QStringLiteral("   > ") +
                   diag::quoted(text::first_chars(controls[i].text, LISTED_CHARS)));
    }
}

// Trimmed UTF-8 texts from a seam with their rectangles, blank ones left out.
std::vector<ControlText>
controls_of(const std::vector<std::string>& texts,
            const std::vector<std::optional<platform::WindowRect>>& rects) {
    std::vector<ControlText> out;
    out.reserve(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        QString s = QString::fromStdString(texts[i]).trimmed();
        if (!s.isEmpty()) {
            out.push_back({std::move(s), i < rects.size() ? rects[i] : std::nullopt});
        }
    }
    return out;
}

} // namespace

std::optional<WrittenBirthDate> birth_date_written_at(const QString& text, qsizetype from,
                                                      const QDate& today) {
    const QRegularExpressionMatch m = DATE_RX.match(text, from, QRegularExpression::NormalMatch,
                                                    QRegularExpression::AnchorAtOffsetMatchOption);
    if (!m.hasMatch() || is_cut_from_longer_run(text, m.capturedStart(0), m.capturedEnd(0))) {
        return std::nullopt;
    }
    WrittenBirthDate out;
    out.written = m.captured(0);
    out.date = read_labelled_birth_date(out.written, today);
    out.end = m.capturedEnd(0);
    return out;
}

std::optional<LabelSpan> birth_date_label_in(const QString& text, qsizetype from) {
    QRegularExpressionMatchIterator it = LABEL_RX.globalMatch(text, from);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (whole_label(text, m)) {
            return LabelSpan{m.capturedStart(0), m.capturedEnd(0)};
        }
    }
    return std::nullopt;
}

QString handed_on(const WrittenBirthDate& date, const QDate& today) {
    if (two_digit_year_in_doubt(date.written, today)) {
        return date.written;
    }
    return date.date ? normalised_birth_date(*date.date) : date.written;
}

bool stated_age_disagrees(QStringView text, const QDate& date, const QDate& today) {
    const QRegularExpressionMatch m = AGE_RX.match(text);
    if (!m.hasMatch()) {
        return false;
    }
    const int stated = (m.capturedLength(1) > 0 ? m.captured(1) : m.captured(2)).toInt();
    const int months = whole_months_between(date, today);
    if (stated != months / 12) {
        return true;
    }
    const QRegularExpressionMatch more =
        MONTHS_AFTER_YEARS_RX.match(text, m.capturedEnd(0), QRegularExpression::NormalMatch,
                                    QRegularExpression::AnchorAtOffsetMatchOption);
    return more.hasMatch() && more.captured(1).toInt() != months % 12;
}

std::optional<QString> find_dob_in_controls(const std::vector<ControlText>& controls,
                                            const QDate& today) {
    const Form form(controls);
    Findings found;
    for (qsizetype i = 0; i < form.size(); ++i) {
        const QString& t = form.text(i);
        const std::optional<LabelSpan> label = birth_date_label_in(t);
        if (!label) {
            continue;
        }
        const QStringView before = QStringView(t).first(label->begin);
        if (names_other_person(t.first(label->end)) || form.in_other_persons_part(i)) {
            continue; // another person's date of birth
        }
        if (birth_date_written_at(t, label->end, today)) {
            read_own_text(t, *label, today, found);
            continue;
        }
        // A label entry: nothing but the label (with "Patient" before it, a hint of the form
        // after it).
        if (names_other_person(t) || !PATIENT_WORDS_RX.match(before).hasMatch() ||
            !HINT_RX.match(QStringView(t).sliced(label->end)).hasMatch()) {
            continue;
        }
        read_owned_value(form, i, has_colon(t, *label), today, found);
    }
    std::optional<QString> dob = decide(found, today);
    if (dob && found.dates.front().date &&
        labelled_age_disagrees(form, *found.dates.front().date, today)) {
        return std::nullopt;
    }
    return dob;
}

std::optional<QString> find_dob_in_text_list(const QStringList& texts, const QDate& today) {
    std::vector<ControlText> controls;
    controls.reserve(std::size_t(texts.size()));
    for (const QString& t : texts) {
        controls.push_back({t, std::nullopt});
    }
    return find_dob_in_controls(controls, today);
}

std::optional<QString> scrape_dob_from_window(const platform::Platform& platform,
                                              platform::WindowHandle window, const QDate& today) {
    if (window == 0) {
        return std::nullopt;
    }

    platform::TextWalk walk;
    if (F12_AVAILABLE && platform.desktop) {
        walk = platform.desktop->child_texts(window);
    }
    platform::AutomationTexts automation;
    automation.outcome = platform::AutomationTexts::Outcome::Unsupported;
    bool automation_asked = false;
    const auto ask_automation = [&] {
        if (!automation_asked && platform.automation) {
            automation = platform.automation->element_texts(window);
        }
        automation_asked = true;
    };
    if (!walk.supported) {
        // No control texts here; UI Automation may still be there.
        ask_automation();
        if (automation.outcome == platform::AutomationTexts::Outcome::Unsupported) {
            diag::line("[DOB scrape] Window fields are not available on this system");
            return std::nullopt;
        }
    } else {
        if (!walk.error.empty()) {
            diag::line("[DOB scrape] EnumChildWindows error: " + walk.error);
        }
        const std::vector<ControlText> child_texts = controls_of(walk.texts, walk.rects);
        diag::line(QStringLiteral("[DOB scrape] Found %1 child-window text entries")
                       .arg(child_texts.size()));
        list_texts(child_texts);
        if (const std::optional<QString> dob = find_dob_in_controls(child_texts, today)) {
            diag::line(QStringLiteral("[DOB scrape] Got DOB from EnumChildWindows: ") + *dob);
            return dob;
        }
        ask_automation();
    }

    std::vector<ControlText> uia_texts;
    switch (automation.outcome) {
    case platform::AutomationTexts::Outcome::Ok:
        // A walk cut short by its time bound keeps what it read and says so.
        if (!automation.error.empty()) {
            diag::line("[DOB scrape] UIA error: " + automation.error);
        }
        uia_texts = controls_of(automation.texts, automation.rects);
        break;
    case platform::AutomationTexts::Outcome::Failed:
        diag::line("[DOB scrape] UIA error: " + automation.error);
        break;
    case platform::AutomationTexts::Outcome::ComponentMissing:
    case platform::AutomationTexts::Outcome::Unsupported:
        break;
    }
    if (automation.outcome != platform::AutomationTexts::Outcome::Unsupported) {
        diag::line(
            QStringLiteral("[DOB scrape] UIA returned %1 text entries").arg(uia_texts.size()));
        list_texts(uia_texts);
        if (const std::optional<QString> dob = find_dob_in_controls(uia_texts, today)) {
            diag::line(QStringLiteral("[DOB scrape] Got DOB from UIA: ") + *dob);
            return dob;
        }
    }

    diag::line("[DOB scrape] No DOB found on screen");
    return std::nullopt;
}

} // namespace tw::capture
