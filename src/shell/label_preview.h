#pragma once

#include "common/label_bitmap.h"
#include "platform/interfaces.h"
#include "shell/print_job.h"
#include "storage/settings.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QTimer;

namespace tw {

// What the preview shows for one state of the fields: the label as it will print, and why it
// would be refused (empty when it can print). A label that could not be rendered at all has
// an empty bitmap and says why.
struct PreviewLabel {
    LabelBitmap bitmap;
    QString problem;
};

// Renders the label for a name, date of birth and notes, as the fields hold them.
using PreviewRenderer =
    std::function<PreviewLabel(const QString& name, const QString& dob, const QString& notes)>;

// The label of `request` as the print job renders it now, with the reason the job would
// refuse it. Never throws: a label that cannot be rendered says why in `problem`.
PreviewLabel preview_request_label(const PrintRequest& request, const Settings& settings,
                                   platform::Clock& clock);

// The label as it will print, dot for dot, kept up to date with the fields it follows. It is
// drawn at one screen pixel per dot, made smaller (never larger) where the space is smaller.
class LabelPreview : public QWidget {
public:
    LabelPreview(PreviewRenderer render, QWidget* parent);

    // Follows the three fields: each change renders the label again before the next paint.
    // The fields are read as the print reads them, without surrounding blanks.
    void follow(QLineEdit* name, QLineEdit* dob, QLineEdit* notes);
    // Renders the label now.
    void refresh();

    // The label shown now.
    const LabelBitmap& label() const { return shown_.bitmap; }
    // Why it would be refused; empty when it can print.
    QString problem() const { return shown_.problem; }
    // Where the label is drawn inside the widget, in pixels.
    QRect label_rect() const;

private:
    class Canvas;
    void schedule_refresh();

    PreviewRenderer render_;
    QPointer<QLineEdit> name_;
    QPointer<QLineEdit> dob_;
    QPointer<QLineEdit> notes_;
    PreviewLabel shown_;
    Canvas* canvas_ = nullptr;
    QLabel* problem_label_ = nullptr;
    bool refresh_pending_ = false;
};

} // namespace tw
