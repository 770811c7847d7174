/*
 * Builds one window of four stacked pages and keeps the visible page in step with the
 * transcription job. Buttons, drops and the file panel switch no page themselves: they call the
 * job, whose change notice runs refresh(), which reads the job's state, fills the matching page
 * and shows it. A finished transcript gets a view of its own, with copying and exporting. One
 * static State holds the services and the window; configure() must come before showWindow(), which
 * otherwise does nothing.
 */
#include "Sources/Quendra/Transcription/TranscribeWindow.hpp"

// Before any Qt header: the speech package has a member named like a Qt keyword.
#include "Sources/Quendra/Transcription/TranscriptionJob.hpp"

#include "Platform/AppKit/Panels.hpp"
#include "Platform/AppKit/Pasteboard.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Qt/QtImages.hpp"
#include "Sources/Quendra/Basics/BreakableText.hpp"
#include "Sources/Quendra/Basics/WindowPlacement.hpp"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace quendra::TranscribeWindow {
namespace {

namespace fs = std::filesystem;

// Reads the text as UTF-8 by its length, so the view needs no terminating zero.
QString qt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

QLabel* label(const QString& text, QWidget* parent, const char* name = nullptr) {
    auto* made = new QLabel(text, parent);
    if (name) made->setObjectName(name);
    return made;
}

// A palette role, not a fixed colour, so the text follows a change of theme.
void secondary(QLabel* text) { text->setForegroundRole(QPalette::PlaceholderText); }

// Scales the font the widget has now, so a second call multiplies again, and bold is cleared
// unless asked for. The font must be sized in points: pointSizeF() is -1 for one sized in pixels.
void scaledFont(QWidget* widget, double factor, bool bold = false) {
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setBold(bold);
    widget->setFont(font);
}

// The drop zone's box: a dashed rounded outline, the accent colour while a file is over it.
class DashedBox final : public QWidget {
public:
    using QWidget::QWidget;
    void setTargeted(bool targeted) {
        targeted_ = targeted;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor colour = targeted_ ? palette().color(QPalette::Highlight) : palette().color(QPalette::WindowText);
        if (!targeted_) colour.setAlphaF(0.4);
        QPen pen(colour, 1.5);
        // Qt counts dashes in pen widths, hence the division: 6 / 1.5 is 4 widths, drawn as 6
        // units of line, then 5 of gap.
        pen.setDashPattern({6 / 1.5, 5 / 1.5});
        painter.setPen(pen);
        // Inset by half the pen's 1.5 width, so the outline's outer half is not clipped at the
        // widget's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 16, 16);
    }

private:
    bool targeted_ = false;
};

// The page for one finished transcript. Its contents are laid out once in the constructor; another
// transcript gets another view.
class TranscriptView final : public QWidget {
public:
    // Services is a struct of references, so the copy kept here still points at the caller's job,
    // pasteboard and panels, which must outlive the view.
    TranscriptView(std::shared_ptr<const Transcript> transcript, const Services& services, QWidget* parent)
        : QWidget(parent), transcript_(std::move(transcript)), services_(services) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        auto* header = new QHBoxLayout;
        header->setContentsMargins(16, 16, 16, 16);
        auto* names = new QVBoxLayout;
        names->setSpacing(2);
        auto* name = label(qt(transcript_->source.stem().string()), this, "transcriptName");
        scaledFont(name, 1.1, true);
        auto* summary = label(qt(transcriptSummary(*transcript_)), this, "summary");
        secondary(summary);
        names->addWidget(name);
        names->addWidget(summary);
        header->addLayout(names, 1);
        copy_ = new QPushButton("Copy", this);
        copy_->setObjectName("copy");
        // The text is rendered at each click. The caption then stays "Copied" for the life of this
        // view, since nothing sets it back.
        connect(copy_, &QPushButton::clicked, this, [this] {
            services_.pasteboard.setString(transcript_->render(TranscriptFormat::text));
            copy_->setText("Copied");
        });
        auto* exportButton = new QToolButton(this);
        exportButton->setText("Export");
        exportButton->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(exportButton);
        // Each action captures its format by value, because the loop variable is gone by the time
        // the menu is used.
        for (auto format : allTranscriptFormats)
            menu->addAction(qt(std::string(title(format)) + "\u2026"), this, [this, format] { exportAs(format); });
        exportButton->setMenu(menu);
        auto* again = new QPushButton("New", this);
        again->setObjectName("new");
        // No page is switched here; refresh() does that from the job's state.
        connect(again, &QPushButton::clicked, this, [this] { services_.job.clear(); });
        header->addWidget(copy_);
        header->addWidget(exportButton);
        header->addWidget(again);
        column->addLayout(header);

        auto* scroll = new QScrollArea(this);
        // Lets the body take the viewport's width, which is what makes the paragraphs wrap instead
        // of scrolling sideways.
        scroll->setWidgetResizable(true);
        auto* body = new QWidget(scroll);
        auto* paragraphs = new QVBoxLayout(body);
        paragraphs->setContentsMargins(18, 18, 18, 18);
        paragraphs->setSpacing(14);
        for (const auto& paragraph : transcript_->paragraphs()) {
            auto* block = new QVBoxLayout;
            block->setSpacing(4);
            auto* line = new QHBoxLayout;
            line->setSpacing(8);
            // A name appears only when there is someone to tell apart: with speakerCount 1, a
            // paragraph of speaker 1 shows just its time.
            if (transcript_->speakerCount >= 2 && paragraph.speaker) {
                auto* who = label("Speaker " + QString::number(*paragraph.speaker), body, "speaker");
                const SpeakerColour colour = speakerColour(*paragraph.speaker);
                QPalette tinted = who->palette();
                tinted.setColor(QPalette::WindowText, QColor(colour.red, colour.green, colour.blue));
                who->setPalette(tinted);
                scaledFont(who, 0.85, true);
                line->addWidget(who);
            }
            auto* when = label(qt(Transcript::clock(paragraph.start)), body);
            secondary(when);
            scaledFont(when, 0.85);
            line->addWidget(when);
            line->addStretch(1);
            auto* text = label(qt(transcript_->fixText(paragraph.text)), body, "paragraph");
            text->setWordWrap(true);
            text->setTextInteractionFlags(Qt::TextSelectableByMouse);
            block->addLayout(line);
            block->addWidget(text);
            paragraphs->addLayout(block);
        }
        // Takes the spare height, so a short transcript stays at the top with its spacing
        // unchanged.
        paragraphs->addStretch(1);
        scroll->setWidget(body);
        column->addWidget(scroll, 1);
    }

private:
    // Proposes a name and folder from the source: for talk.m4a and an extension of txt, the panel
    // opens in the recording's folder with talk.txt.
    void exportAs(TranscriptFormat format) {
        appkit::FilePanelOptions options;
        options.types = {std::string(fileExtension(format))};
        options.proposedName = transcript_->source.stem().string() + "." + std::string(fileExtension(format));
        options.directory = transcript_->source.parent_path();
        const auto chosen = services_.panels.runSavePanel(options);
        // A dismissed panel or an empty path ends the export with nothing written and no message.
        if (!chosen || chosen->empty()) return;
        // Rendering is inside the try as well, so an error from it or from the writing is shown to
        // the user and does not escape into Qt's event handling.
        try {
            foundation::writeFileAtomically(*chosen, transcript_->render(format));
        } catch (const std::exception& error) {
            appkit::Alert alert;
            alert.messageText = error.what();
            alert.buttons = {"OK"};
            services_.panels.runModal(alert);
        }
    }

    // Shared ownership keeps the transcript alive for later copies and exports, whatever the job's
    // state has become.
    std::shared_ptr<const Transcript> transcript_;
    Services services_;
    QPushButton* copy_;
};

// The window itself. Its pages are known by their index in the stack: 0 drop zone, 1 progress, 2
// failure, 3 transcript.
class TranscribeWindowView final : public QWidget {
public:
    explicit TranscribeWindowView(const Services& services) : services_(services) {
        setWindowTitle("Transcribe a File");
        setObjectName("transcribe");
        resize(640, 560);
        setMinimumSize(520, 440);
        setAcceptDrops(true);
        stack_ = new QStackedLayout(this);
        // The order of these addWidget calls sets the indexes that refresh() and the Open shortcut
        // use as plain numbers; a new page belongs at the end, or those numbers must change too.
        stack_->addWidget(makeDropZone());
        stack_->addWidget(makeProgressPane());
        stack_->addWidget(makeFailedPane());
        // The holder and its layout stay for the window's life; refresh() swaps the transcript
        // view inside them.
        transcriptHolder_ = new QWidget(this);
        new QVBoxLayout(transcriptHolder_);
        transcriptHolder_->layout()->setContentsMargins(0, 0, 0, 0);
        stack_->addWidget(transcriptHolder_);
        // Subscribing comes after the pages are built, because refresh() uses their widgets
        // without null checks. The direct call that follows shows the state the job is already in,
        // such as a file started before the window was made.
        subscription_ = services_.job.subscribe([this] { refresh(); });
        refresh();
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override {
        // An enter event that is not accepted brings no drop, so plain text dragged over the
        // window is turned away here. The kind of file is not looked at yet.
        if (!event->mimeData()->hasUrls()) return;
        box_->setTargeted(true);
        event->acceptProposedAction();
    }
    void dragLeaveEvent(QDragLeaveEvent*) override { box_->setTargeted(false); }
    void dropEvent(QDropEvent* event) override {
        // Qt sends no leave event after a drop, so the highlight has to be cleared here too.
        box_->setTargeted(false);
        std::vector<std::string> urls;
        // Full encoding lets handleDrop() parse the string back to the same file: a name such as
        // 50%.wav travels as 50%25.wav, and a # in a name is not taken for a fragment.
        for (const QUrl& url : event->mimeData()->urls()) urls.push_back(url.toString(QUrl::FullyEncoded).toStdString());
        if (handleDrop(services_.job, urls)) event->acceptProposedAction();
        else event->ignore();
    }

private:
    // Makes page 0 and sets box_ and speakers_. The drag handlers need the first and refresh() the
    // second, whichever page is showing.
    QWidget* makeDropZone() {
        auto* page = new QWidget(this);
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(28, 28, 28, 28);
        column->setSpacing(18);
        column->addStretch(1);
        box_ = new DashedBox(page);
        auto* inside = new QVBoxLayout(box_);
        inside->setContentsMargins(36, 36, 36, 36);
        inside->setSpacing(12);
        auto* symbol = new QLabel(box_);
        symbol->setPixmap(
            qtdesktop::symbolIcon("waveform.badge.plus", palette().color(QPalette::PlaceholderText)).pixmap(44, 44));
        auto* heading = label("Drop an audio or video file here", box_);
        scaledFont(heading, 1.4, true);
        heading->setWordWrap(true);
        heading->setAlignment(Qt::AlignCenter);
        auto* blurb = label("Voice memos, WhatsApp voice notes, meetings, interviews, screen recordings. It's "
                            "transcribed on this computer; nothing is uploaded.",
                            box_);
        blurb->setWordWrap(true);
        blurb->setAlignment(Qt::AlignCenter);
        secondary(blurb);
        auto* choose = new QPushButton("Choose File\u2026", box_);
        choose->setObjectName("chooseFile");
        connect(choose, &QPushButton::clicked, this, [this] { chooseFile(); });
        auto* open = new QShortcut(QKeySequence::Open, page);
        connect(open, &QShortcut::activated, this, [this] {
            // Open acts on the drop zone alone; on the other pages the key does nothing.
            if (stack_->currentIndex() == 0) chooseFile();
        });
        // The texts take the box's whole width, so they wrap there rather than being cut at
        // the width their one line asked for.
        inside->addWidget(symbol, 0, Qt::AlignHCenter);
        inside->addWidget(heading);
        inside->addWidget(blurb);
        inside->addWidget(choose, 0, Qt::AlignHCenter);
        column->addWidget(box_);
        speakers_ = new QCheckBox("Label speakers (Speaker 1, Speaker 2\u2026)", page);
        speakers_->setObjectName("labelSpeakers");
        // This also fires when refresh() changes the box, but then it hands the job the value just
        // read from it. Qt emits toggled only on a real change, so the two do not chase each
        // other.
        connect(speakers_, &QCheckBox::toggled, this, [this](bool on) { services_.job.setLabelSpeakers(on); });
        column->addWidget(speakers_, 0, Qt::AlignHCenter);
        QStringList upper;
        // The same list filters the open panel in chooseFile(), so the formats named here match
        // those offered there.
        for (const auto& extension : acceptedTranscribeExtensions()) upper << qt(extension).toUpper();
        auto* formats = label("Formats: " + upper.join(", "), page, "formats");
        secondary(formats);
        scaledFont(formats, 0.85);
        formats->setWordWrap(true);
        formats->setAlignment(Qt::AlignCenter);
        column->addWidget(formats);
        column->addStretch(1);
        return page;
    }

    // Makes page 1 with its texts empty; refresh() fills them before the page is shown.
    QWidget* makeProgressPane() {
        auto* page = new QWidget(this);
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(28, 28, 28, 28);
        column->setSpacing(16);
        column->addStretch(1);
        runningFile_ = label({}, page, "runningFile");
        scaledFont(runningFile_, 1.1, true);
        stage_ = label({}, page, "stage");
        progress_ = new QProgressBar(page);
        // A thousand steps move the bar in tenths of a percent; refresh() scales the job's
        // fraction to match.
        progress_->setRange(0, 1000);
        progress_->setTextVisible(false);
        progress_->setMaximumWidth(380);
        speakerNote_ = label("The first time, this downloads the small speaker model.", page, "speakerNote");
        secondary(speakerNote_);
        auto* cancel = new QPushButton("Cancel", page);
        cancel->setObjectName("cancel");
        // Qt does not fire the shortcut of a hidden button, so Escape cancels only while this page
        // is showing.
        cancel->setShortcut(QKeySequence(Qt::Key_Escape));
        connect(cancel, &QPushButton::clicked, this, [this] { services_.job.cancel(); });
        // The casts give the braced list a single element type; with mixed pointer types the loop
        // would not compile.
        for (QWidget* part : {static_cast<QWidget*>(runningFile_), static_cast<QWidget*>(stage_),
                              static_cast<QWidget*>(progress_), static_cast<QWidget*>(speakerNote_),
                              static_cast<QWidget*>(cancel)})
            column->addWidget(part, 0, Qt::AlignHCenter);
        column->addStretch(1);
        return page;
    }

    // Makes page 2. Choosing another file from here goes straight to the job, with no return to
    // the drop zone first.
    QWidget* makeFailedPane() {
        auto* page = new QWidget(this);
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(28, 28, 28, 28);
        column->setSpacing(14);
        column->addStretch(1);
        auto* symbol = new QLabel(page);
        symbol->setPixmap(qtdesktop::symbolIcon("exclamationmark.triangle", QColor(255, 149, 0)).pixmap(34, 34));
        failure_ = label({}, page, "failure");
        failure_->setWordWrap(true);
        failure_->setAlignment(Qt::AlignCenter);
        auto* another = new QPushButton("Choose Another File\u2026", page);
        connect(another, &QPushButton::clicked, this, [this] { chooseFile(); });
        // The failure takes the column's width, its lines centred: a wrapping label placed
        // centred by the layout would be given the height of a wider one and lose lines.
        column->addWidget(symbol, 0, Qt::AlignHCenter);
        column->addWidget(failure_);
        column->addWidget(another, 0, Qt::AlignHCenter);
        column->addStretch(1);
        return page;
    }

    void chooseFile() {
        appkit::FilePanelOptions options;
        options.types = acceptedTranscribeExtensions();
        const auto chosen = services_.panels.runOpenPanel(options);
        // With nothing chosen the job is left alone, so a dismissed panel keeps the current page,
        // a failure message included.
        if (chosen && !chosen->empty()) services_.job.start(*chosen);
    }

    // The one place that picks the page. It runs at construction and on each notice from the job,
    // and must cope with being called again in an unchanged state.
    void refresh() {
        const auto& state = services_.job.state();
        speakers_->setChecked(services_.job.labelSpeakers());
        if (const auto* running = std::get_if<TranscriptionJob::Running>(&state)) {
            // Cutting in the middle keeps both the start of a long name and its extension
            // readable.
            runningFile_->setText(fontMetrics().elidedText(qt(running->file), Qt::ElideMiddle, 500));
            stage_->setText(qt(FileTranscription::label(running->stage)));
            // The fraction is expected to run from 0 to 1 and is cut to a whole step: 0.4567 gives
            // 456. QProgressBar ignores a value outside its range.
            progress_->setValue(static_cast<int>(running->fraction * 1000));
            speakerNote_->setVisible(running->stage == FileTranscription::Stage::speakers);
            stack_->setCurrentIndex(1);
        } else if (const auto* failed = std::get_if<TranscriptionJob::Failed>(&state)) {
            failure_->setText(breakableText(qt(failed->message)));
            stack_->setCurrentIndex(2);
        } else if (const auto* done = std::get_if<TranscriptionJob::Done>(&state)) {
            // Compares pointers, not text. A repeated notice for the same transcript keeps the
            // view, and with it the scroll position, the selection and the "Copied" caption.
            if (shown_ != done->transcript) {
                shown_ = done->transcript;
                // takeAt() hands over the layout item, whose deletion does not delete its widget,
                // so both are deleted here, the widget first because it is reached through the
                // item. A null from the emptied layout ends the loop.
                while (auto* old = transcriptHolder_->layout()->takeAt(0)) {
                    delete old->widget();
                    delete old;
                }
                transcriptHolder_->layout()->addWidget(new TranscriptView(done->transcript, services_, transcriptHolder_));
            }
            stack_->setCurrentIndex(3);
        } else {
            // Any other state shows the drop zone. The last transcript view stays built in its
            // holder until a different transcript replaces it.
            stack_->setCurrentIndex(0);
        }
    }

    Services services_;
    foundation::Subscription subscription_;
    QStackedLayout* stack_ = nullptr;
    DashedBox* box_ = nullptr;
    QCheckBox* speakers_ = nullptr;
    QLabel* runningFile_ = nullptr;
    QLabel* stage_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* speakerNote_ = nullptr;
    QLabel* failure_ = nullptr;
    QWidget* transcriptHolder_ = nullptr;
    // The transcript the holder's view was built from. Owning it means its address cannot be
    // reused by a new transcript, which the pointer comparison in refresh() relies on.
    std::shared_ptr<const Transcript> shown_;
};

}  // namespace

bool handleDrop(TranscriptionJob& job, const std::vector<std::string>& urls) {
    // Refused while a file runs; of several files only the first runs, and only a local file
    // (other addresses are ignored).
    if (job.isRunning()) return false;
    // An empty drop counts as taken, so the answer is true though nothing starts; a first address
    // that is not a local file ends the same way.
    if (urls.empty()) return true;
    const QUrl first(QString::fromStdString(urls.front()));
    // toLocalFile() undoes the encoding: talk%20one.wav becomes talk one.wav.
    if (first.isLocalFile()) job.start(fs::path(first.toLocalFile().toStdString()));
    return true;
}

namespace {

// The services are optional because a struct of references has no empty value to hold before
// configure().
struct State {
    std::optional<Services> services;
    std::unique_ptr<TranscribeWindowView> window;
};

State& state() {
    static State shared;
    return shared;
}

}  // namespace

// Uses emplace because reference members rule out assignment. A later call serves the next window
// made; an existing one keeps the services it was built with.
void configure(Services services) { state().services.emplace(services); }

void showWindow(const std::optional<fs::path>& file) {
    State& s = state();
    // Before configure() the call is dropped whole, the file included.
    if (!s.services) return;
    // Closing merely hides the widget, so a later call finds it here with its page and size.
    // Fitting to the screen is therefore done once, when it is made.
    if (!s.window) {
        s.window = std::make_unique<TranscribeWindowView>(*s.services);
        WindowPlacement::fitOnScreen(*s.window);
    }
    // show() alone would not bring forward a window that is already open behind others, hence the
    // two calls after it.
    s.window->show();
    s.window->raise();
    s.window->activateWindow();
    if (file) s.services->job.start(*file);
}

// Null before the first showWindow() and after reset(). The state keeps ownership, so the caller
// must not delete it.
QWidget* window() { return state().window.get(); }

// Destroys the window, then forgets the services. The job is not told to stop, and showWindow()
// does nothing until configure() is called again.
void reset() {
    state().window.reset();
    state().services.reset();
}

}  // namespace quendra::TranscribeWindow
