/*
 * Checks which page the program offers as its home page and how a file's path is turned into a
 * URL. Each test is a table of rows filled by its _data function and run once per row. The page
 * test builds a small folder tree in a temporary directory, asks for the page, and compares both
 * the address and the text shown to the user. It builds the expected address with FileUrl, so it
 * relies on the other test, which pins the escaping down byte by byte.
 */
#include <QtTest>

#include <filesystem>
#include <string>

#include "platform/WinApi.h"
#include "tests/common/TempDir.h"
#include "window/HomePage.h"

namespace {

// Where the test's layouts keep their pages, relative to the program's folder: an installed
// program in lib/mitsuketarou/, a built one in bin/.
constexpr std::string_view Installed = "../../share/doc/mitsuketarou/about.html";
// One step up instead of two: from build/bin/ this leads to build/share/doc, while the installed
// path from the same folder would leave build altogether.
constexpr std::string_view Built = "../share/doc/mitsuketarou/about.html";

}  // namespace

class HomePageTest : public QObject {
    Q_OBJECT

private slots:
    void pageIsTheFirstThatExists_data();
    void pageIsTheFirstThatExists();
    void fileUrlIsPlainAscii_data();
    void fileUrlIsPlainAscii();
};

void HomePageTest::pageIsTheFirstThatExists_data() {
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QString>("programFolder");
    QTest::addColumn<QStringList>("pages");
    QTest::addColumn<QString>("expected");
    QTest::newRow("installed") << ""
                               << "prefix/lib/mitsuketarou/"
                               << QStringList{"prefix/share/doc/mitsuketarou/about.html"}
                               << "prefix/share/doc/mitsuketarou/about.html";
    QTest::newRow("build tree") << ""
                                << "build/bin/"
                                << QStringList{"build/share/doc/mitsuketarou/about.html"}
                                << "build/share/doc/mitsuketarou/about.html";
    // From a/b/c/ the installed path leads to a/share and the built one to a/b/share. Both pages
    // exist here, so the row fails if the order of the candidates is not kept.
    QTest::newRow("installed before the build tree")
        << ""
        << "a/b/c/"
        << QStringList{"a/share/doc/mitsuketarou/about.html",
                       "a/b/share/doc/mitsuketarou/about.html"}
        << "a/share/doc/mitsuketarou/about.html";
    QTest::newRow("neither: the installed place") << ""
                                                  << "prefix/lib/mitsuketarou/" << QStringList{}
                                                  << "prefix/share/doc/mitsuketarou/about.html";
    // The trailing slash makes the test create a folder where the built page would be. It must not
    // count as a page, so the answer falls back to the installed place, which from build/bin/ is
    // share/doc right under the root.
    QTest::newRow("a folder of that name is no page")
        << ""
        << "build/bin/" << QStringList{"build/share/doc/mitsuketarou/about.html/"}
        << "share/doc/mitsuketarou/about.html";
    // The installed page exists as well, so this row shows that a configured address goes before
    // any file.
    QTest::newRow("configured web address")
        << "https://example.org/mitsuketarou/"
        << "prefix/lib/mitsuketarou/" << QStringList{"prefix/share/doc/mitsuketarou/about.html"}
        << "https://example.org/mitsuketarou/";
}

void HomePageTest::pageIsTheFirstThatExists() {
    QFETCH(QString, configured);
    QFETCH(QString, programFolder);
    QFETCH(QStringList, pages);
    QFETCH(QString, expected);
    namespace fs = std::filesystem;
    TempDir dir;
    // Paths are compared as text below, so symbolic links in the temporary directory's own path
    // are resolved first.
    const std::string root = fs::canonical(dir.Path()).string() + "/";
    // The candidates climb out of this folder with "..", and the system resolves such a path
    // through the real folders, so the program's folder has to exist.
    fs::create_directories(root + programFolder.toStdString());
    for (const QString& page : pages) {
        const std::string path = root + page.toStdString();
        if (page.endsWith('/')) {
            fs::create_directories(path);
        } else {
            fs::create_directories(fs::path(path).parent_path());
            dir.Write(fs::relative(path, root).string(), "<html></html>");
        }
    }
    const HomePage found = MakerHomePageFor(configured.toStdString(),
                                            root + programFolder.toStdString(), {Installed, Built});
    // A web address is handed over and named as it is; a page of the program's by its file.
    const bool web = expected.startsWith(QStringLiteral("https:"));
    const std::string shown = web ? expected.toStdString() : root + expected.toStdString();
    QCOMPARE(found.address, web ? shown : FileUrl(shown));
    QCOMPARE(found.shown, shown);
}

void HomePageTest::fileUrlIsPlainAscii_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("url");
    QTest::newRow("plain") << QByteArray("/usr/share/doc/mitsuketarou/about.html")
                           << "file:///usr/share/doc/mitsuketarou/about.html";
    // The percent sign itself becomes %25; left as it is, it would be read as the start of an
    // escape.
    QTest::newRow("space and percent")
        << QByteArray("/opt/my apps/100%/a.html") << "file:///opt/my%20apps/100%25/a.html";
    // One character of three bytes, E5 A4 AA, gives three escapes: the path is escaped by bytes,
    // not by characters.
    QTest::newRow("UTF-8 folder") << QByteArray("/home/\xE5\xA4\xAA/a.html")
                                  << "file:///home/%E5%A4%AA/a.html";
    // An unescaped ? or # would end the path and cut the file's name short.
    QTest::newRow("characters of a query or fragment")
        << QByteArray("/x/a?b#c&d.html") << "file:///x/a%3Fb%23c%26d.html";
}

void HomePageTest::fileUrlIsPlainAscii() {
    QFETCH(QByteArray, path);
    QFETCH(QString, url);
    const std::string made = FileUrl(path.toStdString());
    QCOMPARE(QString::fromStdString(made), url);
    // The desktop gets back exactly the file meant.
    QCOMPARE(QUrl(url).toLocalFile().toUtf8(), path);
}

QTEST_MAIN(HomePageTest)
#include "HomePageTest.moc"
