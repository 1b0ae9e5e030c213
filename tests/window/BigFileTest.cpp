// A directory file over 2 GiB, searched by the window and by the command-line tool: counts and
// rows stay right past 2^31 bytes and memory does not grow with the file. The file is sparse:
// every line is a short record followed by a run of NUL bytes in a field that is never shown, so
// it costs no disk space and little time to make.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QProcess>
#include <QtTest>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

#include "platform/Seams.h"
#include "platform/qt/QtAccess.h"
#include "search/DataFile.h"
#include "tests/common/Sjis.h"
#include "window/Main.h"

namespace {

constexpr std::int64_t LineBytes = std::int64_t{1} << 20;
constexpr int Lines = 2112;  // 2 GiB and 64 MiB
constexpr std::string_view FirstLine = "9999,Z,999,Z\r\n";
// Far below the file's 2 GiB, with room for one line and the sanitizers' own memory.
constexpr long MemoryAllowanceKiB = 128 * 1024;

// Bank code i, branch code i % 1000: line i starts FirstLine.size() + i * LineBytes into the
// file, so line 2047 runs across the 2^31 mark.
std::string Record(int i) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d,A,%03d,B,", i, i % 1000);
    return text;
}

bool WriteSparseFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    bool ok =
        ::write(fd, FirstLine.data(), FirstLine.size()) == static_cast<ssize_t>(FirstLine.size());
    const auto start = static_cast<std::int64_t>(FirstLine.size());
    for (int i = 0; i < Lines && ok; ++i) {
        const std::int64_t offset = start + i * LineBytes;
        const std::string record = Record(i);
        ok = ::pwrite(fd, record.data(), record.size(), offset) ==
                 static_cast<ssize_t>(record.size()) &&
             ::pwrite(fd, "\r\n", 2, offset + LineBytes - 2) == 2;
    }
    return ::close(fd) == 0 && ok;
}

long StatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field)) {
            return std::stol(line.substr(std::string_view(field).size()));
        }
    }
    return -1;
}

}  // namespace

class BigFileTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void windowCountsPastTwoGigabytes();
    void toolCountsPastTwoGigabytes();

private:
    TApplication m_application;
    std::vector<ShownDialog> m_shown;
};

void BigFileTest::initTestCase() {
    Application->Initialize();
    Application->SetTitle(Sjis("ミツケタロウ"));
    SetDialogHook([this](const ShownDialog& dialog) { m_shown.push_back(dialog); });
    QVERIFY(WriteSparseFile(DataFilePath()));
    QCOMPARE(QFileInfo(QString::fromStdString(DataFilePath())).size(),
             static_cast<qint64>(FirstLine.size()) + Lines * LineBytes);
}

void BigFileTest::cleanupTestCase() {
    std::remove(DataFilePath().c_str());
}

void BigFileTest::windowCountsPastTwoGigabytes() {
    TMainForm* form = nullptr;
    Application->CreateForm(form);
    form->Show();
    QVERIFY(QTest::qWaitForWindowActive(Native(form)));
    // Peak memory from here on, against what the process holds now.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = StatusKiB("VmRSS:");

    QTest::mouseClick(Native(form->BitBtn2), Qt::LeftButton);
    QCOMPARE(m_shown.size(), std::size_t{0});
    QCOMPARE(ToQString(form->Label8->Caption()),
             QString::number(Lines + 1) + QStringLiteral(" 件"));
    for (const int i : {0, 2047, 2048, 2049, Lines - 1}) {
        QCOMPARE(form->StringGrid1->Cells(0, i + 1), Record(i).substr(0, 4));
    }
    const long growth = StatusKiB("VmHWM:") - before;
    qInfo("window: peak memory %ld KiB above the start of the search", growth);
    QVERIFY2(growth < MemoryAllowanceKiB, "memory grew with the file");

    // A condition met by one line beyond 2^31 bytes only.
    form->Edit1->SetText("2050");
    QTest::mouseClick(Native(form->BitBtn2), Qt::LeftButton);
    QCOMPARE(ToQString(form->Label8->Caption()), QStringLiteral("1 件"));
    QCOMPARE(form->StringGrid1->Cells(2, 0), std::string("050"));
    delete form;
}

void BigFileTest::toolCountsPastTwoGigabytes() {
    QProcess tool;
    tool.start(QStringLiteral(SEARCH_TOOL),
               {QStringLiteral("--data"), QString::fromStdString(DataFilePath())});
    QVERIFY(tool.waitForStarted());
    // The tool's own peak, read while it runs: its usage figures would count the pages it shared
    // with this process until it started.
    const std::string status = "/proc/" + std::to_string(tool.processId()) + "/status";
    long peak = 0;
    QByteArray out;
    while (tool.state() != QProcess::NotRunning) {
        std::ifstream in(status);
        for (std::string line; std::getline(in, line);) {
            if (line.starts_with("VmHWM:")) {
                peak = std::max(peak, std::stol(line.substr(6)));
            }
        }
        tool.waitForReadyRead(20);
        out += tool.readAllStandardOutput();
    }
    out += tool.readAllStandardOutput();
    QCOMPARE(tool.exitCode(), 0);
    const QList<QByteArray> rows = out.split('\n');
    QCOMPARE(rows.size(), Lines + 2);  // and the empty text after the last line end
    QCOMPARE(rows.at(0), QByteArray("9999\tZ\t999\tZ"));
    for (const int i : {0, 2048, Lines - 1}) {
        QCOMPARE(rows.at(i + 1).left(10),
                 QByteArray::fromStdString(Record(i)).replace(',', '\t').left(10));
    }
    qInfo("tool: peak memory %ld KiB", peak);
    QVERIFY(peak > 0);
    QVERIFY2(peak < MemoryAllowanceKiB, "the tool's memory grew with the file");
}

QTEST_MAIN(BigFileTest)
#include "BigFileTest.moc"
