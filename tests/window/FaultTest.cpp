// Faults and bad files as the window meets them: each failure reaches the error box with its
// message, and the window is ready for the next search afterwards.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <malloc.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QtTest>

#include <filesystem>
#include <vector>

#include "platform/Seams.h"
#include "platform/qt/QtAccess.h"
#include "search/DataFile.h"
#include "tests/common/Leases.h"
#include "tests/common/ModalBox.h"
#include "tests/common/Sjis.h"
#include "tests/common/WindowData.h"
#include "window/Main.h"

namespace {

// Set in a copy of this program that runs the missing-folder case by itself.
constexpr char MissingFolderRun[] = "MITSUKETAROU_MISSING_FOLDER_RUN";

constexpr std::string_view GoodLines = "0001,ﾐｽﾞﾎ,001,ﾎﾝﾃﾝ\r\n0005,ﾐﾂﾋﾞｼ,002,ﾏﾙﾉｳﾁ\r\n";

QString U(std::string_view cp932) {
    return ToQString(cp932);
}

int OpenDescriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

#ifdef __SANITIZE_ADDRESS__
// The sanitizer's allocator says what it holds for the program (its header is not installed).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

// Bytes of heap in use: what the allocator hands out and has not had back.
std::size_t HeapInUse() {
#ifdef __SANITIZE_ADDRESS__
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// A fault set up around one search: Arrange before it, Restore after it.
enum class Fault {
    MissingFile,
    DirectoryOfThatName,
    Fifo,
    NoReadPermission,
    TooManyOpenFiles,
    OpenForWriting,
    NotAnInteger,
    MarkupAndEscapes,
};

}  // namespace

class FaultTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void faultIsReportedAndTheWindowIsReady_data();
    void faultIsReportedAndTheWindowIsReady();
    void missingFolder();
    void missingFolderRun();
    void fileChangedDuringTheRead_data();
    void fileChangedDuringTheRead();
    void oneLineOfTenMegabytesOpensTheBoxAtOnce();
    void longLineIsReadWhole();
    void undecodableBytesAndControlsShowAsTextAndMatchByBytes();
    void errorBoxShowsMarkupAsPlainText();
    void manySearchesKeepDescriptorsAndMemory();

private:
    void Search() { QTest::mouseClick(Native(m_form->BitBtn2), Qt::LeftButton); }
    QString Cell(int col, int row) const { return U(m_form->StringGrid1->Cells(col, row)); }
    void CheckReady();
    void InstallHook();

    TApplication m_application;
    TMainForm* m_form = nullptr;
    std::vector<ShownDialog> m_shown;
    bool m_cursorRestored = false;
    bool m_plainText = false;
    TControl* m_focusAtReport = nullptr;
    std::vector<int> m_fillers;
    rlimit m_limit{};
    int m_writer = -1;
};

void FaultTest::initTestCase() {
    Application->Initialize();
    Application->SetTitle(Sjis("ミツケタロウ"));
    InstallHook();
}

void FaultTest::InstallHook() {
    SetDialogHook([this](const ShownDialog& dialog) {
        m_shown.push_back(dialog);
        m_plainText = ShownBox() != nullptr && ShownBox()->textFormat() == Qt::PlainText;
        m_cursorRestored = QGuiApplication::overrideCursor() == nullptr;
        m_focusAtReport = m_form->ActiveControl();
    });
}

void FaultTest::init() {
    m_shown.clear();
    RemoveData();
    WriteBytes(Sjis(GoodLines));
    Application->CreateForm(m_form);
    m_form->Show();
    QVERIFY(QTest::qWaitForWindowActive(Native(m_form)));
}

void FaultTest::cleanup() {
    delete m_form;
    m_form = nullptr;
    RemoveData();
}

// After a failure: a good file searches as usual, with no box.
void FaultTest::CheckReady() {
    RemoveData();
    WriteBytes(Sjis(GoodLines));
    m_shown.clear();
    Search();
    QCOMPARE(m_shown.size(), std::size_t{0});
    QCOMPARE(U(m_form->Label8->Caption()), QStringLiteral("2 件"));
    QCOMPARE(Cell(0, 1), QStringLiteral("0005"));
    QCOMPARE(m_form->ActiveControl(), m_form->BitBtn3);
}

void FaultTest::faultIsReportedAndTheWindowIsReady_data() {
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("rows");
    QTest::newRow("missing file") << Fault::MissingFile
                                  << QStringLiteral("ファイルが見つかりません.") << 0;
    QTest::newRow("a folder named BankData.csv")
        << Fault::DirectoryOfThatName << QStringLiteral("ファイルへのアクセスが拒否されました.")
        << 0;
    QTest::newRow("a FIFO") << Fault::Fifo
                            << QStringLiteral("ファイルへのアクセスが拒否されました.") << 0;
    QTest::newRow("no read permission")
        << Fault::NoReadPermission << QStringLiteral("ファイルへのアクセスが拒否されました.") << 0;
    QTest::newRow("too many open files")
        << Fault::TooManyOpenFiles << QStringLiteral("オープンしたファイルが多すぎます.") << 0;
    QTest::newRow("open for writing elsewhere")
        << Fault::OpenForWriting << QStringLiteral("I/O エラー (32)") << 0;
    QTest::newRow("code not an integer")
        << Fault::NotAnInteger << QStringLiteral("'00O2' は整数ではありません.") << 1;
    QTest::newRow("markup and a terminal escape")
        << Fault::MarkupAndEscapes << QStringLiteral("'<b>1</b>\x1B[2J&amp;' は整数ではありません.")
        << 1;
}

void FaultTest::faultIsReportedAndTheWindowIsReady() {
    QFETCH(Fault, fault);
    QFETCH(QString, message);
    QFETCH(int, rows);
    const std::string path = DataFilePath();
    switch (fault) {
        case Fault::MissingFile:
            RemoveData();
            break;
        case Fault::DirectoryOfThatName:
            RemoveData();
            QVERIFY(std::filesystem::create_directory(path));
            break;
        case Fault::Fifo:
            RemoveData();
            QCOMPARE(::mkfifo(path.c_str(), 0600), 0);
            break;
        case Fault::NoReadPermission:
            QCOMPARE(::chmod(path.c_str(), 0), 0);
            // Root reads any file, so the search runs as an ordinary user (the saved user id
            // brings root back afterwards).
            if (::geteuid() == 0) {
                QCOMPARE(::setegid(65534), 0);
                QCOMPARE(::seteuid(65534), 0);
            }
            break;
        case Fault::TooManyOpenFiles: {
            QCOMPARE(::getrlimit(RLIMIT_NOFILE, &m_limit), 0);
            rlimit low = m_limit;
            low.rlim_cur = static_cast<rlim_t>(OpenDescriptors() + 16);
            QCOMPARE(::setrlimit(RLIMIT_NOFILE, &low), 0);
            for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) {
                m_fillers.push_back(fd);
            }
            QCOMPARE(errno, EMFILE);
            break;
        }
        case Fault::OpenForWriting:
            m_writer = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
            QVERIFY(m_writer >= 0);
            break;
        case Fault::NotAnInteger:
            WriteBytes(Sjis("0001,ﾐｽﾞﾎ,001,ﾎﾝﾃﾝ\r\n00O2,ｴｲ,002,ﾎﾝﾃﾝ\r\n0003,ﾋﾞ-,003,ﾎﾝﾃﾝ\r\n"));
            break;
        case Fault::MarkupAndEscapes:
            WriteBytes(Sjis("0001,ﾐｽﾞﾎ,001,ﾎﾝﾃﾝ\r\n<b>1</b>\x1B[2J&amp;,ｴｲ,002,ﾎﾝﾃﾝ\r\n"));
            break;
    }

    Search();

    if (fault == Fault::NoReadPermission && ::getuid() == 0) {
        QCOMPARE(::seteuid(0), 0);
        QCOMPARE(::setegid(0), 0);
    }
    for (const int fd : m_fillers) {
        ::close(fd);
    }
    if (!m_fillers.empty()) {
        m_fillers.clear();
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &m_limit), 0);
    }
    if (m_writer >= 0) {
        ::close(m_writer);
        m_writer = -1;
    }

    QCOMPARE(m_shown.size(), std::size_t{1});
    QCOMPARE(m_shown.front().kind, ShownDialog::Kind::Error);
    QCOMPARE(QString::fromStdString(m_shown.front().caption), QStringLiteral("ミツケタロウ"));
    QCOMPARE(QString::fromStdString(m_shown.front().text), message);
    QVERIFY2(m_plainText, "the error box would read the file's text as markup");
    QVERIFY(m_cursorRestored);
    QCOMPARE(m_focusAtReport, m_form->BitBtn3);
    QCOMPARE(U(m_form->Label8->Caption()), QString::number(rows) + QStringLiteral(" 件"));
    QCOMPARE(m_form->StringGrid1->RowCount(), 1);
    QCOMPARE(Cell(0, 0), rows > 0 ? QStringLiteral("0001") : QString());
    CheckReady();
}

// The program's own folder cannot go missing under a test program that stays in it, so a copy of
// this program runs from a folder that it removes before it searches.
void FaultTest::missingFolder() {
    if (qEnvironmentVariableIsSet(MissingFolderRun)) {
        QSKIP("this is the copy");
    }
    QTemporaryDir scratch(QDir::currentPath() + QStringLiteral("/missing-folder-XXXXXX"));
    QVERIFY(scratch.isValid());
    const QString folder = scratch.filePath(QStringLiteral("program"));
    QVERIFY(QDir().mkpath(folder));
    const QString copy = folder + QStringLiteral("/window_fault_tests");
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
    QVERIFY(QFile::setPermissions(copy, QFile::ReadOwner | QFile::ExeOwner));
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(MissingFolderRun), QStringLiteral("1"));
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(copy, {QStringLiteral("missingFolderRun")});
    QVERIFY(run.waitForFinished(60000));
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0,
             run.readAll().constData());
}

void FaultTest::missingFolderRun() {
    if (!qEnvironmentVariableIsSet(MissingFolderRun)) {
        QSKIP("runs in a copy of this program, started by missingFolder");
    }
    const std::string path = DataFilePath();
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::filesystem::remove_all(folder);
    Search();
    QCOMPARE(m_shown.size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(m_shown.front().text), QStringLiteral("不正なファイル名です."));
    QCOMPARE(m_focusAtReport, m_form->BitBtn3);
    QCOMPARE(U(m_form->Label8->Caption()), QStringLiteral("0 件"));
    // The folder back in its place: the next search finds the file again.
    QVERIFY(std::filesystem::create_directory(folder));
    CheckReady();
}

void FaultTest::fileChangedDuringTheRead_data() {
    QTest::addColumn<int>("change");
    QTest::newRow("truncated") << int(FileChange::Truncated);
    QTest::newRow("grown") << int(FileChange::Grown);
    QTest::newRow("replaced by a rename") << int(FileChange::Replaced);
}

// A writer never waits for the search: it takes the search's lease away, and the search ends in
// the sharing failure with the rows found before. With a rename, the writer changes a name while
// the search reads the file it opened: the window shows the file as it was.
void FaultTest::fileChangedDuringTheRead() {
    QFETCH(int, change);
    const std::string path = DataFilePath();
    // Enough lines that the read lasts long enough for the writer to start during it; the first
    // and the last line are the ones found.
    const int lines = 400000;
    std::string bytes = Sjis("0001,ﾐｽﾞﾎ,001,ﾎﾝﾃﾝ\r\n");
    for (int i = 0; i < lines; ++i) {
        bytes += "0002,A,002,B\r\n";
    }
    bytes += Sjis("0001,ﾐｽﾞﾎ,999,ｻｲｺﾞ\r\n");
    m_form->Edit1->SetText("0001");
    WriterMet met = WriterMet::ReadOver;
    for (int attempt = 0; attempt < 10 && met == WriterMet::ReadOver; ++attempt) {
        RemoveData();
        WriteBytes(bytes);
        m_shown.clear();
        met = ChangeDuringRead(path, static_cast<FileChange>(change), [this] { Search(); });
        if (met == WriterMet::ReadOver || change == int(FileChange::Replaced)) {
            QCOMPARE(m_shown.size(), std::size_t{0});
            QCOMPARE(U(m_form->Label8->Caption()), QStringLiteral("2 件"));
            QCOMPARE(Cell(2, 0), QStringLiteral("001"));
            QCOMPARE(Cell(2, 1), QStringLiteral("999"));
            continue;
        }
        QCOMPARE(m_shown.size(), std::size_t{1});
        QCOMPARE(QString::fromStdString(m_shown.front().text), QStringLiteral("I/O エラー (32)"));
        // The writer may come before the first row is found, after it, or even after the last
        // one, before the end of the file is checked.
        const QString count = U(m_form->Label8->Caption());
        QVERIFY2(count == QStringLiteral("0 件") || count == QStringLiteral("1 件") ||
                     count == QStringLiteral("2 件"),
                 qPrintable(count));
    }
    QCOMPARE(met, WriterMet::TheRead);
    // The change did happen, and the next search sees it.
    m_shown.clear();
    Search();
    const QString expected[] = {QStringLiteral("0 件"), QStringLiteral("3 件"),
                                QStringLiteral("1 件")};
    QCOMPARE(U(m_form->Label8->Caption()), expected[change]);
}

// A file of 10 MB that is one line, the bank code field: the search tool's output with tabs for
// its line ends (no comma, no line end), and one letter repeated.
// The real error box (not the test seam) opens within a second, names the field's start only,
// fits the screen and closes with Enter.
void FaultTest::oneLineOfTenMegabytesOpensTheBoxAtOnce() {
    struct Case {
        const char* name;
        std::string row;  // repeated to 10 MB
        QString opening;  // how the box's text starts
    };
    const Case cases[] = {
        {"the tool's output on one line", "0001\tﾐｽﾞﾎ\t001\tﾎﾝﾃﾝ\t", QStringLiteral("'0001\t")},
        {"one letter", "x", QStringLiteral("'xxx")},
    };
    for (const Case& c : cases) {
        std::string bytes;
        while (bytes.size() < 10u << 20) {
            bytes += c.row;
        }
        WriteBytes(bytes);
        bytes = {};
        SetDialogHook({});
        QElapsedTimer clock;
        qint64 shownAfterMs = -1;
        QString text;
        QRect boxGeometry;
        WhenBoxShown answer([&](QMessageBox* box) {
            shownAfterMs = clock.elapsed();
            text = box->text();
            boxGeometry = box->frameGeometry();
            QTest::keyClick(box, Qt::Key_Return);
        });
        clock.start();
        Search();
        const qint64 totalMs = clock.elapsed();
        InstallHook();
        QVERIFY2(answer.Seen(), c.name);
        QVERIFY2(shownAfterMs >= 0 && shownAfterMs < 1000,
                 qPrintable(QStringLiteral("%1: the box came up after %2 ms")
                                .arg(QString::fromUtf8(c.name))
                                .arg(shownAfterMs)));
        qInfo("%s: box shown %lld ms after the click, handler over after %lld ms", c.name,
              shownAfterMs, totalMs);
        // The field read as CP932, up to its first line break; the message keeps its form.
        QVERIFY2(text.startsWith(c.opening), qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral("…' は整数ではありません.")), qPrintable(text));
        QVERIFY2(text.size() <= 64 + 20, qPrintable(text));
        QVERIFY2(!text.contains(QLatin1Char('\n')), qPrintable(text));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(screen.contains(boxGeometry), qPrintable(QStringLiteral("%1: the box is %2 x %3")
                                                              .arg(QString::fromUtf8(c.name))
                                                              .arg(boxGeometry.width())
                                                              .arg(boxGeometry.height())));
        Native(m_form)->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Native(m_form)));
        CheckReady();
    }
}

void FaultTest::longLineIsReadWhole() {
    std::string bytes = Sjis("0001,ﾐｽﾞﾎ,001,ﾎﾝﾃﾝ,");
    bytes.append(100 * 1024 * 1024, 'x');
    bytes += Sjis("\r\n0005,ﾐﾂﾋﾞｼ,002,ﾏﾙﾉｳﾁ\r\n");
    WriteBytes(bytes);
    bytes = {};
    Search();
    QCOMPARE(m_shown.size(), std::size_t{0});
    QCOMPARE(U(m_form->Label8->Caption()), QStringLiteral("2 件"));
    QCOMPARE(Cell(3, 0), QStringLiteral("ﾎﾝﾃﾝ"));
    QCOMPARE(Cell(3, 1), QStringLiteral("ﾏﾙﾉｳﾁ"));
}

void FaultTest::undecodableBytesAndControlsShowAsTextAndMatchByBytes() {
    // A lone lead byte, a lead byte with a bad trail byte, and control characters in the names.
    const std::string name = "\x82\x20\xFD\x1B[1m\x07";
    WriteBytes("0001," + name + ",001,\x83\r\n0002,\x82\xA0,002,ok\r\n");
    m_form->Edit2->SetText("\x1B[1m");
    Search();
    QCOMPARE(m_shown.size(), std::size_t{0});
    QCOMPARE(U(m_form->Label8->Caption()), QStringLiteral("1 件"));
    QCOMPARE(m_form->StringGrid1->Cells(1, 0), name);
    const QAbstractItemModel* model = Native(m_form->StringGrid1)->model();
    QCOMPARE(model->data(model->index(0, 1)).toString(),
             QStringLiteral("\uFFFD \uFFFD\x1B[1m\x07"));
    QCOMPARE(model->data(model->index(0, 3)).toString(), QStringLiteral("\uFFFD"));
}

// The real error box, not the test seam: the failure's text must stay plain text.
void FaultTest::errorBoxShowsMarkupAsPlainText() {
    WriteBytes("<b>x</b>\x1B[2J,a,1,b\r\n");
    SetDialogHook({});
    QString shownText;
    Qt::TextFormat format = Qt::AutoText;
    WhenBoxShown answer([&](QMessageBox* box) {
        shownText = box->text();
        format = box->textFormat();
        box->accept();
    });
    Search();
    InstallHook();
    QVERIFY2(answer.Seen(), "no error box came up");
    QCOMPARE(shownText, QStringLiteral("'<b>x</b>\x1B[2J' は整数ではありません."));
    QCOMPARE(format, Qt::PlainText);
    // The offscreen platform has no window manager to hand activation back after the box.
    Native(m_form)->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Native(m_form)));
    CheckReady();
}

void FaultTest::manySearchesKeepDescriptorsAndMemory() {
    const std::string good = Sjis(std::string(GoodLines));
    auto searchBoth = [&] {
        WriteBytes(good);
        Search();
        RemoveData();
        Search();
    };
    for (int i = 0; i < 10; ++i) {
        searchBoth();
    }
    const int descriptors = OpenDescriptors();
    const std::size_t heap = HeapInUse();
    m_shown.clear();
    for (int i = 0; i < 100; ++i) {
        searchBoth();
    }
    QCOMPARE(m_shown.size(), std::size_t{100});
    QCOMPARE(OpenDescriptors(), descriptors);
    const std::size_t grown = HeapInUse() - std::min(HeapInUse(), heap);
    QVERIFY2(grown < 64 * 1024, qPrintable(QStringLiteral("the heap grew by %1 bytes").arg(grown)));
}

QTEST_MAIN(FaultTest)
#include "FaultTest.moc"
