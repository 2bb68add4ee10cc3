#include "shell/label_preview.h"

#include "common/errors.h"
#include "label/label_layout.h"
#include "shell/style.h"
#include "shell/widgets.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tw {

namespace {

// How often the time stamp on the label is brought up to date while nothing is typed.
constexpr int STAMP_REFRESH_MS = 5000;

} // namespace

PreviewLabel preview_request_label(const PrintRequest& request, const Settings& settings,
                                   platform::Clock& clock) {
    PreviewLabel preview;
    try {
        const RequestLabel rendered = render_request_label(request, settings, clock, false);
        preview.bitmap = rendered.bitmap;
        label::check_label_holds_patient(rendered.layout, rendered.bitmap.height,
                                         rendered.tape_width, rendered.tape_height);
    } catch (const label::LabelError& e) {
        preview.problem = QString::fromStdString(e.message());
    } catch (...) {
        preview.problem = current_error_text();
    }
    return preview;
}

// The label itself: one pixel per dot, centred, framed; made smaller when there is no room.
class LabelPreview::Canvas : public QWidget {
public:
    explicit Canvas(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("preview_canvas"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    // Shows `label` (none when null or empty). The label belongs to the preview, which keeps
    // it unchanged until the next call.
    void set_label(const LabelBitmap* label) {
        label_ = label && !label->dots.empty() ? label : nullptr;
        scaled_ = QImage();
        updateGeometry();
        update();
    }

    // Where the label is drawn, in this widget's pixels; empty when there is none.
    QRect label_rect() const {
        if (!label_) {
            return {};
        }
        const QSize room = size() - QSize(2 * FRAME, 2 * FRAME);
        QSize shown = label_size();
        if (shown.width() > room.width() || shown.height() > room.height()) {
            shown.scale(room.expandedTo(QSize(1, 1)), Qt::KeepAspectRatio);
        }
        return QRect(QPoint((width() - shown.width()) / 2, FRAME), shown);
    }

    QSize sizeHint() const override {
        return label_ ? label_size() + QSize(2 * FRAME, 2 * FRAME) : QSize(0, 0);
    }
    QSize minimumSizeHint() const override { return QSize(2 * FRAME + 40, 2 * FRAME + 25); }

protected:
    void paintEvent(QPaintEvent*) override {
        const QRect rect = label_rect();
        if (rect.isEmpty()) {
            return;
        }
        QPainter painter(this);
        painter.setPen(QColor(style::PREVIEW_FRAME));
        painter.drawRect(rect.adjusted(-FRAME, -FRAME, FRAME - 1, FRAME - 1));
        if (rect.size() == label_size()) {
            paint_dots(painter, rect.topLeft());
            return;
        }
        // Smaller than the label: grey where dots merge, kept until the size changes again.
        if (scaled_.size() != rect.size()) {
            scaled_ = to_grayscale_image(*label_).scaled(rect.size(), Qt::IgnoreAspectRatio,
                                                         Qt::SmoothTransformation);
        }
        painter.drawImage(rect.topLeft(), scaled_);
    }

private:
    static constexpr int FRAME = 1;

    QSize label_size() const { return QSize(label_->width, label_->height); }

    // The dots at one pixel each: paper, then each run of ink in a row as one rectangle. No
    // picture is made for it (a picture would be converted to the screen's format at every
    // paint).
    void paint_dots(QPainter& painter, QPoint at) const {
        painter.fillRect(QRect(at, label_size()), Qt::white);
        for (int y = 0; y < label_->height; ++y) {
            int x = 0;
            while (x < label_->width) {
                if (label_->is_paper(x, y)) {
                    ++x;
                    continue;
                }
                const int run_start = x;
                while (x < label_->width && label_->is_ink(x, y)) {
                    ++x;
                }
                painter.fillRect(at.x() + run_start, at.y() + y, x - run_start, 1, Qt::black);
            }
        }
    }

    const LabelBitmap* label_ = nullptr;
    QImage scaled_;
};

LabelPreview::LabelPreview(PreviewRenderer render, QWidget* parent)
    : QWidget(parent), render_(std::move(render)) {
    setObjectName(QStringLiteral("label_preview"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(style::make_label(QStringLiteral("Label as it will print:"),
                                        style::ui_font(8, true),
                                        QStringLiteral("color: %1;").arg(style::MUTED_TEXT), this));
    canvas_ = new Canvas(this);
    column->addWidget(canvas_, 0, Qt::AlignTop);
    problem_label_ = style::make_label(QString(), style::ui_font(9, true),
                                       QStringLiteral("color: %1;").arg(style::FAILED_FG), this);
    problem_label_->setObjectName(QStringLiteral("preview_problem"));
    problem_label_->setWordWrap(true);
    problem_label_->hide();
    column->addWidget(problem_label_);
    column->addStretch(1);

    auto* stamp_timer = new QTimer(this);
    stamp_timer->setInterval(STAMP_REFRESH_MS);
    QObject::connect(stamp_timer, &QTimer::timeout, this, [this] { schedule_refresh(); });
    stamp_timer->start();
}

void LabelPreview::follow(QLineEdit* name, QLineEdit* dob, QLineEdit* notes) {
    name_ = name;
    dob_ = dob;
    notes_ = notes;
    for (QLineEdit* field : {name, dob, notes}) {
        QObject::connect(field, &QLineEdit::textChanged, this, [this] { schedule_refresh(); });
    }
    refresh();
}

void LabelPreview::schedule_refresh() {
    // Several changes before the next paint (a field filled in by the program right after
    // another) render once.
    if (refresh_pending_) {
        return;
    }
    refresh_pending_ = true;
    QTimer::singleShot(0, this, [this] { refresh(); });
}

void LabelPreview::refresh() {
    refresh_pending_ = false;
    const auto text = [](const QPointer<QLineEdit>& field) {
        return field ? field->text().trimmed() : QString();
    };
    try {
        shown_ = render_(text(name_), text(dob_), text(notes_));
    } catch (...) {
        shown_ = PreviewLabel{LabelBitmap(), QStringLiteral("The label cannot be shown.")};
    }
    canvas_->set_label(&shown_.bitmap);
    problem_label_->setText(shown_.problem);
    problem_label_->setVisible(!shown_.problem.isEmpty());
}

QRect LabelPreview::label_rect() const {
    const QRect rect = canvas_->label_rect();
    return rect.isEmpty() ? rect : rect.translated(canvas_->pos());
}

} // namespace tw
