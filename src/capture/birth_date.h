#pragma once

// Whether a text can be a patient's date of birth. Every capture source (window titles, window
// fields, UI Automation, OCR) and the print-time check ask here, so that one set of rules
// decides: a real calendar date written day, month, year (the Australian order); not in the
// future; not more than OLDEST_BIRTH_YEARS ago; not cut out of a longer run of digits, date
// separators or letters; labelled for the patient, not for another person.

#include <QDate>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <string_view>

namespace tw::capture {

// No patient is older than this.
inline constexpr int OLDEST_BIRTH_YEARS = 130;

// The date a whole text writes (white space at its ends ignored): day and month of one or two
// digits and a year of two or four digits, separated by "/", "-", "." or white space. Empty
// unless that is a real calendar date, not after `today` and not more than OLDEST_BIRTH_YEARS
// before it. A two-digit year is read as the latest year that is not after today's year.
std::optional<QDate> read_birth_date(const QString& text, const QDate& today);

// "dd/mm/yyyy".
QString normalised_birth_date(const QDate& date);

// The date a whole text writes in any form a record shows after a birth-date label: what
// read_birth_date reads, a day, a month name (or its first three letters) and a year ("7 Aug
// 1961", "07-Aug-1961", "7 August 61"), or a year, month and day ("1961-08-07"). The same
// limits as read_birth_date.
std::optional<QDate> read_labelled_birth_date(const QString& text, const QDate& today);

// True when the text is a date with a two-digit year that is a possible birth year in both
// centuries on `today` ("07/08/20": 1920 or 2020).
bool two_digit_year_in_doubt(const QString& text, const QDate& today);

// Why a date of birth as typed or captured is in doubt, as a short sentence for the question
// before printing ("30 February does not exist", "this date is in the future", "not a date");
// absent when the text is a date of birth that says its year unambiguously.
std::optional<QString> birth_date_doubt(const QString& text, const QDate& today);

// True when the text at [begin, end) of `text` is only part of a longer run of digits, date
// separators and letters: "24.01.15" in "2024.01.15", "12.10.2024" in "12.10.20244",
// "12/03/1980" in "A12/03/1980".
bool is_cut_from_longer_run(QStringView text, qsizetype begin, qsizetype end);

// Words that make a date-of-birth label another person's ("Mother's DOB", "NOK D.O.B."),
// lower case; a possessive "'s" is dropped before the comparison.
inline constexpr std::array<std::string_view, 64> OTHER_PERSON_WORDS = {
    "baby",         "brother",      "carer",         "caregiver",    "child",     "contact",
    "dad",          "daughter",     "emergency",     "father",       "fathers",   "guardian",
    "husband",      "kin",          "mother",        "mothers",      "mum",       "nok",
    "parent",       "partner",      "referrer",      "sibling",      "sister",    "son",
    "spouse",       "wife",         "doctor",        "gp",           "infant",    "relative",
    "holder",       "cardholder",   "policy",        "policyholder", "guarantor", "grandmother",
    "grandfather",  "grandparent",  "stepmother",    "stepfather",   "aunt",      "uncle",
    "practitioner", "physician",    "specialist",    "veteran",      "payer",     "attorney",
    "poa",          "grandson",     "granddaughter", "grandchild",   "nanna",     "responsible",
    "person",       "member",       "dependant",     "dependent",    "stepdad",   "stepmum",
    "stepson",      "stepdaughter", "nephew",        "niece",
};

// True when the text holds a word of OTHER_PERSON_WORDS.
bool names_other_person(QStringView text);

// Words that name a date other than a birth ("Last seen", "Next appt"), lower case.
inline constexpr std::array<std::string_view, 22> OTHER_DATE_WORDS = {
    "admitted", "appointment", "appt",   "created", "death", "deceased", "discharged", "dod",
    "due",      "expires",     "expiry", "issued",  "last",  "modified", "next",       "printed",
    "recall",   "seen",        "today",  "updated", "visit", "visited",
};

// True when the text holds a word of OTHER_DATE_WORDS.
bool names_other_date(QStringView text);

// Whole months from `born` to `today` (a month is whole once its day of the month is reached).
int whole_months_between(const QDate& born, const QDate& today);

} // namespace tw::capture
