// The window with every row: from the click on the search button to the end of its handler and to
// the grid's first paint after it, against RunSearch alone on the same file; the memory each takes
// above the idle window; scrolling the full grid; and start-up to the first paint against a bare
// Qt window. Runs offscreen. The directory file goes beside this program: the shipped one, then
// the same 100 times over.
//
// MITSUKETAROU_BENCH_DATA names another directory file to start from.

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QScrollBar>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/Forms.h"
#include "platform/GridRows.h"
#include "platform/Grids.h"
#include "platform/qt/QtAccess.h"
#include "search/DataFile.h"
#include "search/SearchRun.h"
#include "window/Main.h"

namespace {

const char* const StartupChildArgument = "--startup-child";

std::string ShippedBytes() {
    const char* path = std::getenv("MITSUKETAROU_BENCH_DATA");
    std::ifstream in(path ? path : MITSUKETAROU_SHIPPED_DATA, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), {}};
    if (const auto ctrlZ = bytes.find('\x1A'); ctrlZ != std::string::npos) {
        bytes.resize(ctrlZ);
    }
    if (!bytes.empty() && bytes.back() != '\n' && bytes.back() != '\r') {
        bytes += "\r\n";
    }
    return bytes;
}

void WriteDataBeside(const std::string& bytes, int copies) {
    std::ofstream out(DataFilePath(), std::ios::binary | std::ios::trunc);
    for (int i = 0; i < copies; ++i) {
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
}

// A figure of /proc/self/status in kB ("VmRSS", "VmHWM").
long StatusKb(const char* name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(name) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0) {
            return std::atol(line.c_str() + prefix.size());
        }
    }
    return -1;
}

// Starts the peak resident memory afresh from what is resident now.
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

double Mb(long kb) {
    return static_cast<double>(kb) / 1024.0;
}

// Counts the paints of one widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }
};

// Runs the event loop until the widget has painted once more; false after a minute without.
bool WaitForPaint(PaintCounter& counter, int before) {
    QDeadlineTimer deadline(60000);
    while (counter.paints == before && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return counter.paints > before;
}

// The child of the start-up measurement: shows one window and, at its first paint, says so and
// ends.
int StartupChild(int argc, char** argv, const std::string& which) {
    QApplication qtApplication(argc, argv);
    TApplication application;
    QWidget* window = nullptr;
    TMainForm* form = nullptr;
    if (which == "form") {
        Application->Initialize();
        Application->SetTitle("\x83\x7E\x83\x63\x83\x50\x83\x5E\x83\x8D\x83\x45");
        Application->CreateForm(form);
        window = Native(form);
    } else if (which == "text") {
        // A bare window with one line of Japanese text: what loading the fonts costs.
        auto* label = new QLabel(QStringLiteral("ミツケタロウ 検索条件入力"));
        label->setFont(QFont(QStringLiteral("IPAPGothic"), 12));
        label->resize(331, 404);
        window = label;
    } else {
        window = new QWidget;
        window->resize(331, 404);
    }
    PaintCounter counter(window);
    window->show();
    const bool painted = WaitForPaint(counter, 0);
    std::printf("%s\n", painted ? "painted" : "no paint");
    std::fflush(stdout);
    if (form) {
        delete form;
    } else {
        delete window;
    }
    return painted ? 0 : 1;
}

}  // namespace

class WindowBench : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyRow_data();
    void everyRow();
    void startup();

private:
    std::string m_shipped;
};

void WindowBench::initTestCase() {
    Application->Initialize();
    m_shipped = ShippedBytes();
    QVERIFY(!m_shipped.empty());
}

void WindowBench::everyRow_data() {
    QTest::addColumn<int>("copies");
    QTest::addColumn<int>("runs");
    QTest::newRow("shipped directory") << 1 << 15;
    QTest::newRow("100 times over") << 100 << 3;
}

// Every figure is the best of several runs, as the machine is shared; memory is the first run's,
// before freed memory of earlier runs could be reused.
void WindowBench::everyRow() {
    QFETCH(int, copies);
    QFETCH(int, runs);
    WriteDataBeside(m_shipped, copies);
    const double fileMb = static_cast<double>(std::filesystem::file_size(DataFilePath())) / 1048576;
    const auto noRow = [](int, const ResultRow&) {};
    const auto since = [](const QElapsedTimer& timer) {
        return static_cast<double>(timer.nsecsElapsed()) / 1e6;
    };
    QElapsedTimer timer;

    // Once to bring the file into the page cache.
    const int rows = RunSearch({}, noRow);
    double aloneMs = 1e300, storeMs = 1e300, handlerMs = 1e300, paintMs = 1e300;
    long alonePeak = 0, windowPeak = 0, idle = 0;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<PaintCounter> gridPaints;
    TApplication application;
    for (int run = 0; run < runs; ++run) {
        ResetPeak();
        const long aloneBefore = StatusKb("VmRSS");
        timer.start();
        QCOMPARE(RunSearch({}, noRow), rows);
        aloneMs = std::min(aloneMs, since(timer));
        if (run == 0) {
            alonePeak = StatusKb("VmHWM") - aloneBefore;
        }

        // RunSearch into a row store of its own, no window: what the grid's store adds.
        {
            // The four shown texts and the two written names, as the window keeps them.
            GridRows store(6);
            timer.restart();
            RunSearch({}, [&](int, const ResultRow& result) {
                const std::string_view texts[] = {result.bankCode,        result.bankName,
                                                  result.branchCode,      result.branchName,
                                                  result.bankWrittenName, result.branchWrittenName};
                store.Append(texts);
            });
            storeMs = std::min(storeMs, since(timer));
        }

        gridPaints.reset();
        form.reset();
        TMainForm* created = nullptr;
        Application->CreateForm(created);
        form.reset(created);
        gridPaints = std::make_unique<PaintCounter>(Native(form->StringGrid1)->viewport());
        form->Show();
        QVERIFY(QTest::qWaitForWindowExposed(Native(form.get())));
        QVERIFY(WaitForPaint(*gridPaints, 0) || gridPaints->paints > 0);
        QCoreApplication::processEvents();
        ResetPeak();
        if (run == 0) {
            idle = StatusKb("VmRSS");
        }

        const int paintsBefore = gridPaints->paints;
        timer.restart();
        QTest::mouseClick(Native(form->BitBtn2), Qt::LeftButton);
        handlerMs = std::min(handlerMs, since(timer));
        QVERIFY(WaitForPaint(*gridPaints, paintsBefore));
        paintMs = std::min(paintMs, since(timer));
        if (run == 0) {
            windowPeak = StatusKb("VmHWM") - idle;
        }
        QCOMPARE(form->StringGrid1->RowCount(), std::max(rows, 1));
    }

    // Scrolling the full grid: jumps across it and steps near its end, each to its paint.
    QScrollBar* bar = Native(form->StringGrid1)->verticalScrollBar();
    const int maximum = bar->maximum();
    std::vector<int> positions;
    for (int k = 0; k <= 10; ++k) {
        positions.push_back(static_cast<int>(static_cast<long long>(maximum) * (k * 7 % 11) / 10));
    }
    for (int k = 1; k <= 10; ++k) {
        positions.push_back(maximum - k);
    }
    double slowestScrollMs = 0;
    for (const int position : positions) {
        if (position == bar->value()) {
            continue;
        }
        const int before = gridPaints->paints;
        timer.restart();
        bar->setValue(position);
        QVERIFY(WaitForPaint(*gridPaints, before));
        slowestScrollMs =
            std::max(slowestScrollMs, static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }

    // The search once more, every cell now written over one that is shown.
    timer.restart();
    QTest::mouseClick(Native(form->BitBtn2), Qt::LeftButton);
    const double againMs = since(timer);
    QCOMPARE(form->StringGrid1->RowCount(), std::max(rows, 1));

    // The clear command: the rows go, and the memory they took with them.
    const long full = StatusKb("VmRSS");
    QTest::mouseClick(Native(form->BitBtn3), Qt::LeftButton);
    QCoreApplication::processEvents();
    const long cleared = StatusKb("VmRSS");
    QCOMPARE(form->StringGrid1->RowCount(), 1);

    std::printf(
        "WINDOW %s: %d rows, file %.1f MB, best of %d runs\n"
        "  RunSearch alone      %9.1f ms, peak %.1f MB above before\n"
        "  RunSearch into the row store %9.1f ms\n"
        "  click to handler end %9.1f ms (%.2fx RunSearch alone; target at most 1.5x)\n"
        "  click to first paint %9.1f ms (%.2fx)\n"
        "  peak above idle window %.1f MB (%.2fx the file; target for 100 times over at most "
        "1.5x), idle %.1f MB\n"
        "  slowest scroll step  %9.1f ms over %zu steps\n"
        "  the same search again, over the full grid: %.1f ms to the handler's end\n"
        "  resident above the idle window: %.1f MB with every row, %.1f MB after the clear "
        "command\n",
        QTest::currentDataTag(), rows, fileMb, runs, aloneMs, Mb(alonePeak), storeMs, handlerMs,
        handlerMs / aloneMs, paintMs, paintMs / aloneMs, Mb(windowPeak), Mb(windowPeak) / fileMb,
        Mb(idle), slowestScrollMs, positions.size(), againMs, Mb(full - idle), Mb(cleared - idle));
    std::fflush(stdout);
    gridPaints.reset();
    form.reset();
}

// Start-up to the first paint, each in a process of its own, the median of several; the three
// kinds take turns, so that a busy spell of the shared machine falls on all of them alike.
void WindowBench::startup() {
    const QStringList kinds = {QStringLiteral("bare"), QStringLiteral("text"),
                               QStringLiteral("form")};
    std::vector<std::vector<double>> times(static_cast<std::size_t>(kinds.size()));
    for (int run = 0; run < 15; ++run) {
        for (qsizetype kind = 0; kind < kinds.size(); ++kind) {
            QProcess child;
            QElapsedTimer timer;
            timer.start();
            child.start(QCoreApplication::applicationFilePath(),
                        {QString::fromLatin1(StartupChildArgument), kinds[kind]});
            QVERIFY(child.waitForReadyRead(30000));
            times[static_cast<std::size_t>(kind)].push_back(
                static_cast<double>(timer.nsecsElapsed()) / 1e6);
            QVERIFY(child.waitForFinished(30000));
        }
    }
    std::vector<double> medians;
    for (std::vector<double>& each : times) {
        std::sort(each.begin(), each.end());
        medians.push_back(each[each.size() / 2]);
    }
    const double bare = medians[0], text = medians[1], form = medians[2];
    std::printf(
        "STARTUP to first paint (medians of 15): main window %.1f ms; a bare window with one line "
        "of Japanese text %.1f ms: %.2fx (target at most 1.3x); a bare Qt window showing no text "
        "%.1f ms: %.2fx\n",
        form, text, form / text, bare, form / bare);
    std::fflush(stdout);
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && std::string(argv[1]) == StartupChildArgument) {
        return StartupChild(argc, argv, argv[2]);
    }
    QApplication application(argc, argv);
    WindowBench bench;
    return QTest::qExec(&bench, argc, argv);
}

#include "WindowBench.moc"
