/*
 * Shows the CSV audit log in a table, under a bar with its path, its encoding and three buttons.
 * The constructor builds the widgets, connects the buttons, shows the window and then calls
 * load(), which the Refresh button calls again. Each load empties the table and reads the whole
 * file afresh; the file is not watched, so rows added later appear on the next load. Failures to
 * read or open the file end in an error box over this window, while a file that does not exist is
 * passed over in silence.
 */
#include "shell/audit_window.h"

#include "shell/style.h"

#include "common/errors.h"
#include "common/startup.h"
#include "storage/audit_log.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tw {

namespace {

struct Column {
    const char* heading;
    int width;
};

// Drives the headings, the widths and how many cells load() fills, so the order here must be that
// of the fields in a log row. The widths add up to 750, which fits the 760 that the two side
// margins of 10 leave of the 780 wide window.
const Column COLUMNS[] = {{"Timestamp", 140}, {"Name", 180},   {"Dob", 90},
                          {"Source", 70},     {"Success", 70}, {"Error", 200}};

} // namespace

AuditWindow::AuditWindow(QWidget* parent, platform::Platform platform)
    : QWidget(parent, Qt::Dialog), platform_(std::move(platform)) {
    // The object is gone soon after it closes, so a pointer kept to it elsewhere must be one that
    // notices this, such as a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Audit Log"));
    resize(780, 500);
    setObjectName(QStringLiteral("audit_window"));
    // The selector names the object, so this background does not cascade to the bar, the buttons
    // or the table.
    setStyleSheet(QStringLiteral("#audit_window { background: %1; }").arg(style::WINDOW_BG));
    // A QWidget subclass paints no style sheet background without this.
    setAttribute(Qt::WA_StyledBackground, true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* bar = new QFrame(this);
    bar->setStyleSheet(QStringLiteral("QFrame { background: %1; }").arg(style::BAR_BG));
    auto* bar_row = new QHBoxLayout(bar);
    bar_row->setContentsMargins(0, 8, 0, 8);
    bar_row->setSpacing(0);
    auto* path_label =
        new QLabel(QStringLiteral("  Log file: ") + QDir::toNativeSeparators(AUDIT_FILE), bar);
    path_label->setObjectName(QStringLiteral("audit_path"));
    QFont mono = style::mono_font(8);
    mono.setStyleHint(QFont::Monospace);
    path_label->setFont(mono);
    path_label->setStyleSheet(
        QStringLiteral("color: %1; background: %2;").arg(style::MUTED_MID, style::BAR_BG));
    auto* open_button = new QPushButton(QStringLiteral("Open in Excel"), bar);
    open_button->setObjectName(QStringLiteral("audit_open_external"));
    open_button->setFont(style::ui_font(9));
    // Not offered where nothing could open the file.
    if (!platform_.shell->can_open_with_associated_program()) {
        open_button->hide();
    }
    auto* refresh_button = new QPushButton(QStringLiteral("Refresh"), bar);
    refresh_button->setObjectName(QStringLiteral("audit_refresh"));
    refresh_button->setFont(style::ui_font(9));
    auto* close_button = new QPushButton(QStringLiteral("Close"), bar);
    close_button->setObjectName(QStringLiteral("audit_close"));
    close_button->setAccessibleName(QStringLiteral("Close (Esc)"));
    close_button->setFont(style::ui_font(9));
    encoding_label_ = new QLabel(bar);
    encoding_label_->setObjectName(QStringLiteral("audit_encoding"));
    encoding_label_->setFont(style::ui_font(8));
    encoding_label_->setStyleSheet(
        QStringLiteral("color: %1; background: %2;").arg(style::MUTED_MID, style::BAR_BG));
    bar_row->addSpacing(10);
    bar_row->addWidget(path_label);
    bar_row->addSpacing(10);
    bar_row->addWidget(encoding_label_);
    bar_row->addStretch(1);
    bar_row->addSpacing(4);
    bar_row->addWidget(open_button);
    bar_row->addSpacing(4);
    bar_row->addSpacing(8);
    bar_row->addWidget(refresh_button);
    bar_row->addSpacing(4);
    bar_row->addWidget(close_button);
    bar_row->addSpacing(8);
    outer->addWidget(bar);

    table_ = new QTreeWidget(this);
    table_->setObjectName(QStringLiteral("audit_table"));
    table_->setAccessibleName(QStringLiteral("Print attempts, newest first"));
    table_->setColumnCount(int(std::size(COLUMNS)));
    QStringList headings;
    for (const Column& c : COLUMNS) {
        headings.append(QString::fromLatin1(c.heading));
    }
    table_->setHeaderLabels(headings);
    for (int i = 0; i < int(std::size(COLUMNS)); ++i) {
        table_->setColumnWidth(i, COLUMNS[i].width);
        table_->headerItem()->setTextAlignment(i, Qt::AlignLeft | Qt::AlignVCenter);
    }
    table_->setRootIsDecorated(false);
    // With both bars off the table can still be scrolled by wheel and by keys.
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* table_box = new QVBoxLayout();
    table_box->setContentsMargins(10, 10, 10, 10);
    table_box->addWidget(table_);
    outer->addLayout(table_box, 1);

    // Tab goes along the bar as it reads, then into the table.
    QWidget::setTabOrder(open_button, refresh_button);
    QWidget::setTabOrder(refresh_button, close_button);
    QWidget::setTabOrder(close_button, table_);

    connect(refresh_button, &QPushButton::clicked, this, &AuditWindow::load);
    connect(open_button, &QPushButton::clicked, this, &AuditWindow::open_external);
    connect(close_button, &QPushButton::clicked, this, &QWidget::close);

    // The window is on screen before the file is read, so an error box has it to stand on.
    show();
    load();
}

void AuditWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AuditWindow::load() {
    // Emptied first, so that a log that has since gone leaves an empty table and no encoding, not
    // the old rows.
    table_->clear();
    encoding_label_->clear();
    QFile file(AUDIT_FILE);
    if (!file.exists()) {
        return;
    }
    try {
        if (!file.open(QIODevice::ReadOnly)) {
            throw OSError(file.errorString());
        }
        // A log saved again by a spreadsheet may be in another encoding: it is read as found,
        // and the encoding is named so that a wrong guess can be seen.
        const AuditText decoded = decode_audit_text(file.readAll());
        // readAll() cannot report a failure itself, so the file is asked afterwards. Nothing has
        // been shown yet, so a log read only in part does not pass for a whole one.
        if (file.error() != QFileDevice::NoError) {
            throw OSError(file.errorString());
        }
        encoding_label_->setText(QStringLiteral("Encoding: ") + decoded.encoding);
        const std::vector<QStringList> rows = parse_csv_text(decoded.text);
        // The index below counts down and stops before row 0: three rows give 2 and then 1, while
        // a single row or none gives no items, since the test fails before the unsigned index is
        // used.
        QList<QTreeWidgetItem*> items;
        // The first row is taken as the header; the newest attempt goes on top.
        for (size_t i = rows.size(); i-- > 1;) {
            auto* item = new QTreeWidgetItem();
            // A row shorter than the table leaves its last cells blank; fields past the sixth are
            // not shown.
            for (int col = 0; col < int(std::size(COLUMNS)) && col < rows[i].size(); ++col) {
                item->setText(col, audit_cell_as_given(rows[i].at(col)));
            }
            items.append(item);
        }
        // Added in one call, after which the table owns the items.
        table_->addTopLevelItems(items);
    } catch (const std::exception& e) {
        table_->clear();
        platform_.dialogs->error(this, QStringLiteral("Audit log error"),
                                 QString::fromUtf8(e.what()));
    }
}

void AuditWindow::open_external() {
    if (!QFile::exists(AUDIT_FILE)) {
        return;
    }
    // An empty string means the file was opened; otherwise it holds the text for the error box.
    const std::string failure = platform_.shell->open_with_associated_program(
        QDir::toNativeSeparators(AUDIT_FILE).toStdString());
    if (!failure.empty()) {
        platform_.dialogs->error(this, QStringLiteral("Cannot open"),
                                 QString::fromStdString(failure));
    }
}

} // namespace tw
