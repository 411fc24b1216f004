/*
 * Fills a read-only text view with aligned "label: value" lines: at once for a camera or for
 * nothing open, and for a recording through a pass on a worker thread. startPass joins any running
 * worker, gives the new pass its own cancel flag and shows the file lines. The worker puts its
 * RecordingSummary in a mutex-guarded shared handoff, and QThread::finished, handled on the GUI
 * thread, shows it unless that pass's flag was set. Closing sets the flag, destruction joins the
 * worker, and choosing another event stream starts a new pass with the changed options.
 */
#include "dialogs/RecordingInfoDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <mutex>

#include "platform/driverPath.h"
#include "sources/RecordingSummary.h"

namespace {

// "label:" padded so that the values line up.
QString line(const QString& label, const QString& value)
{
    // Pads "label:" to 13 characters, e.g. "size:" (5) gets 8 spaces so values start in column 14;
    // a longer label is not cut.
    return (label + ":").leftJustified(13) + value;
}

QStringList fileLines(const QString& path)
{
    const QFileInfo info(path);
    // The size uses the C locale so the formatted figure does not change with the user's locale.
    return {line("file", info.fileName()), line("folder", QDir::toNativeSeparators(info.absolutePath())),
            line("size",
                 QString("%1 bytes (%2)").arg(info.size()).arg(QLocale::c().formattedDataSize(info.size())))};
}

RecordingInfoDialog::PassGateForTests& passGateForTests()
{
    // A function-local static: one gate for every dialog, read when a pass starts.
    static RecordingInfoDialog::PassGateForTests gate;
    return gate;
}

}  // namespace

void RecordingInfoDialog::setPassGateForTests(PassGateForTests gate)
{
    passGateForTests() = std::move(gate);
}

RecordingInfoDialog::RecordingInfoDialog(const QString& path, const orvane::formats::OpenOptions& options,
                                         QWidget* parent)
    : QDialog(parent), path(path), options(options)
{
    build("Recording information");
    startPass();
}

void RecordingInfoDialog::startPass()
{
    // The old worker is joined and deleted before the pointer is reused, so at most one pass runs
    // per dialog.
    stopPass();
    complete = false;
    // A fresh flag per pass: setting the old one cannot cancel the new pass, and the old pass's
    // finished handler sees its own flag set and drops its result.
    cancel = std::make_shared<std::atomic<bool>>(false);
    // Disabled while the pass runs; chooseStream also ignores choices until complete.
    streamList->setEnabled(false);
    setLines(fileLines(path) << QString() << "Reading the recording ...");

    // The summary passes from the worker to the GUI thread under a lock of
    // its own: the finished signal orders the two, but only through Qt.
    struct Handoff {
        std::mutex mutex;
        RecordingSummary summary;
    };
    auto handoff = std::make_shared<Handoff>();
    // The path is converted here and everything the worker needs is captured by value, so the
    // thread never touches this.
    const std::string file = driverPath(path);
    worker = QThread::create([handoff, file, opening = options, flag = cancel, gate = passGateForTests()]() {
        if (gate) gate(*flag);
        // The flag is passed in so the summary pass can stop early when the dialog closes or
        // restarts.
        RecordingSummary summary = RecordingSummary::of(file, opening, flag.get());
        const std::lock_guard<std::mutex> lock(handoff->mutex);
        handoff->summary = std::move(summary);
    });
    // Closing the dialog ends the pass; a result already on its way is
    // dropped, so nothing arrives once the user closed it.
    connect(worker, &QThread::finished, this, [this, handoff, flag = cancel]() {
        // Runs on the GUI thread, since this is the receiver; a set flag means closed or replaced,
        // so nothing is shown.
        if (flag->load()) return;
        RecordingSummary summary;
        {
            const std::lock_guard<std::mutex> lock(handoff->mutex);
            summary = handoff->summary;
        }
        showSummary(summary);
    });
    // Started only after the connection exists, so the finished signal cannot be missed.
    worker->start();
}

RecordingInfoDialog::RecordingInfoDialog(const orvane::CameraDescription& camera, QWidget* parent)
    : QDialog(parent)
{
    build("Camera information");
    setLines({line("camera", QString::fromStdString(camera.serial)),
              line("model", QString::fromStdString(camera.model)),
              line("connection", QString::fromStdString(camera.connection)),
              line("geometry", QString("%1x%2").arg(camera.width).arg(camera.height)),
              line("index", QString::number(camera.index))});
    // No worker here, so cancel stays null and the text is complete at once.
    complete = true;
}

RecordingInfoDialog::RecordingInfoDialog(QWidget* parent) : QDialog(parent)
{
    build("Recording information");
    setLines({"No recording or camera is open."});
    complete = true;
}

RecordingInfoDialog::~RecordingInfoDialog()
{
    // Needed before destruction: the QThread object must not be deleted while its thread runs.
    stopPass();
}

void RecordingInfoDialog::stopPass()
{
    // Null for camera and empty dialogs and after a stop; whenever worker is set, cancel is too.
    if (worker == nullptr) return;
    cancel->store(true);
    // Blocks the GUI thread until the summary pass notices the flag and returns.
    worker->wait();
    delete worker;
    worker = nullptr;
}

void RecordingInfoDialog::build(const QString& title)
{
    setWindowTitle(title);
    setObjectName("RecordingInfoDialog");
    // Closing deletes the dialog, which is why the destructor stops the pass.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    resize(560, 420);
    // Closing the dialog ends the pass; a result already on its way is
    // dropped, so nothing arrives once the user closed it.
    connect(this, &QDialog::finished, this, [this]() {
        // cancel is null in camera and empty dialogs, hence the check.
        if (cancel) cancel->store(true);
    });

    view = new QPlainTextEdit(this);
    view->setObjectName("text_info");
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Black on white whatever the window's style sheet says.
    view->setStyleSheet("QPlainTextEdit{background:#FFFFFF; color:#000000;}");

    copyButton = new QPushButton("Copy to clipboard", this);
    copyButton->setObjectName("pb_copy");
    auto* closeButton = new QPushButton("Close", this);
    closeButton->setObjectName("pb_close");
    connect(copyButton, &QPushButton::clicked, this, &RecordingInfoDialog::copyToClipboard);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(copyButton);
    buttons->addWidget(closeButton);
    streamList = new QComboBox(this);
    streamList->setObjectName("cb_stream");
    // activated fires only on a user choice, not on the setCurrentIndex calls in showSummary.
    connect(streamList, QOverload<int>::of(&QComboBox::activated), this, &RecordingInfoDialog::chooseStream);
    streamRow = new QWidget(this);
    auto* streamLayout = new QHBoxLayout(streamRow);
    streamLayout->setContentsMargins(0, 0, 0, 0);
    // Alt+E goes to the list.
    auto* streamLabel = new QLabel("&Event stream:", streamRow);
    streamLabel->setBuddy(streamList);
    streamLayout->addWidget(streamLabel);
    streamLayout->addWidget(streamList);
    streamLayout->addStretch();
    streamRow->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view);
    layout->addWidget(streamRow);
    layout->addLayout(buttons);
    setStyleSheet(
        "QDialog#RecordingInfoDialog{background:#F2F2F2;} QPushButton{color:#000000;} "
        "QLabel{color:#000000;}");
}

void RecordingInfoDialog::showSummary(const RecordingSummary& summary)
{
    QStringList lines = fileLines(path);
    for (const auto& field : summary.fields()) {
        lines << line(QString::fromStdString(field.first), QString::fromStdString(field.second));
    }
    setLines(lines);
    // The list of event streams, for a file that has more than one.
    streamList->clear();
    // Recorded so that choosing the stream already shown does nothing.
    shownStream = summary.stream;
    streamList->setEnabled(true);
    for (const int id : summary.eventStreams) {
        streamList->addItem(QString("stream %1").arg(id), id);
        // Selects the summary's stream; if none matches, the first entry added stays current.
        if (id == summary.stream) streamList->setCurrentIndex(streamList->count() - 1);
    }
    // Shown only when the file has two or more event streams.
    streamRow->setVisible(summary.eventStreams.size() > 1);
    complete = true;
    emit completed();
}

void RecordingInfoDialog::chooseStream(int index)
{
    const int id = streamList->itemData(index).toInt();
    if (id == shownStream || !complete) return;
    // The restarted pass opens the chosen stream; streamChosen is emitted before the restart.
    options.aedat4Stream = id;
    emit streamChosen(id);
    startPass();
}

void RecordingInfoDialog::setLines(const QStringList& lines)
{
    view->setPlainText(lines.join('\n'));
}

QString RecordingInfoDialog::text() const
{
    return view->toPlainText();
}

void RecordingInfoDialog::copyToClipboard()
{
    // A trailing newline is added so the pasted text ends with a full line.
    QApplication::clipboard()->setText(text() + "\n");
}
