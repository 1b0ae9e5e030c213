#include <QtTest>

#include <fcntl.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "platform/Dialogs.h"
#include "text/Cp932.h"
#include "window/Main.h"
#include "window/Texts.h"

namespace {

// A text the program could not show: CP932 has no emoji. Start-up must refuse to go on with it.
Cp932Text TextCp932CannotHold{"検索 😀"};

}  // namespace

// Start-up in a program of its own, which holds one text CP932 cannot hold.
class StartUpTest : public QObject {
    Q_OBJECT

private slots:
    void convertingNeedsNoFileDescriptor();
    void aTextCp932CannotHoldStopsStartUpWithAReason();
};

// The CP932 tables are part of the program: the first conversion of the process works with no
// file descriptor to spare, where a converter loaded at run time could not open its module.
void StartUpTest::convertingNeedsNoFileDescriptor() {
    int lowestFree = 0;
    while (::fcntl(lowestFree, F_GETFD) != -1) {
        ++lowestFree;
    }
    rlimit saved{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit none = saved;
    none.rlim_cur = static_cast<rlim_t>(lowestFree);
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &none), 0);
    const std::string cp932 = Utf8ToCp932("ミツケタロウ ｼﾝｼﾞﾕｸ");
    const std::string utf8 = Cp932ToUtf8(cp932);
    const int opened = ::open("/dev/null", O_RDONLY);
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &saved), 0);

    QCOMPARE(opened, -1);  // there really was no descriptor to be had
    QCOMPARE(cp932, std::string("\x83\x7E\x83\x63\x83\x50\x83\x5E\x83\x8D\x83\x45 "
                                "\xBC\xDD\xBC\xDE\xD5\xB8"));
    QCOMPARE(QString::fromStdString(utf8), QStringLiteral("ミツケタロウ ｼﾝｼﾞﾕｸ"));
}

void StartUpTest::aTextCp932CannotHoldStopsStartUpWithAReason() {
    std::vector<ShownDialog> shown;
    SetDialogHook([&](const ShownDialog& dialog) { shown.push_back(dialog); });
    const bool prepared = PrepareTextsOrExplain();
    SetDialogHook({});

    QVERIFY(!prepared);
    QCOMPARE(shown.size(), std::size_t{1});
    QCOMPARE(shown[0].kind, ShownDialog::Kind::Error);
    QCOMPARE(QString::fromStdString(shown[0].caption), QStringLiteral("ミツケタロウ"));
    const QString text = QString::fromStdString(shown[0].text);
    QVERIFY2(text.startsWith(QStringLiteral("ミツケタロウを起動できません。\n")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("U+1F600")), qPrintable(text));
}

QTEST_MAIN(StartUpTest)
#include "StartUpTest.moc"
