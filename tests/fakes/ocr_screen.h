#pragma once

// A patient screen as a clinical program shows it, drawn with QPainter, and the steps that
// turn a screenshot into the pixels an OCR engine reads. Shared by the OCR tests and the
// OCR benchmark.

#include "platform/interfaces.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>
#include <QStringList>

#include <string>

namespace tw::fakes {

struct PatientScreen {
    int width = 1024;
    int height = 640;
    int point_size = 10;
    // The lines of the patient panel, top to bottom.
    QStringList panel = {"SAMPLE, Olivia Grace", "DOB: 12/03/1980   Age: 45"};
};

inline QFont screen_font(int point_size, bool bold = false) {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSize(point_size);
    font.setBold(bold);
    return font;
}

// A form of "Zedmed Clinical": a header band, a tool bar with buttons, a side list and the
// patient panel. Drawn at 96 dots per inch, so a point size means what it means on a screen.
inline QImage draw_patient_screen(const PatientScreen& screen) {
    QImage image(screen.width, screen.height, QImage::Format_RGB32);
    const int dots_per_metre = 3780; // 96 dpi
    image.setDotsPerMeterX(dots_per_metre);
    image.setDotsPerMeterY(dots_per_metre);
    image.fill(QColor("#f4f6f9"));

    QPainter p(&image);
    const int pt = screen.point_size;
    const int line = pt * 2 + 8;

    p.fillRect(QRect(0, 0, screen.width, line + 8), QColor("#0b5ed7"));
    p.setPen(Qt::white);
    p.setFont(screen_font(pt + 1, true));
    p.drawText(QRect(12, 0, screen.width / 2, line + 8), Qt::AlignVCenter,
               QStringLiteral("Zedmed Clinical"));

    int y = line + 20;
    int x = 12;
    p.setFont(screen_font(pt));
    for (const QString& label : {QStringLiteral("New Visit"), QStringLiteral("Print")}) {
        const QRect button(x, y, 14 * pt, line);
        p.setPen(QColor("#adb5bd"));
        p.setBrush(QColor("#e9ecef"));
        p.drawRoundedRect(button, 3, 3);
        p.setPen(QColor("#1a1a2e"));
        p.drawText(button, Qt::AlignCenter, label);
        x += 14 * pt + 12;
    }

    y += line + 24;
    p.setPen(QColor("#555555"));
    p.drawText(12, y + line / 2, QStringLiteral("Results, Summary"));
    p.drawText(12 + 18 * pt, y + line / 2, QStringLiteral("Recalls"));

    y += line + 16;
    p.setPen(QColor("#ced4da"));
    p.setBrush(Qt::white);
    p.drawRect(8, y - 8, screen.width - 20, int(screen.panel.size() + 1) * line);
    p.setPen(QColor("#1a1a2e"));
    for (const QString& text : screen.panel) {
        p.drawText(24, y + line / 2, text);
        y += line;
    }
    p.end();
    return image;
}

// The screenshot enlarged to 2200 pixels wide when it is narrower (by the real factor, sizes
// truncated), as 4-byte blue, green, red, alpha pixels.
inline platform::PixelImage enlarged_pixels(const QImage& shot) {
    QImage image = shot;
    if (image.width() < 2200) {
        const double factor = 2200.0 / image.width();
        image = image.scaled(int(image.width() * factor), int(image.height() * factor),
                             Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    image = image.convertToFormat(QImage::Format_ARGB32);
    platform::PixelImage out;
    out.width = image.width();
    out.height = image.height();
    out.bgra.reserve(std::size_t(out.width) * std::size_t(out.height) * 4);
    for (int row = 0; row < image.height(); ++row) {
        const auto* px = reinterpret_cast<const QRgb*>(image.constScanLine(row));
        for (int col = 0; col < image.width(); ++col) {
            out.bgra.push_back(std::uint8_t(qBlue(px[col])));
            out.bgra.push_back(std::uint8_t(qGreen(px[col])));
            out.bgra.push_back(std::uint8_t(qRed(px[col])));
            out.bgra.push_back(std::uint8_t(qAlpha(px[col])));
        }
    }
    return out;
}

// The recognised text's lines, trimmed, blanks inside a line folded to one, empty ones left out.
inline QStringList text_lines(const std::string& text) {
    QStringList out;
    for (const QString& l : QString::fromStdString(text).split(QLatin1Char('\n'))) {
        const QString s = l.simplified();
        if (!s.isEmpty()) {
            out.append(s);
        }
    }
    return out;
}

} // namespace tw::fakes
