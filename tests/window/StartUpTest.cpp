#include <QtTest>

#include <fcntl.h>
#include <sys/resource.h>

#include <stdexcept>
#include <vector>

#include "Dialogs.h"
#include "Main.h"
#include "Texts.h"

// Start-up when the system cannot provide CP932. A program of its own: the C library remembers a
// converter it could not load for the rest of the process.
class StartUpTest : public QObject {
    Q_OBJECT

private slots:
    void withoutCp932StartUpExplainsAndStops();
};

// With no file descriptor to spare, the converter's tables cannot be loaded.
void StartUpTest::withoutCp932StartUpExplainsAndStops() {
    // The sanitizers' type check needs a descriptor the first time it meets a type; it meets the
    // failure's type here, while there are descriptors to be had.
    const std::runtime_error sample("sample");
    const std::exception& asException = sample;
    QVERIFY(asException.what() != nullptr);

    int lowestFree = 0;
    while (::fcntl(lowestFree, F_GETFD) != -1) {
        ++lowestFree;
    }
    rlimit saved{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit none = saved;
    none.rlim_cur = static_cast<rlim_t>(lowestFree);
    std::vector<ShownDialog> shown;
    SetDialogHook([&](const ShownDialog& dialog) { shown.push_back(dialog); });
    // The same for the types the error box is built from: one box first, while descriptors last.
    ShowErrorBox(QStringLiteral("-"), QStringLiteral("-"));
    shown.clear();
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &none), 0);
    const bool prepared = PrepareTextsOrExplain();
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    SetDialogHook({});

    QVERIFY(!prepared);
    QCOMPARE(shown.size(), std::size_t{1});
    QCOMPARE(shown[0].kind, ShownDialog::Kind::Error);
    QCOMPARE(shown[0].caption, QStringLiteral("ミツケタロウ"));
    QVERIFY2(shown[0].text.startsWith(QStringLiteral("ミツケタロウを起動できません。\n")),
             qPrintable(shown[0].text));
    QVERIFY2(shown[0].text.contains(QStringLiteral("CP932")), qPrintable(shown[0].text));
    QCOMPARE(ApplicationTitle.Cp932(), std::string());
}

QTEST_MAIN(StartUpTest)
#include "StartUpTest.moc"
